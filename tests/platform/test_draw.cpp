// Pixel buffers and drawing primitives: exact pixel sets, clipping, alerts,
// and hostile arguments that must neither crash nor write outside a buffer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "support/alert_log.h"

namespace {

// Draws into a small buffer and compares the exact set of pixels that changed with the set
// expected. Each test starts with buffer 1 at 40 x 30, filled with kBack; changed() reads it back,
// and rowRun and unite build the expected shape. Changes add up within a test, so one that checks
// a second shape on its own fills the buffer with kBack first. Alerts go to a log, where each is
// one line of title, tab and text, and the last test passes extreme arguments just to see the
// calls return.
typedef std::set<std::pair<int, int>> PixelSet;

// A pixel counts as drawn only if its colour differs from this one, so no test shape may be drawn
// in it. Black differs too, which lets gradients start at 0.
const int kBack = 0x102030;
const int kInk = 0xF0E0D0;

class Draw : public ::testing::Test {
protected:
    void SetUp() override
    {
        alertLogStart();
        // After this only buffer 1 is created, so the tests can use 2 and 3 as absent buffers.
        pal_ResetBuffers();
        pal_InitWinBuf(1, 40, 30);
        pag_FillRect(1, 0, 0, 40, 30, kBack);
    }
    void TearDown() override
    {
        pal_ResetBuffers();
        alertLogStop();
    }

    static std::string alerts() { return alertLogText(); }

    // Pixels of buffer 1 that no longer hold the background.
    static PixelSet changed()
    {
        PixelSet out;
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 40; x++) {
                int c[3];
                pal_GetBufferPixelRGB(1, x, y, c);
                if (((c[0] << 16) | (c[1] << 8) | c[2]) != kBack) out.insert({x, y});
            }
        return out;
    }

    static int colourAt(int x, int y)
    {
        int c[3];
        pal_GetBufferPixelRGB(1, x, y, c);
        return (c[0] << 16) | (c[1] << 8) | c[2];
    }
};

// Both ends are included: rowRun(10, 10, 14) is five pixels. With x1 below x0 the set is empty.
PixelSet rowRun(int y, int x0, int x1)
{
    PixelSet s;
    for (int x = x0; x <= x1; x++) s.insert({x, y});
    return s;
}

// Pixels shared by several parts, such as the corners of an outline, count once.
PixelSet unite(std::initializer_list<PixelSet> parts)
{
    PixelSet s;
    for (const PixelSet& p : parts) s.insert(p.begin(), p.end());
    return s;
}

TEST_F(Draw, PixelAccessKeepsColoursAndReadsBlackOutside)
{
    pal_SetBufferPixelRGB(1, 3, 4, 1, 2, 3);
    pal_SetBufferPixelLongColor(1, 5, 6, 0xA1B2C3);
    int c[3];
    pal_GetBufferPixelRGB(1, 3, 4, c);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 2);
    EXPECT_EQ(c[2], 3);
    EXPECT_EQ(colourAt(5, 6), 0xA1B2C3);
    // Red lands in the platform's red byte of the pixel memory.
    EXPECT_EQ(gpal_ImageBuffBits[1][(6 * 40 + 5) * 4 + PAL_R], 0xA1);
    EXPECT_EQ(gpal_ImageBuffBits[1][(6 * 40 + 5) * 4 + PAL_B], 0xC3);

    const int outside[][3] = {{1, 40, 0}, {1, 0, 30}, {1, -1, 0}, {1, 0, -1},
                              {2, 0, 0},  {9, 0, 0},  {-1, 0, 0}, {1, INT_MAX, INT_MAX}};
    for (const auto& o : outside) {
        // Preset to 7 so that a call which leaves the array untouched fails: the sum would be 21,
        // not 0.
        int d[3] = {7, 7, 7};
        pal_GetBufferPixelRGB(o[0], o[1], o[2], d);
        EXPECT_EQ(d[0] + d[1] + d[2], 0) << o[0] << " " << o[1] << " " << o[2];
        pal_SetBufferPixelRGB(o[0], o[1], o[2], 255, 255, 255);
    }
    // Only the two pixels set at the start. An unchecked write at 40,0 would land on 0,1, the
    // start of the next row, and be counted here.
    EXPECT_EQ(changed().size(), 2u);
}

