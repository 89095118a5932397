// Traces of the code under measure go to standard output, which the
// benchmark's report shares: they are sent elsewhere while one lives.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

struct QuietStdout {
    int saved;
    QuietStdout() {
        fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};
