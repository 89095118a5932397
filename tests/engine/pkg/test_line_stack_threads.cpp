// The line stack coder on several threads: the same bytes, traces and
// progress as one row at a time, wherever it stops or hands over, within
// the thread cap and the cores it may run on, and refusing cleanly when
// memory runs out.
#include "line_stack_fixture.h"

namespace {

using namespace linestack;

class LineStackThreads : public LineStack {
protected:
    void SetUp() override { gDir = demoTestDir("linestack_threads"); }
};

// Rows chosen on several threads, in blocks read one after another: the same
// bytes and the same duplicate traces as one row at a time, whatever the
// number of threads and wherever the blocks begin (search windows that reach
// back over one or several block starts, or windows larger than a block).
TEST_F(LineStackThreads, ThreadsAndBlocksGiveTheSameBytesAndTraces)
{
    struct Case {
        int w, h, rows;
    } cases[] = {{37, 5, 300}, {64, 16, 500}, {37, 100, 400}, {200, 70, 260}, {1, 3, 150}};
    std::string in = gDir + "/stack", out = gDir + "/compr";
    for (const Case& c : cases) {
        Bytes stack = screenLikeStack(c.w, c.rows, (unsigned)c.w + 3);
        // Repeat a few rows exactly: the duplicate trace names the candidate
        // where the search stopped.
        const size_t rb = (size_t)c.w * 3;
        for (int k : {40, 41, 130}) std::copy(stack.begin() + (k - 7) * rb, stack.begin() + (k - 6) * rb,
                                              stack.begin() + k * rb);
        pkgTestWrite(in, stack);
        Bytes want = plainSearch(stack, c.w, c.h);
        testing::internal::CaptureStdout();
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), c.w, c.h, 0, 1, 0), LS_OK);
        std::string oneTrace = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(pkgTestRead(out) == want);
        EXPECT_NE(oneTrace.find("DUPE SHOULD BE FATAL!"), std::string::npos);
        for (int threads : {2, 3, 4, 0}) {
            for (int block : {64, 100, 0}) {
                SCOPED_TRACE("w " + std::to_string(c.w) + " h " + std::to_string(c.h) + " threads " +
                             std::to_string(threads) + " block " + std::to_string(block));
                gProgressDecaPercent = 0;
                testing::internal::CaptureStdout();
                ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), c.w, c.h, 0, threads, block),
                          LS_OK);
                EXPECT_EQ(testing::internal::GetCapturedStdout(), oneTrace);
                ASSERT_TRUE(pkgTestRead(out) == want);
                EXPECT_EQ(gProgressDecaPercent.load(), (int)((c.rows - 1) / 100 * 100 * 1000 / c.rows));
            }
        }
    }
    // Stacks of fewer rows than the threads, or than one slice a worker takes.
    for (int rows : {1, 2, 15, 16, 17, 33}) {
        SCOPED_TRACE("rows " + std::to_string(rows));
        Bytes stack = screenLikeStack(20, rows, (unsigned)rows);
        pkgTestWrite(in, stack);
        testing::internal::CaptureStdout();
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), 20, 8, 0, 4, 0), LS_OK);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(pkgTestRead(out) == plainSearch(stack, 20, 8));
    }
    // Refusals as on one thread.
    pkgTestWrite(in, Bytes(10, 1));
    EXPECT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), 3, 4, 0, 4, 0), LS_ERR_RECORD);
    EXPECT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), 5, 0, 0, 4, 0), LS_ERR_HEIGHT);
    EXPECT_EQ(lineStackCompressFileThreads((gDir + "/none").c_str(), out.c_str(), 5, 4, 0, 4, 0), LS_ERR_OPEN);
    // A full disk: the worker that writes fails while the others read and
    // search; all of them stop and the code comes back.
    if (access("/dev/full", W_OK) == 0) {
        pkgTestWrite(in, randomStack(801, 2000, 5));
        for (int threads : {1, 2, 4}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            EXPECT_EQ(lineStackCompressFileThreads(in.c_str(), "/dev/full", 801, 30, 0, threads, 64),
                      LS_ERR_WRITE);
        }
    }
}

