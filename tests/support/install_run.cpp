// `cmake --install` of the build under test (see install_run.h).
#include "support/install_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

bool installWorkFolder(const std::string& prefix, std::string* log)
{
    const char* cmake = getenv("VT_CMAKE");
    const char* build = getenv("VT_BUILD_DIR");
    if (!build) return false;
    const std::string out = prefix + ".install.log";
    // The paths are the test's own temporary folders and the build's.
    const std::string cmd = std::string("'") + (cmake ? cmake : "cmake") + "' --install '" + build + "' --prefix '" +
                            prefix + "' > '" + out + "' 2>&1";
    const int status = system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    if (log) *log = text.str();
    remove(out.c_str());
    return status == 0;
}
