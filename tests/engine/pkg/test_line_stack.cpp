// Compressed line stack: exact records for small stacks, the reference the
// search picks, both modes expanding back byte for byte, and damaged pieces
// refused by the expander.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "engine/demo_model.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/line_stack_internal.h"
#include "engine/pkg/row_pool.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace {

typedef std::vector<unsigned char> Bytes;

std::string gDir;

Bytes pixelRow(int w, unsigned seed)
{
    Bytes r((size_t)w * 3);
    for (size_t i = 0; i < r.size(); i++) r[i] = (unsigned char)(seed * 31 + i * 7);
    return r;
}

void setPixel(Bytes& row, int x, unsigned char b, unsigned char g, unsigned char r)
{
    row[x * 3] = b;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = r;
}

Bytes compress(const Bytes& stack, int w, int h, int previousRowOnly)
{
    std::string in = gDir + "/stack", out = gDir + "/compr";
    pkgTestWrite(in, stack);
    EXPECT_EQ(lineStackCompressFile(in.c_str(), out.c_str(), w, h, previousRowOnly), LS_OK);
    return pkgTestRead(out);
}

// Expands bytes as a piece that starts behind a few unrelated bytes, into an
// output that already holds some bytes (both as the unwrapper meets them).
int expand(const Bytes& piece, int w, int hint, Bytes* rows, int64_t size = -1)
{
    std::string in = gDir + "/piece", out = gDir + "/out";
    Bytes file(3 + piece.size());
    file[0] = 1, file[1] = 2, file[2] = 3;
    std::copy(piece.begin(), piece.end(), file.begin() + 3);
    pkgTestWrite(in, file);
    pkgTestWrite(out, Bytes{9, 9});
    FILE* fi = fopen(in.c_str(), "rb");
    FILE* fo = fopen(out.c_str(), "a+b");
    fseek(fi, 3, SEEK_SET);
    std::atomic<int> progress{0};
    int rc = lineStackExpand(fi, fo, size < 0 ? (int64_t)piece.size() : size, w, hint, &progress, nullptr);
    fclose(fi);
    fclose(fo);
    Bytes all = pkgTestRead(out);
    rows->assign(all.begin() + 2, all.end());
    if (rc == LS_OK) {
        EXPECT_EQ(progress.load(), 94);
    }
    return rc;
}

class LineStack : public ::testing::Test {
protected:
    void SetUp() override { gDir = demoTestDir("linestack"); }
};

TEST_F(LineStack, TwoRowsOfTenPixelsGolden)
{
    Bytes r0 = pixelRow(10, 1), r1 = r0;
    setPixel(r1, 0, 1, 2, 3);
    setPixel(r1, 9, 4, 5, 6);
    Bytes stack = r0;
    stack.insert(stack.end(), r1.begin(), r1.end());
    Bytes want = r0;
    Bytes rec = {0, 0, 0, 0x80, 0x40, 1, 2, 3, 4, 5, 6};
    want.insert(want.end(), rec.begin(), rec.end());
    EXPECT_EQ(compress(stack, 10, 2, 1), want);
    EXPECT_EQ(compress(stack, 10, 2, 0), want);
    Bytes back;
    ASSERT_EQ(expand(want, 10, 2, &back), LS_OK);
    EXPECT_EQ(back, stack);
}

TEST_F(LineStack, OneRowCompressesToItself)
{
    Bytes r0 = pixelRow(7, 3);
    EXPECT_EQ(compress(r0, 7, 5, 0), r0);
    Bytes back;
    ASSERT_EQ(expand(r0, 7, 5, &back), LS_OK);
    EXPECT_EQ(back, r0);
}

TEST_F(LineStack, SearchTakesTheCloserEarlierRow)
{
    const int w = 16;
    Bytes a = pixelRow(w, 1), b = pixelRow(w, 2), c = a;
    setPixel(c, 5, 0, 0, 0);
    Bytes stack = a;
    stack.insert(stack.end(), b.begin(), b.end());
    stack.insert(stack.end(), c.begin(), c.end());
    Bytes s = compress(stack, w, 4, 0), p = compress(stack, w, 4, 1);
    const size_t rec1 = (size_t)w * 3, rec2 = rec1 + 3 + 2 + (size_t)w * 3;
    EXPECT_EQ(Bytes(s.begin() + rec2, s.begin() + rec2 + 5), (Bytes{0, 0, 0, 0x04, 0x00}));
    EXPECT_EQ(s.size(), rec2 + 5 + 3) << "one marked pixel against row 0";
    EXPECT_EQ(Bytes(p.begin() + rec2, p.begin() + rec2 + 3), (Bytes{0, 0, 1}));
    EXPECT_LT(s.size(), p.size());
}