TEST_F(Draw, BufferLifecycleAndRefusals)
{
    pal_InitWinBuf(1, 7, 5);  // replaces the 40 x 30 picture
    EXPECT_EQ(gpal_ImageBuffSize[1][0], 7);
    EXPECT_EQ(gpal_ImageBuffSize[1][1], 5);
    ASSERT_NE(gpal_ImageBuffBits[1], nullptr);

    pal_InitWinBuf(2, 0, 10);
    pal_InitWinBuf(2, 10, 0);
    EXPECT_EQ(gpal_ImageBuffBits[2], nullptr);
    EXPECT_EQ(alerts(), "ZeroBuffer\tCannot create zero-sized buffer in pal_InitWinBuf()\n"
                        "ZeroBuffer\tCannot create zero-sized buffer in pal_InitWinBuf()\n");

    // Negative sizes, buffer numbers out of range, and a size whose pixel count does not fit in an
    // int.
    const int refused[][3] = {{2, -5, 10}, {2, 10, -5}, {-1, 10, 10}, {9, 10, 10},
                              {INT_MIN, 1, 1}, {2, INT_MAX, INT_MAX}};
    for (const auto& r : refused) pal_InitWinBuf(r[0], r[1], r[2]);
    EXPECT_EQ(gpal_ImageBuffBits[2], nullptr);
    for (int b = 2; b < PAL_BUFFERS; b++) EXPECT_EQ(gpal_ImageBuffBits[b], nullptr) << b;

    pal_DestroyWinBuff(1);
    // Destroying twice, or with a number out of range, must be harmless, and the size goes back to
    // 0 with the memory.
    pal_DestroyWinBuff(1);
    pal_DestroyWinBuff(-3);
    pal_DestroyWinBuff(99);
    EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
    EXPECT_EQ(gpal_ImageBuffSize[1][0], 0);
}

TEST_F(Draw, OutlineCoversWidthPlusOneByHeightPlusOne)
{
    pag_DrawRectOutline(1, 10, 10, 4, 2, 0, kInk);
    // Width 4 gives columns 10 to 14 and height 2 gives rows 10 to 12: 5 + 5 + 2 = 12 pixels.
    PixelSet solid = unite({rowRun(10, 10, 14), rowRun(12, 10, 14), {{10, 11}, {14, 11}}});
    EXPECT_EQ(changed(), solid);
    EXPECT_EQ(solid.size(), 12u);

    pag_FillRect(1, 0, 0, 40, 30, kBack);
    pag_DrawRectOutline(1, 0, 0, 4, 4, 1, kInk);
    // A gap of 1 draws every second pixel, at 0, 2 and 4 along each side, so 8 of the 16 outline
    // pixels remain.
    PixelSet dotted = {{0, 0}, {0, 2}, {0, 4}, {4, 0}, {4, 2}, {4, 4}, {2, 0}, {2, 4}};
    EXPECT_EQ(changed(), dotted);

    // A negative gap draws the solid line instead of never advancing.
    pag_FillRect(1, 0, 0, 40, 30, kBack);
    pag_DrawRectOutline(1, 10, 10, 4, 2, -3, kInk);
    EXPECT_EQ(changed(), solid);
}

TEST_F(Draw, FillRectClipsToTheBuffer)
{
    pag_FillRect(1, 37, 27, 10, 10, kInk);
    EXPECT_EQ(changed(), unite({rowRun(27, 37, 39), rowRun(28, 37, 39), rowRun(29, 37, 39)}));
    pag_FillRect(1, 5, 5, 3, 0, 0);
    pag_FillRect(1, 5, 5, -3, 3, 0);
    // Still the 3 x 3 corner left from the 10 x 10 fill at 37,27. Zero height and negative width
    // draw nothing; their black would have shown.
    EXPECT_EQ(changed().size(), 9u);
}

TEST_F(Draw, GradientRowsTruncateTheSinglePrecisionStep)
{
    pag_FillGradientRect(1, 2, 3, 5, 4, 0x000000, 0xFF0000);
    // The step is 255 / 4 = 63.75, so rows get 63.75, 127.5 and 191.25 with the fraction dropped.
    // The end colour itself is not reached.
    const int reds[4] = {0, 63, 127, 191};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(colourAt(2, 3 + k), reds[k] << 16) << k;
        EXPECT_EQ(colourAt(6, 3 + k), reds[k] << 16) << k;
    }
    EXPECT_EQ(changed().size(), 20u);
}