// A stream that takes limit bytes and then refuses every write, as a disk
// that fills up.
struct FillingDisk {
    size_t limit, taken = 0;
    bool full = false;
};

ssize_t fillingDiskWrite(void* cookie, const char* buf, size_t n)
{
    FillingDisk* d = (FillingDisk*)cookie;
    if (d->full || d->taken + n > d->limit) {
        d->full = true;
        return -1;
    }
    d->taken += n;
    return (ssize_t)n;
}

std::string lastChars(const std::string& s, size_t n)
{
    return s.size() > n ? s.substr(s.size() - n) : s;
}

// What a coder run leaves behind when its output fills up.
struct FailedRun {
    int rc;
    std::string trace;
    int progress;
    int64_t rowsRead;
};

FailedRun codeOntoFillingDisk(const std::string& in, int64_t rows, int w, int h, int threads, int block,
                              size_t limit)
{
    FILE* fi = fopen(in.c_str(), "rb");
    FillingDisk disk{limit};
    FILE* fo = fopencookie(&disk, "w", cookie_io_functions_t{nullptr, fillingDiskWrite, nullptr, nullptr});
    FailedRun run;
    gProgressDecaPercent = 0;
    testing::internal::CaptureStdout();
    run.rc = lineStackCompressStreams(fi, fo, rows, w, h, true, threads, block);
    run.trace = testing::internal::GetCapturedStdout();
    run.progress = gProgressDecaPercent.load();
    run.rowsRead = (int64_t)ftell(fi) / (w * 3);
    fclose(fi);
    fclose(fo);
    return run;
}

// The output fills up part way: the threaded coder stops at the same record
// as one row at a time, with the same traces and progress before it, and
// its reader and searchers stop within the ring's reach of that row (the
// search window, two blocks and a slice), far short of the stack.
TEST_F(LineStackThreads, AFullOutputStopsTheThreadsWhereOneThreadStops)
{
    const int w = 50, h = 9, rows = 3000;
    Bytes stack = screenLikeStack(w, rows, 77);
    // Every third row repeats an earlier one: a duplicate trace in every
    // stretch of rows, the rows just past the failed one included.
    const size_t rb = (size_t)w * 3;
    for (int k = 12; k < rows; k += 3)
        std::copy(stack.begin() + (k - 5) * rb, stack.begin() + (k - 4) * rb, stack.begin() + k * rb);
    const std::string in = gDir + "/stack";
    pkgTestWrite(in, stack);
    const size_t whole = plainSearch(stack, w, h).size();
    for (size_t limit : {whole / 7, whole / 4 + 333, whole / 3 + 5000}) {
        const FailedRun one = codeOntoFillingDisk(in, rows, w, h, 1, 0, limit);
        ASSERT_EQ(one.rc, LS_ERR_WRITE);
        ASSERT_LT(one.rowsRead, rows / 2);
        ASSERT_GT(one.progress, 0);
        for (int threads : {2, 4, 16}) {
            for (int block : {64, 99}) {
                SCOPED_TRACE("limit " + std::to_string(limit) + " threads " + std::to_string(threads) +
                             " block " + std::to_string(block));
                const FailedRun run = codeOntoFillingDisk(in, rows, w, h, threads, block, limit);
                EXPECT_EQ(run.rc, LS_ERR_WRITE);
                EXPECT_TRUE(run.trace == one.trace)
                    << "one thread's traces end in ..." << lastChars(one.trace, 60) << "\nthe threads' in ..."
                    << lastChars(run.trace, 60);
                EXPECT_EQ(run.progress, one.progress);
                EXPECT_LE(run.rowsRead, one.rowsRead + h + 2 * block + 16);
            }
        }
    }
}

