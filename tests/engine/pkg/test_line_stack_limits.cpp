// The line stack coder's limits: no more rows than a 3-byte reference can
// number, refused by every coding entry point and by the reader; and the
// automatic thread count, which keeps a search on the calling thread until
// the work it measures is enough to pay for threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/line_stack_internal.h"
#include "engine/pkg/pkg_io.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Rows that 3-byte references can number: 0 to 2^24 - 1.
constexpr int64_t NUMBERED_ROWS = (int64_t)1 << 24;

// Rows of one pixel, row m holding the bytes m, m >> 8, m >> 16: each row
// differs from the one before it and from every other, so every record is
// 7 bytes against the previous row and no row is a duplicate.
Bytes numberedRows(int64_t rows)
{
    Bytes b((size_t)rows * 3);
    for (int64_t m = 0; m < rows; m++) {
        b[(size_t)m * 3] = (unsigned char)m;
        b[(size_t)m * 3 + 1] = (unsigned char)(m >> 8);
        b[(size_t)m * 3 + 2] = (unsigned char)(m >> 16);
    }
    return b;
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Expanded {
    int rc;
    int64_t rows;
    Bytes out;
};

Expanded expandFile(const std::string& piece, const std::string& out, int width)
{
    FILE* fi = fopen(piece.c_str(), "rb");
    FILE* fo = fopen(out.c_str(), "w+b");
    Expanded e;
    e.rc = lineStackExpand(fi, fo, pkgFileSize(piece.c_str()), width, 4, nullptr, &e.rows);
    fclose(fi);
    fclose(fo);
    e.out = pkgTestRead(out);
    return e;
}

int countRows(const std::string& piece, int width, int64_t* rows)
{
    FILE* f = fopen(piece.c_str(), "rb");
    const int rc = lineStackCountRows(f, pkgFileSize(piece.c_str()), width, rows);
    fclose(f);
    return rc;
}

class LineStackLimits : public ::testing::Test {
protected:
    void SetUp() override { dir = demoTestDir("linestack_limits"); }
    std::string dir;
};

// The last row a reference can name is row 2^24 - 1: a stack of 2^24 rows
// codes and comes back whole, while a piece of one record more is refused
// by the reader and the row count alike, with the rows before it intact.
TEST_F(LineStackLimits, AStackOfAsManyRowsAsReferencesNumberRoundTrips)
{
    const std::string in = dir + "/stack", out = dir + "/compr", back = dir + "/back";
    const Bytes stack = numberedRows(NUMBERED_ROWS);
    ASSERT_TRUE(pkgTestWrite(in, stack));
    ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), 1, 4, 1, 1, 0), LS_OK);
    Bytes piece = pkgTestRead(out);
    ASSERT_EQ(piece.size(), 3 + 7 * (size_t)(NUMBERED_ROWS - 1));
    EXPECT_EQ(Bytes(piece.end() - 7, piece.end() - 4), (Bytes{0xFF, 0xFF, 0xFE}));
    int64_t rows = 0;
    EXPECT_EQ(countRows(out, 1, &rows), LS_OK);
    EXPECT_EQ(rows, NUMBERED_ROWS);
    Expanded e = expandFile(out, back, 1);
    ASSERT_EQ(e.rc, LS_OK);
    EXPECT_EQ(e.rows, NUMBERED_ROWS);
    EXPECT_TRUE(e.out == stack);

    // Row 2^24, a copy of row 0 with an empty mask.
    piece = cat(piece, Bytes{0, 0, 0, 0});
    ASSERT_TRUE(pkgTestWrite(out, piece));
    piece = Bytes();
    EXPECT_EQ(countRows(out, 1, &rows), LS_ERR_ROWS);
    e = expandFile(out, back, 1);
    EXPECT_EQ(e.rc, LS_ERR_ROWS);
    EXPECT_EQ(e.rows, NUMBERED_ROWS);
    EXPECT_TRUE(e.out == stack);
}