TEST_F(Draw, RoundedRectCutsTwoOneAndNoPixels)
{
    pag_FillRoundedRect(1, 5, 5, 10, 6, kInk);
    // Full rows span x 5 to 14. The outermost rows lose two pixels at each end, the next ones in
    // lose one, and the middle rows none.
    PixelSet expected = unite({rowRun(5, 7, 12), rowRun(10, 7, 12), rowRun(6, 6, 13),
                               rowRun(9, 6, 13), rowRun(7, 5, 14), rowRun(8, 5, 14)});
    EXPECT_EQ(changed(), expected);

    // One row high: nothing above or below the rectangle.
    pag_FillRect(1, 0, 0, 40, 30, kBack);
    pag_FillRoundedRect(1, 5, 5, 10, 1, kInk);
    EXPECT_EQ(changed(), rowRun(5, 7, 12));
}

TEST_F(Draw, GradientRoundedRectRowColours)
{
    pag_FillGradientRoundedRect(1, 5, 5, 10, 6, 0x000000, 0x00FF00);
    // step 42.5: rows 0, 0+42.5, 2*42.5, 3*42.5, 255-42.5, 255 (truncated).
    const int greens[6] = {0, 42, 85, 127, 212, 255};
    // First painted column of each row; the pixel to its left must still be background, which pins
    // the cut corners on that side.
    const int firstCol[6] = {7, 6, 5, 5, 6, 7};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(colourAt(firstCol[k], 5 + k), greens[k] << 8) << k;
        EXPECT_EQ(colourAt(firstCol[k] - 1, 5 + k), kBack) << k;
    }
    EXPECT_EQ(changed().size(), 6u * 2 + 8u * 2 + 10u * 2);
}

TEST_F(Draw, TrianglePointerLines)
{
    struct Case {
        int x, y, size, step, direction;
        PixelSet expected;
    };
    auto column = [](int x, int y0, int y1) {
        PixelSet s;
        for (int y = y0; y <= y1; y++) s.insert({x, y});
        return s;
    };
    // The point given is the tip, and the lines widen away from it: down for U, up for D, right
    // for L, left for R. Half widths run 0, 1, 1, 2, 2 for step 1, then 0, 1, 2 for step 2 and 0,
    // 2, 4 for step 3.
    const Case cases[] = {
        {10, 10, 5, 1, 'U',
         unite({rowRun(10, 10, 10), rowRun(11, 9, 11), rowRun(12, 9, 11), rowRun(13, 8, 12),
                rowRun(14, 8, 12)})},
        {10, 10, 3, 2, 'D', unite({rowRun(10, 10, 10), rowRun(9, 9, 11), rowRun(8, 8, 12)})},
        {10, 10, 3, 3, 'L', unite({column(10, 10, 10), column(11, 8, 12), column(12, 6, 14)})},
        {10, 10, 2, 1, 'R', unite({column(10, 10, 10), column(9, 9, 11)})},
    };
    for (const Case& c : cases) {
        pag_FillRect(1, 0, 0, 40, 30, kBack);
        pag_DrawTrianglePointer(1, c.x, c.y, c.size, c.step, c.direction, kInk);
        EXPECT_EQ(changed(), c.expected) << (char)c.direction;
    }
    pag_FillRect(1, 0, 0, 40, 30, kBack);
    // Size 0 is not an error: nothing is drawn and, unlike a bad step, no alert is raised.
    pag_DrawTrianglePointer(1, 10, 10, 0, 1, 'U', kInk);
    EXPECT_TRUE(changed().empty());
    EXPECT_EQ(alerts(), "");
}

TEST_F(Draw, TriangleWithABadStepAlertsAndDrawsNothing)
{
    for (int step : {0, 4, -1}) pag_DrawTrianglePointer(1, 10, 10, 5, step, 'U', kInk);
    EXPECT_TRUE(changed().empty());
    std::string line = "pag_DrawTrianglePointer\tstep size must be >0 and <6\n";
    EXPECT_EQ(alerts(), line + line + line);
}

