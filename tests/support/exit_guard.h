// Turns an exit() inside a test into a failure. Code that ends the program
// on a fault leaves with status 0, which a test runner would take for a
// pass; a test that holds an ExitGuard ends with status 1 and a message
// instead. Not for tests that expect an exit (EXPECT_EXIT runs its
// statement in a child that would inherit the guard).
#pragma once

class ExitGuard {
public:
    ExitGuard();
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;
};
