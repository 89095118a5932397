// A test program that ends in the middle of its tests fails, whatever status
// the code that ended it gave; a death test that exits is still a pass.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/self_run.h"

namespace {

const char* const kOnPurpose = "VT_EXIT_DURING_TEST";

// Runs only when the test below starts this program again.
TEST(EarlyEnd, ExitsOnPurpose) {
    const char* how = getenv(kOnPurpose);
    if (how == nullptr) GTEST_SKIP() << "run by AnExitDuringATestFailsTheProgram";
    if (std::string(how) == "thread") {
        std::thread([] { exit(0); }).join();
    }
    exit(0);
}

TEST(EarlyEnd, AnExitDuringATestFailsTheProgram) {
    for (const char* how : {"main", "thread"}) {
        SCOPED_TRACE(how);
        int status = -1;
        const std::string out = runThisTestProgram(std::string(kOnPurpose) + "=" + how,
                                                   "EarlyEnd.ExitsOnPurpose", &status);
        ASSERT_NE(status, -1) << out;
        EXPECT_NE(status, 0) << out;
        EXPECT_NE(out.find("ended before its tests finished, during EarlyEnd.ExitsOnPurpose"),
                  std::string::npos)
            << out;
    }
}

TEST(EarlyEnd, DeathTestsMayExit) {
    EXPECT_EXIT(exit(0), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(0), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, "fast");
}

TEST(EarlyEnd, ForkedChildrenMayExit) {
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) exit(0);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
