// Row pool: the stack and pointer table equal those of the plain scan (every
// frame rebuilt, every row compared with every pool row) on generated demos,
// the small cases of the format, and crops or recordings it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace {

// Checks the row pool, which stores each distinct row of the cropped frames once and describes a
// frame by the numbers of its rows. Demos are written to disk and loaded into globals such as
// gFrameData, gFrameCount and gCropSize; the tests alter these, run buildStackAndLinePointerFiles
// and read back the two temporary files. The result is compared with a slow reference scan or with
// bytes worked out by hand. The remaining tests cover refusal, the pool's size limit and
// cancelling, including what is left in the progress value.
typedef std::vector<unsigned char> Bytes;

struct PoolFiles {
    Bytes stack, lines;
};

// The file names are appended straight to the folder, which therefore has to end in a separator.
PoolFiles readPool(const WrittenDemo& d)
{
    return {pkgTestRead(d.folder + "tmpStackDat.tmp"), pkgTestRead(d.folder + "tmpLinesDat.tmp")};
}

// Works on whatever the globals describe at the moment, so a test can rearrange gFrameData and
// call it again for the same demo.
void expectSameAsPlainScan(const WrittenDemo& d)
{
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    PoolFiles got = readPool(d);
    PoolFiles want;
    pkgTestReferencePool(d.dmr, &want.stack, &want.lines);
    // Three bytes for each row of each frame: 40 frames with a crop 15 rows high give 40 * 15 * 3
    // = 1800 bytes.
    EXPECT_EQ(got.lines.size(), (size_t)gFrameCount * gCropSize[3] * 3);
    // Compared as a bool because a failing EXPECT_EQ would print the contents of the files, which
    // can be large; the sizes are enough to start from.
    EXPECT_TRUE(got.stack == want.stack) << "stack " << got.stack.size() << " vs " << want.stack.size();
    EXPECT_TRUE(got.lines == want.lines);
}

TEST(RowPool, SameFilesAsThePlainScan)
{
    std::string dir = demoTestDir("rowpool");
    struct Case {
        int frames, w, h, cropX, cropY, cropW, cropH;
        unsigned seed;
    } cases[] = {
        {30, 64, 48, -1, -1, -1, -1, 1},
        {25, 40, 30, 0, 0, 40, 30, 2},      // crop = the whole screen
        {40, 90, 20, 33, 2, 17, 15, 3},
        {12, 16, 16, 15, 15, 1, 1, 4},      // one pixel
        {60, 1200, 200, 0, 0, 1200, 200, 5},  // a pool larger than what is held before writing
    };
    // The seed also goes into the demo's name, so the cases share a directory without overwriting
    // each other.
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        DemoWriterOptions opt;
        opt.frames = c.frames;
        opt.width = c.w;
        opt.height = c.h;
        opt.seed = c.seed;
        opt.keepPictures = false;
        opt.cropX = c.cropX;
        opt.cropY = c.cropY;
        opt.cropW = c.cropW;
        opt.cropH = c.cropH;
        WrittenDemo d;
        ASSERT_TRUE(demoWrite(dir, "Pool" + std::to_string(c.seed), opt, &d));
        expectSameAsPlainScan(d);

        // Frames out of recording order, repeated, and sharing no full record
        // with their neighbour: the replay must start over where needed.
        std::reverse(gFrameData, gFrameData + gFrameCount / 2);
        gFrameData[gFrameCount - 1] = gFrameData[1];
        gFrameData[gFrameCount - 2] = gFrameData[gFrameCount - 4];
        expectSameAsPlainScan(d);
    }
}

