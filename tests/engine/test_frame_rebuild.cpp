// Frame rebuild against the generator's expected pictures, and every result
// code of both variants, damaged recordings included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/recgen.h"

namespace {

// Every rebuild into a window buffer goes through this one slot, so a helper that creates it must
// also destroy it before the next one starts.
const int kBuf = 7;

// The buffer variant takes its area from the global gCropSize, while the memory variant is handed
// a PalRect. The crop has to be set before a rebuild into a buffer, and its size must agree with
// that of the buffer.
void setCrop(int x, int y, int w, int h)
{
    gCropSize[0] = x;
    gCropSize[1] = y;
    gCropSize[2] = w;
    gCropSize[3] = h;
}

// Copies r out of a picture W pixels wide with three bytes per pixel and joins the rows without
// padding. For W = 37 and r = {3, 2, 30, 19} the first row runs from byte (2 * 37 + 3) * 3 = 231
// up to 321, which is 90 bytes. r must lie inside the picture, as nothing here checks it.
std::vector<unsigned char> cut(const std::vector<unsigned char>& pic, int W, PalRect r)
{
    std::vector<unsigned char> out;
    for (int y = r.y; y < r.y + r.h; y++)
        out.insert(out.end(), pic.begin() + ((size_t)y * W + r.x) * 3, pic.begin() + ((size_t)y * W + r.x + r.w) * 3);
    return out;
}

// Every record of g, rebuilt by both variants from the first record and from
// the last full record before it, against the expected picture.
void checkEveryRecord(const GenRecording& g, const std::string& path, PalRect crop)
{
    setCrop(crop.x, crop.y, crop.w, crop.h);
    pal_InitWinBuf(kBuf, crop.w, crop.h);
    // The memset in the loop writes through this pointer, so a buffer that could not be made has
    // to stop the check here.
    ASSERT_NE(gpal_ImageBuffBits[kBuf], nullptr);
    std::vector<unsigned char> mem((size_t)crop.w * crop.h * 3);
    for (size_t n = 0; n < g.offsets.size(); n++) {
        SCOPED_TRACE("record " + std::to_string(n));
        std::vector<unsigned char> want = recgenPicture(g, (int)n);
        // Both starts must give the same picture and the same result. While no later full record
        // has come by, lastFull[n] is the first record and the two rounds are equal.
        for (int64_t start : {(int64_t)0, g.lastFull[n]}) {
            // The buffer has four bytes per pixel, against three in mem. Filling it each time
            // keeps the picture of the previous round from passing as the new one.
            memset(gpal_ImageBuffBits[kBuf], 0xEE, (size_t)crop.w * crop.h * 4);
            // The result of a successful rebuild is the offset of the last full record at or
            // before the end, not the start that was passed in.
            ASSERT_EQ(demoRecFrameCroppedToPALbuff(path.c_str(), start, g.offsets[n], kBuf), g.lastFull[n]);
            ASSERT_TRUE(recgenBufferMatches(want, g.width, kBuf, crop.x, crop.y, crop.w, crop.h));
            // Three bytes per pixel with blueFirst 1 is the layout of the expected pictures, so
            // the output can be compared with cut() byte for byte.
            ASSERT_EQ(demoRecframeCroppedToMembuff(path.c_str(), start, g.offsets[n], &crop, mem.data(), 3, 1),
                      g.lastFull[n]);
            ASSERT_TRUE(mem == cut(want, g.width, crop));
        }
    }
    // Frees the slot, because the next call makes it again with another crop size.
    pal_DestroyWinBuff(kBuf);
}

TEST(FrameRebuild, SmallRecordingEveryRecordBothVariants)
{
    // A row of 37 pixels takes 111 bytes, which is not a multiple of four, so any row padding
    // slipping into the output would shift the rows below it.
    GenRecording g = recgenRandom(37, 23, 80, 11);
    std::string path = demoTestDir("rbsmall") + "/a.DMR";
    ASSERT_TRUE(recgenWriteFile(g, path));
    // This area leaves a margin on all four sides: 3 columns left, 4 right, 2 rows above and 2
    // below. The second call then takes the whole screen.
    checkEveryRecord(g, path, PalRect{3, 2, 30, 19});
    checkEveryRecord(g, path, PalRect{0, 0, 37, 23});
}

TEST(FrameRebuild, FullHdRecordingEveryRecordBothVariants)
{
    std::vector<RecGenStep> steps;
    // Leaves kind at its default, which stands for a change. Clicks and full records are built by
    // hand below, since they set kind themselves.
    auto change = [&](int x, int y, int w, int h, uint32_t seed) {
        RecGenStep s;
        s.x = x, s.y = y, s.w = w, s.h = h, s.seed = seed;
        steps.push_back(s);
    };
    change(100, 200, 300, 40, 5);
    change(0, 0, 1920, 540, 6);      // whole rows in one piece
    change(1900, 1000, 20, 80, 7);   // bottom-right corner
    RecGenStep click;
    click.kind = RECGEN_CLICK;
    steps.push_back(click);
    change(960, 0, 960, 1080, 8);    // the right half
    change(5, 5, 1, 1, 9);
    // From this step on lastFull is no longer the first record, so the two starts in
    // checkEveryRecord really take different ways to the same picture.
    RecGenStep full;
    full.kind = RECGEN_FULL;
    full.seed = 10;
    steps.push_back(full);
    change(700, 500, 400, 300, 11);
    GenRecording g = recgenBuild(1920, 1080, steps, false);
    std::string path = demoTestDir("rbhd") + "/a.DMR";
    ASSERT_TRUE(recgenWriteFile(g, path));
    // The crop covers columns 240 to 1679 and rows 135 to 944. The first change is therefore cut
    // at its left side, while the corner change and the single pixel at (5, 5) fall wholly outside
    // and must leave no trace.
    checkEveryRecord(g, path, PalRect{240, 135, 1440, 810});
}

TEST(FrameRebuild, PixelOrderAndAlphaOfTheMemoryVariant)
{
    GenRecording g = recgenRandom(8, 6, 3, 4);
    std::string path = demoTestDir("rborder") + "/a.DMR";
    ASSERT_TRUE(recgenWriteFile(g, path));
    PalRect r = {2, 1, 3, 2};
    const std::vector<unsigned char>& pic = g.pictures[2];
    // Only the value 1 keeps the byte order of the expected picture. Both 0 and 7 must swap the
    // first and third byte, so the flag is not a plain zero or nonzero test.
    for (int blueFirst : {1, 0, 7}) {
        for (int bpp : {3, 4}) {
            SCOPED_TRACE("blueFirst " + std::to_string(blueFirst) + " bpp " + std::to_string(bpp));
            // Starts at zero so that an alpha byte of 255 can only come from the rebuild.
            std::vector<unsigned char> out(r.w * r.h * bpp, 0);
            ASSERT_GE(demoRecframeCroppedToMembuff(path.c_str(), 0, g.offsets[2], &r, out.data(), bpp, blueFirst), 0);
            for (int k = 0; k < r.h; k++)
                for (int l = 0; l < r.w; l++) {
                    // The picture is 8 pixels wide and the output just r.w. For k = 1 and l = 2
                    // the source is byte (2 * 8 + 4) * 3 = 60, and with four bytes per pixel the
                    // output is byte (3 + 2) * 4 = 20.
                    const unsigned char* p = &pic[((r.y + k) * 8 + r.x + l) * 3];
                    const unsigned char* o = &out[(k * r.w + l) * bpp];
                    EXPECT_EQ(o[0], blueFirst == 1 ? p[0] : p[2]);
                    EXPECT_EQ(o[1], p[1]);
                    EXPECT_EQ(o[2], blueFirst == 1 ? p[2] : p[0]);
                    if (bpp == 4) {
                        EXPECT_EQ(o[3], 255);
                    }
                }
        }
    }
    // Without an output only the result is computed, and it is the same.
    EXPECT_EQ(demoRecframeCroppedToMembuff(path.c_str(), 0, g.offsets[2], &r, nullptr, 3, 1),
              g.lastFull[2]);
}

// Runs fn once with the covering rebuild and once replaying every record,
// and restores the default.
template <typename Fn>
void onBothPaths(Fn fn)
{
    // The flag is a global that the rebuild reads, so the replay goes first and the covering run
    // second: the flag then ends at false without a separate reset. An ASSERT inside fn returns
    // from fn alone and cannot skip that.
    gRebuildReplayEveryRecord = true;
    fn(true);
    gRebuildReplayEveryRecord = false;
    fn(false);
}

// What one rebuild gives: its result and the bytes it left in the destination.
struct Outcome {
    int64_t result;
    // Starts out filled with 0x5A, so bytes the rebuild did not write are still recognisable and
    // take part in the comparison.
    std::vector<unsigned char> bytes;
    bool operator==(const Outcome& o) const { return result == o.result && bytes == o.bytes; }
};

// Sizes the destination to exactly r.w * r.h * bpp bytes. A refused rebuild is no special case: it
// gives a negative result plus whatever bytes were left, and both are compared.
Outcome intoMemory(const std::string& path, int64_t start, int64_t end, PalRect r, int bpp, int blueFirst)
{
    Outcome o;
    o.bytes.assign((size_t)r.w * r.h * bpp, 0x5A);
    o.result = demoRecframeCroppedToMembuff(path.c_str(), start, end, &r, o.bytes.data(), bpp, blueFirst);
    return o;
}

// Makes and destroys slot kBuf by itself, so the caller must not hold that slot. It also leaves
// gCropSize set to r.
Outcome intoBuffer(const std::string& path, int64_t start, int64_t end, PalRect r)
{
    setCrop(r.x, r.y, r.w, r.h);
    pal_InitWinBuf(kBuf, r.w, r.h);
    Outcome o;
    memset(gpal_ImageBuffBits[kBuf], 0x5A, (size_t)r.w * r.h * 4);
    o.result = demoRecFrameCroppedToPALbuff(path.c_str(), start, end, kBuf);
    // The pixels belong to the slot, so they are copied out before it is destroyed.
    o.bytes.assign(gpal_ImageBuffBits[kBuf], gpal_ImageBuffBits[kBuf] + (size_t)r.w * r.h * 4);
    pal_DestroyWinBuff(kBuf);
    return o;
}

// Every record, from the first record and from its last full record, cut to
// each area in every byte layout: the covering rebuild gives what the replay
// of every record gives.
void compareEveryRecord(const GenRecording& g, const std::string& path, const std::vector<PalRect>& areas)
{
    for (size_t n = 0; n < g.offsets.size(); n++) {
        for (int64_t start : {(int64_t)0, g.lastFull[n]}) {
            for (const PalRect& a : areas) {
                SCOPED_TRACE("record " + std::to_string(n) + " start " + std::to_string(start) + " area " +
                             std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.w) + "x" +
                             std::to_string(a.h));
                // The bool serves as the index: buf[0] holds the covering rebuild and buf[1] the
                // replay of every record.
                Outcome buf[2];
                onBothPaths([&](bool every) { buf[every] = intoBuffer(path, start, g.offsets[n], a); });
                // Two paths that agree could still both be wrong, so one of them is also held
                // against the generator's own answer.
                ASSERT_EQ(buf[0].result, g.lastFull[n]);
                ASSERT_TRUE(buf[0] == buf[1]);
                // Two pixel sizes times two byte orders, each on both paths, make eight rebuilds
                // into memory for each area, besides the two into the buffer.
                for (int bpp : {3, 4})
                    for (int blueFirst : {1, 0}) {
                        Outcome mem[2];
                        onBothPaths([&](bool every) {
                            mem[every] = intoMemory(path, start, g.offsets[n], a, bpp, blueFirst);
                        });
                        ASSERT_TRUE(mem[0] == mem[1]) << "bpp " << bpp << " blueFirst " << blueFirst;
                    }
            }
        }
    }
}