// Rows made of a few base rows with scattered changes, all distinct.
Bytes randomStack(int w, int rows, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<Bytes> bases;
    for (int i = 0; i < 5; i++) bases.push_back(pixelRow(w, rng()));
    Bytes stack;
    for (int m = 0; m < rows; m++) {
        Bytes r = bases[rng() % bases.size()];
        int changes = 1 + (int)(rng() % 6);
        for (int k = 0; k < changes; k++) setPixel(r, (int)(rng() % w), rng(), rng(), (unsigned char)m);
        r[0] = (unsigned char)m;
        r[1] = (unsigned char)(m >> 8);
        stack.insert(stack.end(), r.begin(), r.end());
    }
    return stack;
}

// The search as the format describes it, pixel by pixel: the previous row,
// then rows 0.. while below h and below m - 1, then the h rows before m; the
// fewest differing pixels wins, the first tried on a tie; the search stops
// once a row differs in at most one pixel.
Bytes plainSearch(const Bytes& stack, int w, int h)
{
    const size_t rb = (size_t)w * 3;
    const int64_t R = (int64_t)(stack.size() / rb);
    auto row = [&](int64_t k) { return stack.data() + k * rb; };
    auto diff = [&](int64_t a, int64_t b) {
        int n = 0;
        for (int x = 0; x < w; x++) n += memcmp(row(a) + x * 3, row(b) + x * 3, 3) != 0;
        return n;
    };
    Bytes out(stack.begin(), stack.begin() + (long)rb);
    for (int64_t m = 1; m < R; m++) {
        int64_t r = m - 1;
        int best = diff(m, m - 1);
        int64_t c = 0;
        for (; c < h && c < m - 1 && best >= 2; c++) {
            int d = diff(m, c);
            if (d < best) best = d, r = c;
        }
        for (int64_t j = std::max(c, m - h); j <= m - 2 && best >= 2; j++) {
            int d = diff(m, j);
            if (d < best) best = d, r = j;
        }
        out.insert(out.end(), {(unsigned char)(r >> 16), (unsigned char)(r >> 8), (unsigned char)r});
        Bytes mask((size_t)(w + 7) / 8, 0), px;
        for (int x = 0; x < w; x++)
            if (memcmp(row(m) + x * 3, row(r) + x * 3, 3) != 0) {
                mask[(size_t)x / 8] |= (unsigned char)(0x80 >> (x % 8));
                px.insert(px.end(), row(m) + x * 3, row(m) + x * 3 + 3);
            }
        out.insert(out.end(), mask.begin(), mask.end());
        out.insert(out.end(), px.begin(), px.end());
    }
    return out;
}

// Rows that share long runs with several earlier rows, so that the windows,
// the ties and the early stop all decide something.
Bytes screenLikeStack(int w, int rows, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes bg = pixelRow(w, 0);
    for (size_t i = 0; i < bg.size(); i++) bg[i] = (unsigned char)(200 + (i % 3));
    Bytes stack;
    for (int m = 0; m < rows; m++) {
        Bytes r = bg;
        if (!stack.empty() && rng() % 3 == 0) {
            size_t from = (size_t)(rng() % (stack.size() / r.size())) * r.size();
            r.assign(stack.begin() + (long)from, stack.begin() + (long)(from + r.size()));
        }
        int changes = (int)(rng() % 4 == 0 ? rng() % (unsigned)w : rng() % 5);
        for (int k = 0; k < changes; k++) {
            int x = (int)(rng() % (unsigned)w);
            unsigned char v = (unsigned char)(rng() % 4);
            setPixel(r, x, v, (unsigned char)(v * 60), (unsigned char)(v ^ 2));
            // Byte changes in one channel only, and in the 8-pixel groups' edges.
            if (k % 2 == 0 && x + 1 < w) r[(size_t)(x + 1) * 3 + (rng() % 3)] ^= 1;
        }
        stack.insert(stack.end(), r.begin(), r.end());
    }
    return stack;
}