// Rows that repeat with a period of h, each period changing one more pixel:
// row m differs from row m - h in one pixel and from every other candidate
// in more, so from row 2h on the reference is the oldest row of the window,
// the one the ring lets go of next.
Bytes periodicStack(int w, int h, int rows)
{
    std::vector<Bytes> bases;
    for (int k = 0; k < h; k++) bases.push_back(pixelRow(w, 1000 + (unsigned)k * 17));
    Bytes stack;
    for (int m = 0; m < rows; m++) {
        Bytes& b = bases[(size_t)(m % h)];
        if (m >= h) setPixel(b, (m / h) % w, (unsigned char)m, (unsigned char)(m >> 8), 0x5A);
        stack.insert(stack.end(), b.begin(), b.end());
    }
    return stack;
}

// A ring row is reused only once no row still to be searched names it: the
// threads give the one-thread bytes with blocks of odd row counts, a stack
// several blocks long and references to the row about to leave the ring.
// With the reader held ahead, a row the ring gives up one row early is
// overwritten before the row that names it is searched; the block sizes are
// ones where the reader's bound, moving a slice at a time, lands on exactly
// that row. Without the hook the same runs race as they come.
TEST_F(LineStackThreads, TheRingKeepsEveryRowUntilItsLastReader)
{
    const int w = 24, rows = 1000;
    const std::string in = gDir + "/stack", out = gDir + "/compr";
    for (int h : {7, 21}) {
        const Bytes stack = periodicStack(w, h, rows);
        pkgTestWrite(in, stack);
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), w, h, 0, 1, 0), LS_OK);
        const Bytes want = pkgTestRead(out);
        ASSERT_TRUE(want == plainSearch(stack, w, h));
        for (int block : {65, 67, 97, 129}) {
            for (bool ahead : {true, false}) {
                gLineStackTestReaderAhead = ahead;
                for (int threads : {2, 16}) {
                    for (int repeat = 0; repeat < (ahead ? 1 : 3); repeat++) {
                        SCOPED_TRACE("h " + std::to_string(h) + " block " + std::to_string(block) +
                                     (ahead ? " reader ahead" : "") + " threads " + std::to_string(threads));
                        EXPECT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), w, h, 0, threads, block),
                                  LS_OK);
                        EXPECT_TRUE(pkgTestRead(out) == want);
                    }
                }
            }
            gLineStackTestReaderAhead = false;
        }
    }
}

// The one-row coder's rows and file positions handed over to the threads
// at row `from`; the code, and in *trace what the coder printed.
int handOverAt(const std::string& in, const std::string& out, int64_t rows, int w, int h, int threads, int block,
               int64_t from, std::string* trace)
{
    FILE* fi = fopen(in.c_str(), "rb");
    FILE* fo = fopen(out.c_str(), "wb");
    testing::internal::CaptureStdout();
    const int rc = compressSearchHandingOver(fi, fo, rows, w, h, threads, block, from);
    fflush(stdout);
    *trace = testing::internal::GetCapturedStdout();
    fclose(fi);
    fclose(fo);
    return rc;
}