// A recording of full records, one per picture; frame i shows record i.
void writeFullRecords(const WrittenDemo& d, int w, int h, const std::vector<Bytes>& pictures)
{
    FILE* f = fopen(d.dmr.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    gFrameCount = (int)pictures.size();
    for (size_t i = 0; i < pictures.size(); i++) {
        CaptureRecord r = {0, 0, 0, w, h, 0, 0, w, h, (int64_t)i * 100, 0};
        int64_t at = ftello(f);
        // Both offsets name the same record: a full record is its own base, so no frame depends on
        // another. The offset must be taken before the record is written.
        gFrameData[i] = FrameRecord{0, (int64_t)i, at, at, 0, DEMO_NONE, DEMO_NONE};
        ASSERT_EQ(recWriteRecord(f, &r, pictures[i].data()), REC_OK);
    }
    fclose(f);
    // The crop is set to the whole picture, or the crop of the demo written before would still
    // apply to the new recording.
    gCropSize[0] = gCropSize[1] = 0;
    gCropSize[2] = w;
    gCropSize[3] = h;
}

// A picture whose rows are the given colours.
Bytes rowsOf(int w, std::vector<int> colours)
{
    Bytes p;
    for (int c : colours)
        for (int x = 0; x < w; x++) {
            p.push_back((unsigned char)c);
            p.push_back((unsigned char)(c >> 8));
            // Pixel 2 differs from its neighbours, so a row is not one repeated pixel. Colour 10
            // gives 10,0,0 four times in a row of five and 10,0,30 in the middle.
            p.push_back((unsigned char)(x == 2 ? c * 3 : 0));
        }
    return p;
}

// Packs row numbers as the pointer file holds them, three bytes with the highest first: 258
// becomes 0, 1, 2.
Bytes be24(std::vector<int> v)
{
    Bytes b;
    for (int x : v) b.insert(b.end(), {(unsigned char)(x >> 16), (unsigned char)(x >> 8), (unsigned char)x});
    return b;
}

TEST(RowPool, RowsStoredOnceInFirstUseOrder)
{
    std::string dir = demoTestDir("rowpool_small");
    WrittenDemo d;
    ASSERT_TRUE(demoWriteSmall(dir, "Small", 2, 8, 4, &d));
    const int A = 10, B = 20, C = 30, D = 40;
    writeFullRecords(d, 5, 4,
                     {rowsOf(5, {A, B, A, C}), rowsOf(5, {A, B, A, C}), rowsOf(5, {C, A, D, B}),
                      rowsOf(5, {A, A, A, A})});
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    PoolFiles got = readPool(d);
    Bytes stack = rowsOf(5, {A, B, C, D});
    EXPECT_EQ(got.stack, stack);
    // A, B, C and D get the numbers 0 to 3 in the order they first appear. The third frame, C A D
    // B, therefore reads 2, 0, 3, 1, and only D is new in it. Sixteen rows shrink to four stored
    // ones.
    EXPECT_EQ(got.lines, be24({0, 1, 0, 2, 0, 1, 0, 2, 2, 0, 3, 1, 0, 0, 0, 0}));
}

TEST(RowPool, RefusesCropsBeyondTheLimitsWithoutWriting)
{
    std::string dir = demoTestDir("rowpool_limits");
    WrittenDemo d;
    ASSERT_TRUE(demoWriteSmall(dir, "Lim", 3, 16, 12, &d));
    struct Case {
        int w, h;
        const char* inAlert;
    } cases[] = {{4000, 10, "4000 x 10"}, {10, 3000, "10 x 3000"}, {0, 5, "0 x 5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inAlert);
        // A fresh log for each case, since exactly one alert is expected afterwards.
        pkgTestUseAlertLog(dir);
        gCropSize[2] = c.w;
        gCropSize[3] = c.h;
        EXPECT_EQ(buildStackAndLinePointerFiles(), POOL_ERR_CROP);
        // The progress value carries the error code too, so code that watches only the progress
        // learns of the failure.
        EXPECT_EQ(gProgressDecaPercent.load(), POOL_ERR_CROP);
        EXPECT_FALSE(pkgTestExists(d.folder + "tmpStackDat.tmp"));
        std::vector<std::string> alerts = pkgTestAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find(c.inAlert), std::string::npos) << alerts[0];
        EXPECT_NE(alerts[0].find("3999 x 2999"), std::string::npos) << alerts[0];
    }
}

TEST(RowPool, PoolLimitFitsRowNumbersAndTheStackSize)
{
    // The largest pool whose row numbers fit three bytes and whose stack
    // stays below the 2 GiB the header's 32-bit words describe.
    for (int w = 1; w <= POOL_MAX_WIDTH; w++) {
        const int64_t n = poolRowLimit(w), rowBytes = (int64_t)w * 3;
        ASSERT_LE(n, (int64_t)1 << 24) << w;
        ASSERT_LE(n * rowBytes, (int64_t)0x7FFFFFFF) << w;
        // The limit must also be the largest possible. Up to a width of 42 the three-byte row
        // numbers decide, 16777216 rows; at 43 a row takes 129 bytes and the stack size decides,
        // 16647160 rows.
        ASSERT_TRUE(n == (int64_t)1 << 24 || (n + 1) * rowBytes > (int64_t)0x7FFFFFFF) << w;
    }
}

TEST(RowPool, FrameThatCannotBeRebuiltIsNamed)
{
    std::string dir = demoTestDir("rowpool_bad");
    WrittenDemo d;
    ASSERT_TRUE(demoWriteSmall(dir, "Bad", 6, 16, 12, &d));
    pkgTestUseAlertLog(dir);
    // The number differs from the index 4, which shows that the alert names the frame by its
    // stored number.
    gFrameData[4].frameNumber = 77;
    gFrameData[4].recordOffset = (int64_t)d.rec.bytes.size() + 5;    // beyond the recording
    EXPECT_EQ(buildStackAndLinePointerFiles(), POOL_ERR_FRAME);
    EXPECT_FALSE(pkgTestExists(d.folder + "tmpLinesDat.tmp"));
    std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Frame #77"), std::string::npos) << alerts[0];

    // A base that is not a full record.
    ASSERT_TRUE(demoWriteSmall(dir, "Bad", 6, 16, 12, &d));
    // One byte into record 1 no record begins, while the frame's own record stays valid, so the
    // failure can only come from the base.
    gFrameData[2].baseOffset = d.rec.offsets[1] + 1;
    gFrameData[2].recordOffset = d.rec.offsets[2];
    EXPECT_EQ(buildStackAndLinePointerFiles(), POOL_ERR_FRAME);
}

TEST(RowPool, CancelStopsAfterTheFrameInHand)
{
    std::string dir = demoTestDir("rowpool_cancel");
    WrittenDemo d;
    ASSERT_TRUE(demoWriteSmall(dir, "Cancel", 8, 16, 12, &d));
    // Set before the start, so the request is already waiting when the first frame is done.
    gBackgroundThreadKillFlag = 1;
    EXPECT_EQ(buildStackAndLinePointerFiles(), POOL_CANCELLED);
    EXPECT_EQ(gBackgroundThreadKillFlag.load(), 0);
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    // One frame's worth of pointers: the frame in hand is finished and written, and no second one
    // is begun. The flag is cleared as well, so a later build is not cancelled by the old request.
    EXPECT_EQ(readPool(d).lines.size(), (size_t)gCropSize[3] * 3);
}

}  // namespace
