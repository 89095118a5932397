// The line stack coder's limits: no more rows than a 3-byte reference can
// number, refused by every coding entry point and by the reader; and the
// automatic thread count, which keeps a search too short to pay for threads
// on the calling thread.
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

// Threads 0 takes threads only once rows x search window x width reaches
// 2^27 pixels, the least the search must be able to compare to pay for
// them; below that the calling thread codes alone. Each factor moves the
// stack across the line by one. The bytes are those of one thread either way.
TEST_F(LineStackLimits, AutomaticThreadsOnlyWhereTheSearchCanPayForThem)
{
    const std::string in = dir + "/stack", out = dir + "/compr", one = dir + "/one";
    const bool cores = lineStackThreadsAvailable() > 1;
    struct Case {
        int width, height, rows, previousRowOnly;
        bool threaded;
    } cases[] = {
        {32, 1024, 2048, 0, true},    // 2048 x 2048 x 32 = 2^27
        {32, 1024, 2047, 0, false},
        {32, 1023, 2048, 0, false},   // a window of 2046 rows
        {31, 1024, 2048, 0, false},
        {32, 2000, 2047, 0, false},   // the window reaches no further back than the stack
        {32, 1024, 2048, 1, false},   // the previous-row mode has no search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " height " + std::to_string(c.height) + " rows " +
                     std::to_string(c.rows) + " previousRowOnly " + std::to_string(c.previousRowOnly));
        ASSERT_TRUE(pkgTestWrite(in, numberedWideRows(c.width, c.rows)));
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), one.c_str(), c.width, c.height, c.previousRowOnly, 1, 0),
                  LS_OK);
        const int64_t before = gLineStackTestHelpersStarted.load();
        ASSERT_EQ(lineStackCompressFileThreads(in.c_str(), out.c_str(), c.width, c.height, c.previousRowOnly, 0, 0),
                  LS_OK);
        EXPECT_EQ(gLineStackTestHelpersStarted.load() > before, c.threaded && cores);
        EXPECT_TRUE(pkgTestRead(out) == pkgTestRead(one));
    }
}

}  // namespace