// Wherever the one-row coder hands over, the threads carry on with the bytes,
// traces and progress of one thread: the rows they need from before the
// hand-over (the first window, and the rows before it that later windows
// reach) come from the one-row coder. Rows that name the oldest row of their
// window, and rows copied from anywhere earlier, some of them exactly; in a
// ring shorter than the stack and in one that holds it whole; with the
// reader held ahead, so that a row seeded into the wrong slot is overwritten
// before it is read.
TEST_F(LineStackThreads, TheThreadsTakeOverWhereTheOneRowCoderStops)
{
    struct Case {
        const char* what;
        Bytes stack;
        int w, h;
    } cases[] = {
        {"periodic, window 7", periodicStack(24, 7, 600), 24, 7},
        {"periodic, window 21", periodicStack(24, 21, 600), 24, 21},
        {"screen-like, window 40", screenLikeStack(37, 500, 91), 37, 40},
        {"a ring that holds the stack", screenLikeStack(20, 100, 17), 20, 9},
    };
    const std::string in = gDir + "/stack", out = gDir + "/compr";
    for (Case& c : cases) {
        const size_t rb = (size_t)c.w * 3;
        const int64_t rows = (int64_t)(c.stack.size() / rb);
        for (int64_t k : {40, 41, 90})
            std::copy(c.stack.begin() + (k - 7) * (int64_t)rb, c.stack.begin() + (k - 6) * (int64_t)rb,
                      c.stack.begin() + k * (int64_t)rb);
        pkgTestWrite(in, c.stack);
        gProgressDecaPercent = 0;
        testing::internal::CaptureStdout();
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), c.w, c.h, 0, 1, 0), LS_OK);
        const std::string oneTrace = testing::internal::GetCapturedStdout();
        const int oneProgress = gProgressDecaPercent.load();
        const Bytes want = pkgTestRead(out);
        ASSERT_TRUE(want == plainSearch(c.stack, c.w, c.h));
        ASSERT_NE(oneTrace.find("DUPE SHOULD BE FATAL!"), std::string::npos);
        const int64_t last = (rows - 1) / 16 * 16;
        for (int64_t from : {(int64_t)16, (int64_t)32, (int64_t)48, (int64_t)(c.h + 16) / 16 * 16, rows / 32 * 16, last}) {
            for (int block : {64, 0}) {
                for (bool ahead : {true, false}) {
                    SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(from) + " block " +
                                 std::to_string(block) + (ahead ? " reader ahead" : ""));
                    gLineStackTestReaderAhead = ahead;
                    gProgressDecaPercent = 0;
                    std::string trace;
                    EXPECT_EQ(handOverAt(in, out, rows, c.w, c.h, 4, block, from, &trace), LS_OK);
                    gLineStackTestReaderAhead = false;
                    EXPECT_EQ(gLineStackTestHandOverRow.load(), from);
                    EXPECT_TRUE(pkgTestRead(out) == want);
                    EXPECT_EQ(trace, oneTrace);
                    EXPECT_EQ(gProgressDecaPercent.load(), oneProgress);
                }
            }
        }
        // A row past the last slice boundary before the end: no hand-over.
        std::string trace;
        EXPECT_EQ(handOverAt(in, out, rows, c.w, c.h, 4, 0, last + 16, &trace), LS_OK);
        EXPECT_EQ(gLineStackTestHandOverRow.load(), -1);
        EXPECT_TRUE(pkgTestRead(out) == want);
    }
}

// Thread count 0 means the cores this thread may run on: narrowed as
// taskset narrows them, the count follows the set, not the machine.
TEST_F(LineStackThreads, ThreadCountFollowsTheAffinitySet)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const int n = CPU_COUNT(&all);
    EXPECT_EQ(lineStackThreadsAvailable(), std::min(n, (int)LS_MAX_THREADS));
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    // The last cores of the set, not only the first ones.
    for (int want = 1; want <= 3 && want < n; want++) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int k = 0; k < want; k++) CPU_SET(cpus[cpus.size() - 1 - (size_t)k], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        const int got = lineStackThreadsAvailable();
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        EXPECT_EQ(got, want);
    }
}

// Whatever count is asked for, no more threads than the cap search at once,
// as when the count comes from the cores.
TEST_F(LineStackThreads, ThreadsStartedNeverExceedTheCap)
{
    // 400 rows are 25 slices: work for more workers than the cap.
    std::string in = gDir + "/stack", out = gDir + "/compr";
    Bytes stack = randomStack(20, 400, 9);
    pkgTestWrite(in, stack);
    const Bytes want = plainSearch(stack, 20, 7);
    struct Case {
        int asked, started;
    } cases[] = {{3, 3}, {LS_MAX_THREADS, LS_MAX_THREADS}, {LS_MAX_THREADS + 1, LS_MAX_THREADS},
                 {64, LS_MAX_THREADS}, {INT_MAX, LS_MAX_THREADS}};
    for (const Case& c : cases) {
        SCOPED_TRACE("asked " + std::to_string(c.asked));
        const int64_t before = gLineStackTestHelpersStarted.load();
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), 20, 7, 0, c.asked, 0), LS_OK);
        // The calling thread is one of the workers.
        EXPECT_EQ(gLineStackTestHelpersStarted.load() - before + 1, c.started);
        EXPECT_TRUE(pkgTestRead(out) == want);
    }
}