// One row more: every mode and thread count refuses it before the output is
// made, the coder on streams before it reads a row, and the editor's entry
// point with an alert that names the rows.
TEST_F(LineStackLimits, OneRowMoreIsRefusedBeforeAnyCoding)
{
    const std::string in = dir + "/stack", out = dir + "/compr", none = dir + "/none";
    // The rows are never read: a file of zeros of that size will do.
    const int64_t tooMany = NUMBERED_ROWS + 1;
    ASSERT_TRUE(pkgTestWrite(in, Bytes()));
    std::filesystem::resize_file(in, (uintmax_t)tooMany * 3);
    ASSERT_TRUE(pkgTestWrite(none, Bytes()));
    struct Case {
        int previousRowOnly, threads;
    } cases[] = {{1, 1}, {1, 0}, {0, 1}, {0, 4}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("previousRowOnly " + std::to_string(c.previousRowOnly) + " threads " +
                     std::to_string(c.threads));
        // An output that cannot be made: a coder that let the stack through
        // would stop there (LS_ERR_WRITE) instead of coding it.
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), (dir + "/no/compr").c_str(), 1, 4, c.previousRowOnly,
                                               c.threads, 0),
                  LS_ERR_ROWS);
        // The coder on streams, over an input with no rows at all.
        FILE* fi = fopen(none.c_str(), "rb");
        FILE* fo = fopen(out.c_str(), "wb");
        EXPECT_EQ(lineStackCompressStreams(fi, fo, tooMany, 1, 4, c.previousRowOnly != 1, c.threads, 0),
                  LS_ERR_ROWS);
        fclose(fi);
        fclose(fo);
    }

    std::filesystem::create_directories(dir + "/Demos/S");
    std::filesystem::rename(in, dir + "/Demos/S/tmpStackDat.tmp");
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", dir.c_str());
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "S");
    pkgTestUseAlertLog(dir);
    gCropSize[2] = 1;
    gCropSize[3] = 4;
    for (int previousRowOnly : {0, 1}) EXPECT_EQ(compressStackFileViaLineRefs(previousRowOnly), LS_ERR_ROWS);
    const std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].find("16777217 rows"), std::string::npos) << alerts[0];
}

