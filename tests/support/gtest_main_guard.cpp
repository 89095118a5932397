// The main of every test program: GoogleTest's, with a guard against the
// program ending while its tests run. The programs under test end on their
// fatal errors with exit status 0; reached by a fault in the middle of a
// test, such an end would otherwise report every test as passed, the failures
// before it included. Death tests and a test's own forked children end as
// they please: only the process that runs the tests is guarded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

pid_t sGuardedProcess = 0;
std::atomic<bool> sFinished{false};
char sRunningTest[512];

class RunningTestNamer : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        snprintf(sRunningTest, sizeof sRunningTest, "%s.%s", info.test_suite_name(), info.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { sRunningTest[0] = 0; }
};

void failAnEarlyEnd() {
    if (sFinished.load() || getpid() != sGuardedProcess || ::testing::internal::InDeathTestChild())
        return;
    // A run that a test starts as a program of its own, to watch it end.
    if (getenv("VT_TEST_ENDS_BY_EXIT") != nullptr) return;
    fflush(stdout);
    fprintf(stderr, "\nFAILED: the test program ended before its tests finished%s%s\n",
            sRunningTest[0] ? ", during " : "", sRunningTest);
    fflush(stderr);
    _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    sGuardedProcess = getpid();
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestNamer);
    atexit(failAnEarlyEnd);
    int result = RUN_ALL_TESTS();
    sFinished = true;
    return result;
}
