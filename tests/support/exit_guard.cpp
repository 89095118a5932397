// An exit() while a guard is held ends the test program with status 1.
#include "support/exit_guard.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> sHeld{0};

void onExit()
{
    if (sHeld.load() == 0) return;
    fputs("\nThe program ended inside a test that must go on.\n", stderr);
    fflush(stderr);
    _exit(1);
}

}  // namespace

ExitGuard::ExitGuard()
{
    static const bool registered = atexit(onExit) == 0;
    (void)registered;
    sHeld++;
}

ExitGuard::~ExitGuard()
{
    sHeld--;
}