TEST_F(Draw, InvertedDashedOutlineUndoesItself)
{
    // Colours vary from pixel to pixel, so an inversion at the wrong place shows up. The largest
    // values, 39 * 6 = 234 and 29 * 8 = 232, still fit in a byte.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) pal_SetBufferPixelRGB(1, x, y, x * 6, y * 8, (x * y) & 255);
    std::vector<unsigned char> before(gpal_ImageBuffBits[1], gpal_ImageBuffBits[1] + 40 * 30 * 4);
    int a[3], b[3];
    pal_GetBufferPixelRGB(1, 7, 5, a);
    pag_InvertDashedRectOutline(1, 5, 5, 10, 8);
    pal_GetBufferPixelRGB(1, 7, 5, b);
    for (int k = 0; k < 3; k++) EXPECT_EQ(b[k], 255 - a[k]);
    // The corner is listed twice: back as it was.
    EXPECT_EQ(std::memcmp(gpal_ImageBuffBits[1] + (5 * 40 + 5) * 4, &before[(5 * 40 + 5) * 4], 3),
              0);
    // Inverting twice gives 255 - (255 - v) = v, so a second call must restore the buffer,
    // provided both calls touch the same pixels.
    pag_InvertDashedRectOutline(1, 5, 5, 10, 8);
    EXPECT_EQ(std::memcmp(gpal_ImageBuffBits[1], before.data(), before.size()), 0);

    // Partly outside the buffer, the same holds.
    pag_InvertDashedRectOutline(1, -7, 20, 60, 30);
    pag_InvertDashedRectOutline(1, -7, 20, 60, 30);
    EXPECT_EQ(std::memcmp(gpal_ImageBuffBits[1], before.data(), before.size()), 0);
}

TEST_F(Draw, FlattenToDarkenedGrey)
{
    pag_FillRect(1, 0, 0, 40, 30, 0x1E3C5A);  // 30, 60, 90
    pag_FlattenColorsToGrey(1, 38, 28, 5, 5);
    // The channels 30, 60 and 90 become 30 each, half of their mean of 60. Of the 5 x 5 area only
    // the 2 x 2 corner from 38,28 lies in the buffer, and the neighbours at x 37 and y 27 keep
    // their colour.
    EXPECT_EQ(colourAt(39, 29), 0x1E1E1E);
    EXPECT_EQ(colourAt(38, 28), 0x1E1E1E);
    EXPECT_EQ(colourAt(37, 29), 0x1E3C5A);
    EXPECT_EQ(colourAt(39, 27), 0x1E3C5A);
}

TEST_F(Draw, HostileArgumentsNeverWriteOutsideAndNeverCrash)
{
    const int buffers[] = {-1, 9, 1000, INT_MIN, 3 /* absent */};
    for (int b : buffers) {
        pag_FillRect(b, 0, 0, 5, 5, kInk);
        pag_DrawRectOutline(b, 0, 0, 5, 5, 0, kInk);
        pag_FillGradientRect(b, 0, 0, 5, 5, 0, kInk);
        pag_FillRoundedRect(b, 0, 0, 5, 5, kInk);
        pag_FillGradientRoundedRect(b, 0, 0, 5, 5, 0, kInk);
        pag_DrawTrianglePointer(b, 2, 2, 3, 1, 'U', kInk);
        pag_InvertDashedRectOutline(b, 0, 0, 5, 5);
        pag_FlattenColorsToGrey(b, 0, 0, 5, 5);
        pal_SetBufferPixelLongColor(b, 0, 0, kInk);
    }
    // Buffer 1 is the only one that exists, so a bad number must not be turned into it either.
    EXPECT_TRUE(changed().empty());

    // Each pair is used as position and as size, in both orders. INT_MAX + INT_MAX does not fit in
    // an int, so edges worked out as plain int sums would overflow; 39 is the last column inside.
    const int extremes[] = {INT_MIN, -100000, -1, 0, 39, 100000, INT_MAX};
    for (int x : extremes)
        for (int w : extremes) {
            pag_FillRect(1, x, x, w, w, kInk);
            pag_DrawRectOutline(1, x, w, w, x, 0, kInk);
            pag_DrawRectOutline(1, x, w, w, x, INT_MAX, kInk);
            pag_FillGradientRect(1, x, w, w, x, 0, kInk);
            pag_FillRoundedRect(1, w, x, x, w, kInk);
            pag_FillGradientRoundedRect(1, w, x, w, x, 0, kInk);
            pag_InvertDashedRectOutline(1, x, w, w, x);
            pag_FlattenColorsToGrey(1, x, w, w, x);
            for (int d : {'U', 'D', 'L', 'R'}) pag_DrawTrianglePointer(1, x, w, 100000, 3, d, kInk);
        }
    // Passing means getting here. Some of these shapes do cover the buffer and paint it, so no set
    // of pixels is compared.
    SUCCEED();
}

}  // namespace