TEST_F(LineStack, SearchModeChoosesAsThePlainSearch)
{
    struct Case {
        int w, h, rows;
    } cases[] = {{10, 3, 60}, {37, 5, 200}, {64, 16, 300}, {200, 9, 150}, {801, 4, 80}, {1, 3, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE("w " + std::to_string(c.w) + " h " + std::to_string(c.h));
        Bytes stack = screenLikeStack(c.w, c.rows, (unsigned)c.w);
        Bytes want = plainSearch(stack, c.w, c.h);
        EXPECT_TRUE(compress(stack, c.w, c.h, 0) == want);
        gLineStackSearchWithoutBound = true;
        EXPECT_TRUE(compress(stack, c.w, c.h, 0) == want) << "without the bound";
        gLineStackSearchWithoutBound = false;
    }
}

// Rows chosen on several threads, in blocks read one after another: the same
// bytes and the same duplicate traces as one row at a time, whatever the
// number of threads and wherever the blocks begin (search windows that reach
// back over one or several block starts, or windows larger than a block).
TEST_F(LineStack, ThreadsAndBlocksGiveTheSameBytesAndTraces)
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
TEST_F(LineStack, AFullOutputStopsTheThreadsWhereOneThreadStops)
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
TEST_F(LineStack, TheRingKeepsEveryRowUntilItsLastReader)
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
TEST_F(LineStack, TheThreadsTakeOverWhereTheOneRowCoderStops)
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
TEST_F(LineStack, ThreadCountFollowsTheAffinitySet)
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
TEST_F(LineStack, ThreadsStartedNeverExceedTheCap)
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
TEST_F(LineStack, OutOfMemoryIsACodeWithTheFilesClosed)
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

TEST_F(LineStack, BothModesExpandBackByteForByte)
{
    struct Case {
        int w, h, rows, hint;
    } cases[] = {{10, 3, 40, 3}, {801, 6, 60, 6}, {64, 8, 300, 1}, {1, 2, 20, 2}, {33, 50, 200, 7},
                 {LS_MAX_WIDTH, 3, 12, 3}};
    for (const Case& c : cases) {
        for (int mode = 0; mode <= 1; mode++) {
            SCOPED_TRACE("w " + std::to_string(c.w) + " hint " + std::to_string(c.hint) + " mode " +
                         std::to_string(mode));
            Bytes stack = randomStack(c.w, c.rows, (unsigned)c.w * 7 + mode);
            Bytes comp = compress(stack, c.w, c.h, mode);
            if (c.w >= 33) {
                EXPECT_LT(comp.size(), stack.size());
            }
            // Padding bits of the last mask byte stay 0 (width 801: bits 6..0).
            if (c.w == 801) {
                EXPECT_EQ(comp[801 * 3 + 3 + 100] & 0x7F, 0);
            }
            Bytes back;
            ASSERT_EQ(expand(comp, c.w, c.hint, &back), LS_OK);
            EXPECT_EQ(back, stack);
        }
    }
}

TEST_F(LineStack, ExpanderRefusesDamagedPieces)
{
    const int w = 10;
    Bytes r0 = pixelRow(w, 4);
    auto withRecord = [&](Bytes rec) {
        Bytes p = r0;
        p.insert(p.end(), rec.begin(), rec.end());
        return p;
    };
    Bytes same = withRecord({0, 0, 0, 0, 0});   // row 1 = row 0 (empty mask)
    Bytes back;
    ASSERT_EQ(expand(same, w, 4, &back), LS_OK);
    EXPECT_EQ(Bytes(back.begin() + 30, back.end()), r0);

    struct Case {
        const char* what;
        Bytes piece;
        int width;
        int64_t size;
        int want;
    } cases[] = {
        {"reference to the row being built", withRecord({0, 0, 1, 0, 0}), w, -1, LS_ERR_REF},
        {"reference beyond it", withRecord({0, 0, 9, 0, 0}), w, -1, LS_ERR_REF},
        {"record past the end of the piece", withRecord({0, 0, 0, 0x80, 0, 1, 2}), w, -1, LS_ERR_RECORD},
        {"file ends before the piece", withRecord({0, 0, 0, 0, 0}), w, 30 + 5 + 10, LS_ERR_SHORT},
        {"no whole first row", Bytes(r0.begin(), r0.begin() + 20), w, -1, LS_ERR_SHORT},
        {"width 0", r0, 0, -1, LS_ERR_WIDTH},
        {"width 4000", r0, 4000, -1, LS_ERR_WIDTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expand(c.piece, c.width, 4, &back, c.size), c.want);
    }
}

TEST_F(LineStack, DemoFolderStackAndItsRefusals)
{
    std::filesystem::create_directories(gDir + "/Demos/S");
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", gDir.c_str());
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "S");
    pkgTestUseAlertLog(gDir);
    Bytes stack = randomStack(12, 30, 5);
    pkgTestWrite(gDir + "/Demos/S/tmpStackDat.tmp", stack);
    gCropSize[2] = 12;
    gCropSize[3] = 4;
    ASSERT_EQ(compressStackFileViaLineRefs(0), 0);
    Bytes back;
    ASSERT_EQ(expand(pkgTestRead(gDir + "/Demos/S/tmpStackCompr.tmp"), 12, 4, &back), LS_OK);
    EXPECT_EQ(back, stack);

    // A partial trailing row would be lost: refused.
    stack.push_back(1);
    pkgTestWrite(gDir + "/Demos/S/tmpStackDat.tmp", stack);
    EXPECT_LT(compressStackFileViaLineRefs(1), 0);
    gCropSize[2] = 4000;
    EXPECT_LT(compressStackFileViaLineRefs(1), 0);
    gCropSize[2] = 12;
    gCropSize[3] = 3000;     // the search would keep 6000 rows
    EXPECT_EQ(compressStackFileViaLineRefs(0), LS_ERR_HEIGHT);
    std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_NE(alerts[1].find("4000 x 4"), std::string::npos) << alerts[1];
    EXPECT_NE(alerts[2].find("12 x 3000"), std::string::npos) << alerts[2];
}

}  // namespace
