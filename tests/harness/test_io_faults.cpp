// The harness's file-call faults and its open-descriptor check: a test that
// leaves a descriptor open fails; the wrappers count every file call of the
// code under test, end the process at the n-th or fail it, and a child run
// reports what happened.
#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/alert_log.h"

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

// A scratch folder for one test, with a file of the given size.
struct Scratch {
    std::string folder, file;
    explicit Scratch(size_t bytes)
    {
        char path[] = "/tmp/vt_iofaults_XXXXXX";
        folder = mkdtemp(path) ? path : "";
        file = folder + "/f";
        FILE* f = fopen(file.c_str(), "wb");
        for (size_t k = 0; k < bytes; k++) fputc('a' + (int)(k % 26), f);
        fclose(f);
    }
    ~Scratch() { std::system(("rm -rf '" + folder + "'").c_str()); }
    long size() const
    {
        struct stat st;
        return stat(file.c_str(), &st) == 0 ? (long)st.st_size : -1;
    }
};

int printTo(FILE* f, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vfprintf(f, format, args);
    va_end(args);
    return n;
}

// Every call that reads, lists or judges a file is counted and can fail:
// each row's call is the n-th, and answers its failure when it is.
TEST(IoFaults, EveryFileCallCanFail) {
    Scratch s(100);
    const std::string f = s.file, d = s.folder, other = s.folder + "/g";
    struct Row {
        const char* call;
        long n;
        std::function<int()> failed;   // 1 when the call answered a failure
    };
    const std::vector<Row> rows = {
        {"stat", 1, [&] { struct stat st; return stat(f.c_str(), &st) != 0 ? 1 : 0; }},
        {"lstat", 1, [&] { struct stat st; return lstat(f.c_str(), &st) != 0 ? 1 : 0; }},
        {"readdir", 2, [&] {
             DIR* dir = opendir(d.c_str());
             errno = 0;
             const bool failed = dir && readdir(dir) == nullptr && errno == EIO;
             if (dir) closedir(dir);
             return failed ? 1 : 0;
         }},
        {"fdopendir", 2, [&] {
             const int fd = open(d.c_str(), O_RDONLY | O_DIRECTORY);
             DIR* dir = fdopendir(fd);
             if (dir) closedir(dir);
             else close(fd);
             return dir == nullptr ? 1 : 0;
         }},
        {"getc", 2, [&] {
             FILE* in = fopen(f.c_str(), "rb");
             const bool failed = getc(in) == EOF && ferror(in);
             fclose(in);
             return failed ? 1 : 0;
         }},
        {"fgetc", 2, [&] {
             FILE* in = fopen(f.c_str(), "rb");
             const bool failed = fgetc(in) == EOF && ferror(in);
             fclose(in);
             return failed ? 1 : 0;
         }},
        {"vfprintf", 2, [&] {
             FILE* out = fopen(other.c_str(), "wb");
             const bool failed = printTo(out, "%d", 5) < 0 && ferror(out);
             fclose(out);
             return failed ? 1 : 0;
         }},
        {"ftruncate", 2, [&] {
             const int fd = open(f.c_str(), O_WRONLY);
             const bool failed = ftruncate(fd, 1) != 0;
             close(fd);
             return failed ? 1 : 0;
         }},
        {"close", 2, [&] {
             const int fd = open(f.c_str(), O_RDONLY);
             return close(fd) != 0 ? 1 : 0;
         }},
        {"fsync", 2, [&] {
             const int fd = open(f.c_str(), O_RDONLY);
             const bool failed = fsync(fd) != 0;
             close(fd);
             return failed ? 1 : 0;
         }},
        {"fdatasync", 2, [&] {
             const int fd = open(f.c_str(), O_RDONLY);
             const bool failed = fdatasync(fd) != 0;
             close(fd);
             return failed ? 1 : 0;
         }},
        {"linkat", 1, [&] {
             const bool failed = linkat(AT_FDCWD, f.c_str(), AT_FDCWD, other.c_str(), 0) != 0;
             unlink(other.c_str());
             return failed ? 1 : 0;
         }},
        // A folder opened for its descriptor takes no mode.
        {"open", 1, [&] { return open(d.c_str(), O_RDONLY | O_DIRECTORY) < 0 ? 1 : 0; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call);
        const IoFaultRun run = ioFaultRunChild(r.n, IO_FAULT_FAIL, r.failed);
        EXPECT_TRUE(run.fired);
        EXPECT_EQ(run.call, r.call);
        EXPECT_TRUE(run.returned && run.result == 1) << ioFaultDescribe(run);
        EXPECT_EQ(run.leakedDescriptors, 0);
        const IoFaultRun clean = ioFaultRunClean(r.failed);
        EXPECT_TRUE(clean.returned && clean.result == 0) << "without the fault it works";
        EXPECT_GE(clean.calls, r.n);
    }
}

// A writer that ignores a failed flush or close: the bytes still in the
// stream's buffer never reach the file, as on a full disk, so the file is
// short; a reader meets a short read before the end of even a small file.
TEST(IoFaults, AFailedFlushOrCloseLosesWhatWasNotWritten) {
    Scratch s(0);
    const std::string text(300, 'x');
    for (const char* call : {"fflush", "fclose"}) {
        SCOPED_TRACE(call);
        const bool flush = std::string(call) == "fflush";
        const IoFaultRun run = ioFaultRunChild(3, IO_FAULT_FAIL, [&] {
            FILE* out = fopen(s.file.c_str(), "wb");
            fputs(text.c_str(), out);
            const int flushed = flush ? fflush(out) : 0;
            const int closed = fclose(out);
            return (flushed != 0 ? 1 : 0) + (closed != 0 ? 2 : 0) + (errno == ENOSPC ? 4 : 0);
        });
        EXPECT_EQ(run.call, call);
        EXPECT_EQ(run.result, flush ? 1 + 4 : 2 + 4) << ioFaultDescribe(run);
        EXPECT_EQ(s.size(), 0) << "the buffer was written all the same";
        EXPECT_EQ(run.leakedDescriptors, 0);
    }
}

TEST(IoFaults, AShortReadStopsShortOfTheEnd) {
    for (size_t bytes : {(size_t)1, (size_t)2, (size_t)7, (size_t)100}) {
        Scratch s(bytes);
        SCOPED_TRACE(bytes);
        const IoFaultRun run = ioFaultRunChild(2, IO_FAULT_FAIL, [&] {
            static char buf[65536];
            FILE* in = fopen(s.file.c_str(), "rb");
            const size_t got = fread(buf, 1, sizeof buf, in);
            // The file seems to end there: the next read finds nothing more.
            const bool atEnd = feof(in) != 0 && fread(buf, 1, sizeof buf, in) == 0;
            fclose(in);
            return atEnd ? (int)got : -1;
        });
        EXPECT_EQ(run.call, "fread");
        EXPECT_EQ(run.result, (int)(bytes / 2));
    }
}

// An operation with a fallback meets two faults: the first call of a name
// fails, then the n-th; the alert log of the test mode is never counted.
TEST(IoFaults, TheFirstCallOfANameFailsBeforeTheNth) {
    Scratch s(10);
    const std::string from = s.file, to = s.folder + "/g";
    alertLogStart();
    const std::string log = getenv("VT_ALERT_LOG");
    // Moves the file, copying it where the rename fails; 1 when it moved.
    auto move = [&] {
        FILE* note = fopen(log.c_str(), "ab");
        fputs("said\n", note);
        fclose(note);
        if (rename(from.c_str(), to.c_str()) == 0) return 1;
        FILE* in = fopen(from.c_str(), "rb");
        if (!in) return 0;
        FILE* out = fopen(to.c_str(), "wb");
        char buf[64];
        const size_t n = out ? fread(buf, 1, sizeof buf, in) : 0;
        bool ok = out && fwrite(buf, 1, n, out) == n && n == 10;
        fclose(in);
        ok = out && fclose(out) == 0 && ok;
        return ok && unlink(from.c_str()) == 0 ? 2 : 0;
    };
    IoFaultPlan plan;
    plan.kind = IO_FAULT_FAIL;
    plan.alsoFail = "rename";
    // In a child for every run, then in this process: the same calls fail.
    for (bool here : {false, true}) {
        SCOPED_TRACE(here ? "in this process" : "in a child");
        const size_t logged = alertLogText().size();
        std::vector<std::string> calls;
        IoFaultLoop loop;
        loop.reset = [&] {
            unlink(to.c_str());
            FILE* f = fopen(from.c_str(), "wb");
            fputs("0123456789", f);
            fclose(f);
        };
        loop.op = move;
        loop.inProcess = here;
        loop.judge = [&](const IoFaultRun& run) {
            EXPECT_NE(run.result, 1) << "the rename failed first";
            EXPECT_EQ(run.alsoFailedAt, 1);
            if (run.fired) calls.push_back(run.call);
            return true;
        };
        EXPECT_EQ(ioFaultEveryCall(plan, loop), 9);
        EXPECT_EQ(calls, (std::vector<std::string>{"rename", "fopen", "fopen", "fread", "fwrite", "fclose", "fclose",
                                                   "unlink"}));
        EXPECT_EQ(alertLogText().size() - logged, 5u * 9) << "every run's note is in the log";
    }
    alertLogStop();
}

}  // namespace