TEST(FrameRebuild, CoveredRowsGiveTheSamePicturesAsReplayingEveryRecord)
{
    // Random mixes of changes, clicks and full records.
    for (uint32_t seed : {3u, 29u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GenRecording g = recgenRandom(41, 27, 40, seed, false);
        std::string path = demoTestDir("rbcover") + "/r" + std::to_string(seed) + ".DMR";
        ASSERT_TRUE(recgenWriteFile(g, path));
        // After the whole screen and an inner part come the last row and the last column alone,
        // where an error of one in a row or column bound would show.
        compareEveryRecord(g, path, {{0, 0, 41, 27}, {5, 3, 30, 20}, {0, 26, 41, 1}, {40, 0, 1, 27}});
    }
    // Each layout the capture writes: edge rectangles, whole rows, the whole
    // screen as a change, clicks and full records, overlapping changes that
    // leave ragged holes, and a rectangle covered again by its own repeat.
    const int W = 48, H = 30;
    std::vector<RecGenStep> steps;
    auto change = [&](int x, int y, int w, int h, uint32_t seed) {
        RecGenStep s;
        s.x = x, s.y = y, s.w = w, s.h = h, s.seed = seed;
        steps.push_back(s);
    };
    change(0, 0, 5, 5, 2);          // top-left corner
    change(W - 5, H - 5, 5, 5, 3);  // bottom-right corner
    change(0, 10, W, 6, 4);         // whole rows
    // Spans columns 10 to 29 and rows 2 to 26, so it cuts through the band of whole rows 10 to 15
    // and leaves that band visible on both sides.
    change(10, 2, 20, 25, 5);
    change(12, 4, 3, 3, 6);         // inside the last one
    change(12, 4, 3, 3, 7);         // the same rectangle again
    change(0, 0, W, 1, 8);          // top row
    change(W - 1, 0, 1, H, 9);      // right column
    RecGenStep click;
    click.kind = RECGEN_CLICK;
    steps.push_back(click);
    // The halves meet between columns 24 and 25: this one is 23 pixels wide and the next one 25.
    change(25, 0, W - 25, H, 10);   // right half
    change(0, 0, 25, H, 11);        // left half: together they cover the screen
    // Hides everything before it just as a full record would, yet it is written as a change.
    change(0, 0, W, H, 12);         // the whole screen as a change record
    change(3, 20, 40, 9, 13);
    RecGenStep full;
    full.kind = RECGEN_FULL;
    full.seed = 14;
    steps.push_back(full);
    change(1, 1, 1, 1, 15);
    GenRecording g = recgenBuild(W, H, steps, false);
    std::string path = demoTestDir("rbcover") + "/layouts.DMR";
    ASSERT_TRUE(recgenWriteFile(g, path));
    // The last area is columns 24 and 25, one on each side of the seam between the halves. The 20
    // by 12 area reaches into several of the overlapping changes, and the two single pixels are
    // opposite corners.
    compareEveryRecord(g, path, {{0, 0, W, H}, {11, 3, 20, 12}, {0, 0, 1, 1}, {W - 1, H - 1, 1, 1}, {24, 0, 2, H}});
}

TEST(FrameRebuild, CoveredRowsRefuseDamageLikeTheReplay)
{
    // Damage in any record of the range, including records the newer ones
    // hide completely, is refused with the same code and an untouched output.
    std::vector<RecGenStep> steps;
    // The steps alternate between x = 0 and x = 4 on a screen 8 pixels wide. The last two together
    // fill it, so the four steps before them can no longer be seen in the final picture.
    for (int i = 0; i < 6; i++) {
        RecGenStep s;
        s.x = i % 2 * 4, s.y = 0, s.w = 4, s.h = 5, s.seed = 20 + i;   // halves of the screen
        steps.push_back(s);
    }
    GenRecording g = recgenBuild(8, 5, steps, true);
    std::string dir = demoTestDir("rbcoverbad"), bad = dir + "/bad.DMR";
    // part runs over columns 2 to 6 and so crosses the seam at column 4, needing pixels from both
    // halves.
    PalRect whole = {0, 0, 8, 5}, part = {2, 1, 5, 3};
    // Writes the bytes over the same file each time and asks only that the two paths agree, since
    // many kinds of damage have no single expected code. Its ASSERTs leave the lambda, not the
    // test.
    auto compare = [&](const std::vector<unsigned char>& bytes, int64_t end) {
        ASSERT_TRUE(recgenWriteBytes(bytes, bad));
        for (PalRect a : {whole, part}) {
            Outcome buf[2], mem[2], none[2];
            onBothPaths([&](bool every) {
                buf[every] = intoBuffer(bad, 0, end, a);
                mem[every] = intoMemory(bad, 0, end, a, 4, 0);
                // With no output there are no bytes to compare, so just the result is kept and
                // checked below.
                none[every].result = demoRecframeCroppedToMembuff(bad.c_str(), 0, end, &a, nullptr, 3, 1);
            });
            ASSERT_TRUE(buf[0] == buf[1]) << buf[0].result << " " << buf[1].result;
            ASSERT_TRUE(mem[0] == mem[1]) << mem[0].result << " " << mem[1].result;
            ASSERT_EQ(none[0].result, none[1].result);
        }
    };
    // Taken from the intact recording. In a file cut at or before this offset it lies at or past
    // the end of the file.
    const int64_t end = g.offsets.back();
    for (size_t len = 0; len < g.bytes.size(); len++) {
        SCOPED_TRACE("cut at " + std::to_string(len));
        compare(std::vector<unsigned char>(g.bytes.begin(), g.bytes.begin() + len), end);
    }
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same flips on each run,
    // so a failure can be repeated from its number i.
    uint32_t state = 777;
    for (int i = 0; i < 600; i++) {
        SCOPED_TRACE("flips " + std::to_string(i));
        std::vector<unsigned char> b = g.bytes;
        // One, two or three flips in turn. Bits 4 to 6 of state choose the bit and the bits from 8
        // up choose the byte. Two flips can hit the same bit and undo each other, which the
        // comparison tolerates.
        for (int k = 0; k < 1 + i % 3; k++) {
            state = state * 1103515245u + 12345u;
            b[(state >> 8) % b.size()] ^= (unsigned char)(1u << ((state >> 4) % 8));
        }
        compare(b, end);
    }
}

// A recording with a change record at its second position, for the codes.
struct CodeFixture : ::testing::Test {
    GenRecording g;
    std::string dir, path;
    void SetUp() override
    {
        RecGenStep s;
        s.x = 1, s.y = 1, s.w = 2, s.h = 2, s.seed = 3;
        // Gives three records: an opening full record and two equal changes. pictures[0] and
        // pictures[2] are the ones the buffer test compares with.
        g = recgenBuild(6, 4, {s, s});
        dir = demoTestDir("rbcodes");
        path = dir + "/a.DMR";
        ASSERT_TRUE(recgenWriteFile(g, path));
        setCrop(0, 0, 6, 4);
        // Has the same 6 by 4 size as the crop, as the buffer variant refuses any mismatch with -1
        // before a test could reach another code.
        pal_InitWinBuf(kBuf, 6, 4);
    }
    void TearDown() override { pal_DestroyWinBuff(kBuf); }
};

TEST_F(CodeFixture, EveryCodeOfTheBufferVariantLeavesTheBufferAlone)
{
    const int64_t size = (int64_t)g.bytes.size();
    const int64_t change = g.offsets[1];
    std::string missing = dir + "/none.DMR";
    // The end need not be the first byte of a record. size - 1 lies among the pixels of the last
    // record, and that record is still applied, whereas size itself is already refused.
    struct { const char* what; const char* file; int64_t start, end; int cropW; int64_t want; } cases[] = {
        {"buffer narrower than the crop", path.c_str(), 0, 0, 7, -1},
        {"negative start", path.c_str(), -1, 0, 6, -2},
        {"negative end", path.c_str(), 0, -1, 6, -2},
        {"end below start", path.c_str(), change, 0, 6, -3},
        {"no file", missing.c_str(), 0, 0, 6, -4},
        {"end at the file's size", path.c_str(), 0, size, 6, -5},
        {"start on a change record", path.c_str(), change, change, 6, -6},
        {"start = end on the full record", path.c_str(), 0, 0, 6, 0},
        {"end one byte before the end", path.c_str(), 0, size - 1, 6, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Changes the crop alone and leaves the buffer 6 pixels wide, which is how the first case
        // gets its mismatch.
        gCropSize[2] = c.cropW;
        memset(gpal_ImageBuffBits[kBuf], 0xAB, 6 * 4 * 4);
        EXPECT_EQ(demoRecFrameCroppedToPALbuff(c.file, c.start, c.end, kBuf), c.want);
        if (c.want < 0) {
            for (int i = 0; i < 6 * 4 * 4; i++) ASSERT_EQ(gpal_ImageBuffBits[kBuf][i], 0xAB);
        } else {
            // Of the cases that succeed, end 0 stops at the full record, picture 0, and the other
            // one reaches the last record, picture 2.
            int n = c.end == 0 ? 0 : 2;
            EXPECT_TRUE(recgenBufferMatches(g.pictures[n], 6, kBuf, 0, 0, 6, 4));
        }
    }
    // A crop that does not fit the buffer also gives -1, so the width must be right here for the
    // two calls below to depend on the slot number alone.
    gCropSize[2] = 6;
    EXPECT_EQ(demoRecFrameCroppedToPALbuff(path.c_str(), 0, 0, PAL_BUFFERS), -1);
    EXPECT_EQ(demoRecFrameCroppedToPALbuff(path.c_str(), 0, 0, 8), -1);  // absent buffer
}

// There is no slot to check in this variant, so its codes sit one higher than those of the buffer
// variant: a negative offset is -1 instead of -2, a missing file -3 instead of -4, and so on.
TEST_F(CodeFixture, EveryCodeOfTheMemoryVariant)
{
    const int64_t size = (int64_t)g.bytes.size();
    const int64_t change = g.offsets[1];
    std::string missing = dir + "/none.DMR";
    // outside has the right size but starts one column in, so it would end at 1 + 6 = 7 on a
    // screen 6 wide.
    PalRect whole = {0, 0, 6, 4}, outside = {1, 0, 6, 4};
    struct { const char* what; const char* file; int64_t start, end; PalRect* rect; int64_t want; } cases[] = {
        {"negative end", path.c_str(), 0, -1, &whole, -1},
        {"negative start", path.c_str(), -1, 0, &whole, -1},
        {"end below start", path.c_str(), change, 0, &whole, -2},
        {"no file", missing.c_str(), 0, 0, &whole, -3},
        {"end at the file's size", path.c_str(), 0, size, &whole, -4},
        {"start on a change record", path.c_str(), change, change, &whole, -5},
        {"rect outside the screen", path.c_str(), 0, 0, &outside, REBUILD_ERR_AREA},
        {"rect absent", path.c_str(), 0, 0, nullptr, REBUILD_ERR_AREA},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> out(6 * 4 * 4, 0xAB);
        EXPECT_EQ(demoRecframeCroppedToMembuff(c.file, c.start, c.end, c.rect, out.data(), 4, 1), c.want);
        EXPECT_EQ(out, std::vector<unsigned char>(6 * 4 * 4, 0xAB));
    }
    std::vector<unsigned char> out(6 * 4 * 4, 0xAB);
    // A pixel size other than 3 or 4, here 2, shares the code of a bad area.
    EXPECT_EQ(demoRecframeCroppedToMembuff(path.c_str(), 0, 0, &whole, out.data(), 2, 1), REBUILD_ERR_AREA);
}

TEST_F(CodeFixture, CropOutsideTheScreenIsRefused)
{
    // The slot is made anew with the size of the new crop, so the size check passes and the crop's
    // position, 2 + 6 = 8 on a screen 6 wide, decides the result.
    pal_DestroyWinBuff(kBuf);
    setCrop(2, 0, 6, 4);
    pal_InitWinBuf(kBuf, 6, 4);
    EXPECT_EQ(demoRecFrameCroppedToPALbuff(path.c_str(), 0, 0, kBuf), REBUILD_ERR_AREA);
}

TEST_F(CodeFixture, DamagedRecordsGiveNewCodesAndTouchNothing)
{
    // As the cases below use them, the fourth and fifth numbers are the screen size, the next two
    // the position and the two after that the size of the rectangle.
    const std::string head = "0,0,0,6,4,0,0,6,4,0,0\r\n";
    // The header takes 23 bytes and the pixels 6 * 4 * 3 = 72, so the second record begins at
    // offset 95, the end most cases ask for.
    const std::string full = head + std::string(72, 'p');
    // 99999999999 squared does not fit in 64 bits, and -2 times -2 is a harmless looking 4, so
    // sides must be checked before they are multiplied. A header of 400 bytes without a line end
    // counts as damage, while one cut off after a few bytes counts as truncation.
    struct { const char* what; std::string bytes; int64_t end; int64_t want; } cases[] = {
        {"rectangle past the right edge", full + "0,0,0,6,4,5,0,2,1,0,0\r\nPPPPPP", 95, REBUILD_ERR_RECORD},
        {"negative x", full + "0,0,0,6,4,-1,0,1,1,0,0\r\nPPP", 95, REBUILD_ERR_RECORD},
        {"overflowing size", full + "0,0,0,6,4,0,0,99999999999,99999999999,0,0\r\nPP", 95, REBUILD_ERR_RECORD},
        {"screen size changes", full + "0,0,0,7,4,0,0,1,1,0,0\r\nPPP", 95, REBUILD_ERR_RECORD},
        {"header without its line end", full + std::string(400, '1'), 95, REBUILD_ERR_RECORD},
        {"file ends inside the pixels", full + "0,0,0,6,4,0,0,2,2,0,0\r\nPPPPPPPPPPP", 95, REBUILD_ERR_TRUNCATED},
        {"file ends inside the start record", head + std::string(71, 'p'), 10, REBUILD_ERR_TRUNCATED},
        {"file ends inside a header", full + "0,0,0,6,4,0,0", 95, REBUILD_ERR_TRUNCATED},
        {"overflowing start screen", "0,0,0,9999999999,9999999999,0,0,9999999999,9999999999,0,0\r\nPPPP", 3, REBUILD_ERR_RECORD},
        {"negative start screen", "0,0,0,-2,-2,0,0,-2,-2,0,0\r\nPPPP", 3, REBUILD_ERR_RECORD},
    };
    std::string bad = dir + "/bad.DMR";
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(recgenWriteBytes(std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()), bad));
        memset(gpal_ImageBuffBits[kBuf], 0xAB, 6 * 4 * 4);
        EXPECT_EQ(demoRecFrameCroppedToPALbuff(bad.c_str(), 0, c.end, kBuf), c.want);
        for (int i = 0; i < 6 * 4 * 4; i++) ASSERT_EQ(gpal_ImageBuffBits[kBuf][i], 0xAB);
        std::vector<unsigned char> out(6 * 4 * 3, 0xAB);
        PalRect whole = {0, 0, 6, 4};
        EXPECT_EQ(demoRecframeCroppedToMembuff(bad.c_str(), 0, c.end, &whole, out.data(), 3, 1), c.want);
        EXPECT_EQ(out, std::vector<unsigned char>(6 * 4 * 3, 0xAB));
        // Without an output the pixels are not wanted, yet the records must be checked just as
        // strictly.
        EXPECT_EQ(demoRecframeCroppedToMembuff(bad.c_str(), 0, c.end, &whole, nullptr, 3, 1), c.want);
    }
}

