// The harness's file-call faults and its open-descriptor check: a test that
// leaves a descriptor open fails; the wrappers count every file call of the
// code under test, end the process at the n-th or fail it, and a child run
// reports what happened.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/io_faults.h"
#include "support/self_run.h"

namespace {

const char* const kLeave = "VT_LEAVE_OPEN";

// Runs only when the test below starts this program again.
TEST(LeftOpen, OnPurpose) {
    const char* what = getenv(kLeave);
    if (what == nullptr) GTEST_SKIP() << "run by ATestThatLeavesADescriptorOpenFails";
    if (std::string(what) == "file") {
        fopen("/proc/self/exe", "rb");
    } else {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
    }
}

TEST(LeftOpen, ATestThatLeavesADescriptorOpenFails) {
    for (const char* what : {"file", "pipe"}) {
        SCOPED_TRACE(what);
        int status = -1;
        const std::string out =
            runThisTestProgram(std::string(kLeave) + "=" + what, "LeftOpen.OnPurpose", &status);
        ASSERT_NE(status, -1) << out;
        EXPECT_NE(status, 0) << out;
        EXPECT_NE(out.find("descriptors open that were not open when it started"), std::string::npos)
            << out;
    }
}

// Writes a three-line file the way the programs do; 1 when every call said
// it worked.
int writeThreeLines(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    bool ok = fputs("one\n", f) >= 0;
    ok = fwrite("two\n", 1, 4, f) == 4 && ok;
    ok = fprintf(f, "%s\n", "three") > 0 && ok;
    ok = fflush(f) == 0 && ok;
    ok = !ferror(f) && ok;
    ok = fclose(f) == 0 && ok;
    return ok && rename(path.c_str(), (path + ".done").c_str()) == 0 ? 1 : 0;
}

TEST(IoFaults, EveryCallIsCountedEndedOrFailed) {
    char folder[] = "/tmp/vt_iofaults_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/f";
    const char* const kCalls[] = {"fopen", "fputs", "fwrite", "fprintf", "fflush", "fclose", "rename"};
    for (long n = 1; n <= 8; n++) {
        SCOPED_TRACE(n);
        for (IoFaultKind kind : {IO_FAULT_END, IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) {
            unlink(path.c_str());
            unlink((path + ".done").c_str());
            IoFaultRun run = ioFaultRunChild(n, kind, [&] { return writeThreeLines(path); });
            struct stat st;
            const bool done = stat((path + ".done").c_str(), &st) == 0;
            if (n == 8) {
                // Seven calls: the eighth is never reached and the work is whole.
                EXPECT_FALSE(run.fired);
                EXPECT_EQ(run.calls, 7);
                EXPECT_TRUE(run.returned && run.result == 1);
                EXPECT_TRUE(done);
                continue;
            }
            EXPECT_TRUE(run.fired);
            EXPECT_EQ(run.call, kCalls[n - 1]);
            EXPECT_EQ(run.leakedDescriptors, 0);
            if (kind == IO_FAULT_END) {
                EXPECT_TRUE(run.killed) << ioFaultDescribe(n, run);
                EXPECT_EQ(run.calls, n);
                EXPECT_FALSE(done);
            } else {
                EXPECT_TRUE(run.returned && run.result == 0) << ioFaultDescribe(n, run);
                // A failed open stops the work; any later failure still
                // closes the file, and only a whole file is renamed.
                EXPECT_EQ(run.calls, n == 1 ? 1 : n == 7 ? 7 : 6);
                EXPECT_FALSE(done);
            }
        }
    }
    unlink(path.c_str());
    unlink((path + ".done").c_str());
    rmdir(folder);
}

TEST(IoFaults, AChildThatEndsInExitIsToldFromOneThatReturned) {
    IoFaultRun run = ioFaultRunChild(1, IO_FAULT_FAIL, [] {
        if (!fopen("/proc/self/exe", "rb")) exit(3);
        return 5;
    });
    EXPECT_TRUE(run.exited);
    EXPECT_FALSE(run.returned);
    EXPECT_EQ(run.status, 3);
    run = ioFaultRunChild(2, IO_FAULT_FAIL, [] {
        FILE* f = fopen("/proc/self/exe", "rb");
        return f ? 5 : 0;
    });
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.result, 5);
    EXPECT_EQ(run.leakedDescriptors, 1);
}

}  // namespace