// Rows of width pixels that differ from the row before them in the first
// pixel only, which numbers them: distinct, and no search goes past the
// previous row, so that the stack costs little whatever its window.
Bytes numberedWideRows(int width, int rows)
{
    Bytes row((size_t)width * 3), b;
    for (size_t i = 0; i < row.size(); i++) row[i] = (unsigned char)(i * 7 + 3);
    for (int m = 0; m < rows; m++) {
        row[0] = (unsigned char)m;
        row[1] = (unsigned char)(m >> 8);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// Threads take over once the search they would take off the calling thread
// (a row's search less the share one thread keeps) reaches 2^18 bytes
// compared per row on average, and 2^29 bytes over the rows still to come.
// Each case sits on one side of a line, one byte or one row from it.
TEST(LineStackThreadRule, ThreadsPayOnlyForEnoughSearchPerRowAndInAll)
{
    const int64_t many = (int64_t)1 << 20;
    struct Case {
        const char* what;
        int64_t R;
        int threads;
        int64_t done, work;
        bool pays;
    } cases[] = {
        {"2^18 saved per row", many, 2, 16, 16 * ((int64_t)2 << 18), true},
        {"2^18 - 1 saved per row", many, 2, 16, 16 * (((int64_t)2 << 18) - 2), false},
        {"the average rounds down", many, 2, 16, 16 * (((int64_t)2 << 18) - 2) + 15, false},
        {"a quarter kept by one of 4 threads", many, 4, 32, 32 * ((int64_t)1 << 18) / 3 * 4 + 32 * 4, true},
        {"2^29 saved over the rows to come", 16 + 256, 2, 16, 16 * ((int64_t)1 << 22), true},
        {"one row fewer to come", 16 + 255, 2, 16, 16 * ((int64_t)1 << 22), false},
        // 2304167 x 233 = 2^29 - 1
        {"2^29 - 1 saved over the rows to come", 16 + 233, 2, 16, 16 * (int64_t)2304167 * 2, false},
        {"one thread", many, 1, 16, many * many, false},
        {"no row done", many, 8, 0, many, false},
        {"no row left", 4096, 8, 4096, many * many, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(searchPaysForThreads(c.R, c.threads, c.done, c.work), c.pays);
    }
}

// The work the search measures is the bytes it compares: one per label up
// to where the label count gave the candidate up, three per pixel up to
// where the exact count stopped.
TEST(LineStackThreadRule, TheSearchCountsTheBytesItCompares)
{
    const int w = 200;
    Bytes a((size_t)w * 3, 7), b = a;
    // A pixel whose label is that of a's pixels: only the exact count tells
    // the two apart.
    unsigned char la, lb;
    pixelLabels(a.data(), 1, &la);
    Bytes twin{7, 7, 7};
    for (int v = 1; v < (1 << 24); v++) {
        twin = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16)};
        pixelLabels(twin.data(), 1, &lb);
        if (lb == la) break;
    }
    ASSERT_EQ(lb, la);
    ASSERT_NE(twin, Bytes(3, 7));
    auto work = [&](const Bytes& x, int limit) {
        std::vector<unsigned char> lx((size_t)w), ly((size_t)w);
        pixelLabels(x.data(), w, lx.data());
        pixelLabels(a.data(), w, ly.data());
        int64_t n = 0;
        diffByLabels(x.data(), a.data(), lx.data(), ly.data(), w, limit, &n);
        return n;
    };
    // Other labels in the first pixels: the label count gives up after its
    // first 64 labels.
    Bytes early = a;
    for (int x = 0; x < 3; x++) early[(size_t)x * 3] = 99;
    EXPECT_EQ(work(early, 2), 64);
    // Other labels at the end: every label is compared.
    Bytes late = a;
    for (int x = w - 3; x < w; x++) late[(size_t)x * 3] = 99;
    EXPECT_EQ(work(late, 2), w);
    // Equal labels, one pixel apart: all labels, then all pixels exactly.
    Bytes hidden = a;
    std::copy(twin.begin(), twin.end(), hidden.begin() + 3 * (w - 1));
    EXPECT_EQ(work(hidden, 2), w + 3 * w);
}

// Thread count 0 keeps the search on the calling thread while its work is
// too little to pay for threads (a stack of one colour, rows repeating with a
// short period, rows that differ from the one before in one pixel), and
// hands the rest of a stack whose search is long over to threads at a slice
// boundary. The bytes are those of one thread either way.
TEST_F(LineStackLimits, AutomaticThreadsOnlyOnceTheSearchShowsThatTheyPay)
{
    const std::string in = dir + "/stack", out = dir + "/compr", one = dir + "/one";
    const bool cores = lineStackThreadsAvailable() > 1;
    // Rows of 512 pixels, each with its own last two pixels: every label is
    // compared against every candidate of a window of 2 x 1024 rows, a
    // million bytes a row once the windows are full, enough for 2 threads to
    // take over by row 2048 of 4608.
    auto lastPixelsNumbered = [](int width, int rows) {
        Bytes row((size_t)width * 3), b;
        for (size_t i = 0; i < row.size(); i++) row[i] = (unsigned char)(i * 7 + 3);
        for (int m = 0; m < rows; m++) {
            row[row.size() - 6] = (unsigned char)m;
            row[row.size() - 5] = (unsigned char)(m >> 8);
            row[row.size() - 3] = (unsigned char)(m * 37 + 1);
            row[row.size() - 2] = (unsigned char)((m >> 8) * 11 + 5);
            b.insert(b.end(), row.begin(), row.end());
        }
        return b;
    };
    auto oneColour = [](int width, int rows) { return Bytes((size_t)width * 3 * (size_t)rows, 0x5A); };
    auto repeating = [&](int width, int rows) {
        const Bytes some = lastPixelsNumbered(width, 8);
        Bytes b;
        for (int m = 0; m < rows; m++)
            b.insert(b.end(), some.begin() + (m % 8) * width * 3, some.begin() + (m % 8 + 1) * width * 3);
        return b;
    };
    struct Case {
        const char* what;
        Bytes stack;
        int width, height;
        bool threaded;
    } cases[] = {
        {"one colour", oneColour(1920, 3000), 1920, 1080, false},
        {"rows repeating every 8 rows", repeating(1920, 3000), 1920, 1080, false},
        {"rows one pixel from the one before", numberedWideRows(1920, 3000), 1920, 1080, false},
        {"a long search", lastPixelsNumbered(512, 4608), 512, 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(pkgTestWrite(in, c.stack));
        testing::internal::CaptureStdout();
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), one.c_str(), c.width, c.height, 0, 1, 0), LS_OK);
        const std::string oneTrace = testing::internal::GetCapturedStdout();
        const int64_t before = gLineStackTestHelpersStarted.load();
        testing::internal::CaptureStdout();
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), c.width, c.height, 0, 0, 0), LS_OK);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), oneTrace);
        EXPECT_EQ(gLineStackTestHelpersStarted.load() > before, c.threaded && cores);
        const int64_t handOver = gLineStackTestHandOverRow.load();
        if (c.threaded && cores) {
            EXPECT_GT(handOver, 0);
            EXPECT_EQ(handOver % 16, 0);
        } else {
            EXPECT_EQ(handOver, -1);
        }
        EXPECT_TRUE(pkgTestRead(out) == pkgTestRead(one));
    }
}

}  // namespace
