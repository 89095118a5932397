// The main of every test program: GoogleTest's, with a guard against the
// program ending while its tests run, and a check that fails every test that
// ends with more open descriptors than it started with (below). The programs
// under test end on their fatal errors with exit status 0; reached by a fault in the middle of a
// test, such an end would otherwise report every test as passed, the failures
// before it included. Death tests and a test's own forked children end as
// they please: only the process that runs the tests is guarded.
#include <gtest/gtest.h>

#include <unistd.h>

#include "editor/working_folder_lock.h"
#include "platform/pal_test.h"
#include "support/io_faults.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

pid_t sGuardedProcess = 0;
std::atomic<bool> sFinished{false};
char sRunningTest[512];

// Descriptors kept open for the life of the program by design: the
// platform layer's wake pipes and the editor's working folder lock. Sockets
// are all display connections, each opened once and kept.
bool keptForLife(int fd, const std::string& target) {
    if (target.compare(0, 7, "socket:") == 0) return true;
    if (fd == editorWorkingFolderLockDescriptor()) return true;
    int kept[8];
    const int n = pal_TestKeptDescriptors(kept, 8);
    for (int k = 0; k < n; k++)
        if (kept[k] == fd) return true;
    return false;
}

// Names the running test for the early-end guard, and fails a test that
// ends with a descriptor open that was not open when it started: a file,
// folder or pipe the code under test forgot to close. The failure is added
// while the test is still the current one (listeners hear the end in reverse
// order, so before the result printer).
class RunningTestNamer : public ::testing::EmptyTestEventListener {
    std::map<int, std::string> atStart;
    void OnTestStart(const ::testing::TestInfo& info) override {
        snprintf(sRunningTest, sizeof sRunningTest, "%s.%s", info.test_suite_name(), info.name());
        atStart = ioFaultDescriptors();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::string opened;
        for (const auto& [fd, target] : ioFaultDescriptors()) {
            auto was = atStart.find(fd);
            if ((was != atStart.end() && was->second == target) || keptForLife(fd, target)) continue;
            opened += "\n  " + std::to_string(fd) + " " + target;
        }
        if (!opened.empty())
            ADD_FAILURE() << "the test ended with descriptors open that were not open when it started:"
                          << opened;
        sRunningTest[0] = 0;
    }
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