TEST_F(CodeFixture, EveryTruncationAndSeededFlipsNeverCrash)
{
    std::string bad = dir + "/cut.DMR";
    PalRect whole = {0, 0, 6, 4};
    std::vector<unsigned char> out(6 * 4 * 3);
    for (size_t len = 0; len < g.bytes.size(); len++) {
        std::vector<unsigned char> part(g.bytes.begin(), g.bytes.begin() + len);
        ASSERT_TRUE(recgenWriteBytes(part, bad));
        int64_t end = g.offsets.back();
        int64_t r = demoRecframeCroppedToMembuff(bad.c_str(), 0, end, &whole, out.data(), 3, 1);
        // Up to this length the end offset lies at or past the end of the cut file and is refused
        // at once. One byte more and the last record has begun but is incomplete.
        if (len <= (size_t)end) {
            EXPECT_LT(r, 0) << len;
        } else {
            // Only the last record's pixels are missing: the rebuild must notice.
            EXPECT_EQ(r, REBUILD_ERR_TRUNCATED) << len;
        }
        // A cut exactly where a record begins leaves a file of whole records, which is a valid
        // shorter recording. The empty file counts as one too.
        bool boundary = len == 0 || std::find(g.offsets.begin(), g.offsets.end(), (int64_t)len) != g.offsets.end();
        int64_t records = recIndexFile(bad.c_str(), nullptr, 0);
        if (boundary) {
            EXPECT_GE(records, 0) << len;
        } else {
            EXPECT_LT(records, 0) << len;
        }
    }
    uint32_t state = 12345;
    for (int i = 0; i < 3000; i++) {
        std::vector<unsigned char> b = g.bytes;
        for (int k = 0; k < 1 + i % 3; k++) {
            state = state * 1103515245u + 12345u;
            b[(state >> 8) % b.size()] ^= (unsigned char)(1u << ((state >> 4) % 8));
        }
        ASSERT_TRUE(recgenWriteBytes(b, bad));
        demoRecframeCroppedToMembuff(bad.c_str(), 0, g.offsets.back(), &whole, out.data(), 3, 1);
        // The flips keep the length, so this end is the last byte of the file, inside the last
        // record's pixels, while the call above ends on that record's first byte. The results are
        // ignored because a flip may also leave a valid recording.
        demoRecframeCroppedToMembuff(bad.c_str(), 0, (int64_t)b.size() - 1, &whole, nullptr, 3, 1);
        recIndexFile(bad.c_str(), nullptr, 0);
    }
}

}  // namespace