// Descriptors this process holds open.
int openFileCount()
{
    std::filesystem::directory_iterator it("/proc/self/fd");
    return (int)std::distance(std::filesystem::begin(it), std::filesystem::end(it));
}

// Every buffer the coder takes fails in turn, on one thread and on several:
// each time the code comes back with both files closed (and the sanitizer's
// leak check sees nothing kept), and the editor gets a refusal, not an end.
// The reader that expands a stack does the same.
TEST_F(LineStackThreads, OutOfMemoryIsACodeWithTheFilesClosed)
{
    std::string in = gDir + "/stack", out = gDir + "/compr";
    Bytes stack = randomStack(37, 300, 11);
    pkgTestWrite(in, stack);
    const Bytes want = plainSearch(stack, 37, 9);
    for (int threads : {1, 4}) {
        const int files = openFileCount();
        int failures = 0;
        for (int before = 0;; before++) {
            SCOPED_TRACE("threads " + std::to_string(threads) + " allocations before the failure " +
                         std::to_string(before));
            gLineStackTestAllocsBeforeFailure = before;
            const int rc = lineStackCompressFileThreads(in.c_str(), out.c_str(), 37, 9, 0, threads, 64);
            const bool failed = gLineStackTestAllocsBeforeFailure.exchange(-1) == -1;
            EXPECT_EQ(openFileCount(), files);
            if (!failed) {
                EXPECT_EQ(rc, LS_OK);
                EXPECT_TRUE(pkgTestRead(out) == want);
                break;
            }
            EXPECT_EQ(rc, LS_ERR_MEMORY);
            failures++;
        }
        EXPECT_GT(failures, 0);
    }

    // The one-row coder handing over to the threads: its buffers and the
    // threads' fail in turn, and each failure comes back as the exception
    // the coder on streams turns into LS_ERR_MEMORY, with nothing kept.
    int handOverFailures = 0;
    for (int before = 0;; before++) {
        SCOPED_TRACE("handing over, allocations before the failure " + std::to_string(before));
        FILE* fi = fopen(in.c_str(), "rb");
        FILE* fo = fopen(out.c_str(), "wb");
        gLineStackTestAllocsBeforeFailure = before;
        bool thrown = false;
        try {
            EXPECT_EQ(compressSearchHandingOver(fi, fo, 300, 37, 9, 4, 64, 64), LS_OK);
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        const bool failed = gLineStackTestAllocsBeforeFailure.exchange(-1) == -1;
        fclose(fi);
        fclose(fo);
        EXPECT_EQ(thrown, failed);
        if (!failed) {
            EXPECT_EQ(gLineStackTestHandOverRow.load(), 64);
            EXPECT_TRUE(pkgTestRead(out) == want);
            break;
        }
        handOverFailures++;
    }
    EXPECT_EQ(handOverFailures, 4);

    // The reader's buffers fail in turn the same way: a code, not an end.
    int failures = 0;
    for (int before = 0;; before++) {
        SCOPED_TRACE("expanding, allocations before the failure " + std::to_string(before));
        gLineStackTestAllocsBeforeFailure = before;
        Bytes back;
        const int rc = expand(want, 37, 9, &back);
        if (gLineStackTestAllocsBeforeFailure.exchange(-1) != -1) {
            EXPECT_EQ(rc, LS_OK);
            EXPECT_TRUE(back == stack);
            break;
        }
        EXPECT_EQ(rc, LS_ERR_MEMORY);
        failures++;
    }
    EXPECT_EQ(failures, 3);

    std::filesystem::create_directories(gDir + "/Demos/S");
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", gDir.c_str());
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "S");
    pkgTestUseAlertLog(gDir);
    pkgTestWrite(gDir + "/Demos/S/tmpStackDat.tmp", stack);
    gCropSize[2] = 37;
    gCropSize[3] = 9;
    gLineStackTestAllocsBeforeFailure = 0;
    EXPECT_EQ(compressStackFileViaLineRefs(0), LS_ERR_MEMORY);
    gLineStackTestAllocsBeforeFailure = -1;
    std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("not enough memory"), std::string::npos) << alerts[0];
}

}  // namespace
