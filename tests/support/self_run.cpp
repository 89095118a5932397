/*
 * Starts the running executable again through the shell with the given environment and test
 * filter, then gathers its merged output and exit status.
 */
#include "support/self_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

std::string runThisTestProgram(const std::string& env, const std::string& filter, int* status)
{
    *status = -1;
    char self[4096];
    // readlink writes no terminating zero, so one byte is kept for it.
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return "";
    self[len] = 0;
    const std::string cmd = env + " '" + self + "' --gtest_filter=" + filter + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int wait = pclose(p);
    if (WIFEXITED(wait)) *status = WEXITSTATUS(wait);
    return out;
}
