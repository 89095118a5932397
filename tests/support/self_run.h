// Runs one test of the running test program again as a program of its own,
// for tests of what the harness does when a test misbehaves on purpose.
#pragma once

#include <string>

// Runs this program with the environment assignment env ("NAME=value") and
// --gtest_filter=filter; returns its standard output and error together and
// its exit status in *status (-1 when it did not exit).
std::string runThisTestProgram(const std::string& env, const std::string& filter, int* status);
