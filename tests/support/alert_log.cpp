// Alert log for tests: see alert_log.h.
#include "support/alert_log.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Keeps one log file's path between calls: starting creates the file and exports its path, reading
// reopens it, stopping deletes it.
static std::string sPath;

std::string alertLogStart() {
    char path[] = "/tmp/vt_alerts_XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    sPath = path;
    setenv("VT_ALERT_LOG", path, 1);
    return sPath;
}

std::string alertLogText() {
    std::ifstream f(sPath);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void alertLogStop() {
    unsetenv("VT_ALERT_LOG");
    // The path is empty before a start and after a stop, so a repeated stop deletes nothing.
    if (!sPath.empty()) unlink(sPath.c_str());
    sPath.clear();
}
