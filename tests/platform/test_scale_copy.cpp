// Copies between buffers: the smoothed scaled copy into buffer 0 and the 1:1
// rectangle copy with black where the source has no pixels.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/pal.h"
#include "platform/pal_internal.h"

namespace {

// Compares copied pixels with colours worked out independently, reading each one back through
// colourAt as a packed 0xRRGGBB value. The buffers are numbered, shared state, so the fixture
// resets them before and after each test, and a test must initialise those it uses. A test paints
// source and destination in colours that differ, makes the copy, then checks both the pixels that
// should have changed and some or all of those that should not. Scaled copies always land in
// buffer 0, with the rectangle giving the target place and size; unscaled ones take a source
// rectangle and a destination point.
int colourAt(int buffer, int x, int y)
{
    int c[3];
    pal_GetBufferPixelRGB(buffer, x, y, c);
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

class Copies : public ::testing::Test {
protected:
    void SetUp() override { pal_ResetBuffers(); }
    void TearDown() override { pal_ResetBuffers(); }
};

TEST_F(Copies, EqualSizeIsExactAndClipped)
{
    pal_InitWinBuf(0, 50, 40);
    pal_InitWinBuf(1, 20, 10);
    pag_FillRect(0, 0, 0, 50, 40, 0x123456);
    // Red depends on x alone and green on y alone, with no value above 255, so each source pixel
    // has its own colour and a shift by one shows.
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++) pal_SetBufferPixelRGB(1, x, y, x * 13, y * 25, (x ^ y) * 7);
    // Hangs over the right and top edges: of columns 40 to 59 only 40 to 49 exist, and of rows -3
    // to 6 only 0 to 6, so the first visible row shows source row 3.
    PalRect r = {40, -3, 20, 10};
    pal_ScaleBufferOntoMainBuffer(1, &r);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 50; x++) {
            bool inside = x >= 40 && y < 7;
            int expected = inside ? colourAt(1, x - 40, y + 3) : 0x123456;
            ASSERT_EQ(colourAt(0, x, y), expected) << x << "," << y;
        }
}

TEST_F(Copies, ScaledFlatBlocksKeepTheirColours)
{
    // Four flat quadrants of 60 x 60, shrunk to two thirds and grown by 1.25:
    // away from the seams every pixel keeps its quadrant's colour exactly.
    pal_InitWinBuf(0, 200, 200);
    pal_InitWinBuf(1, 120, 120);
    const int quad[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFEDCBA};
    // Bit 0 of q picks left or right and bit 1 top or bottom; the expected colour below is indexed
    // in the same way.
    for (int q = 0; q < 4; q++) pag_FillRect(1, (q % 2) * 60, (q / 2) * 60, 60, 60, quad[q]);
    struct Case { int w, h, seamMargin; };
    for (Case c : {Case{80, 80, 2}, Case{150, 150, 2}, Case{120, 120, 0}, Case{7, 7, 1},
                   Case{80, 150, 2}, Case{150, 80, 2}, Case{120, 80, 2}}) {
        // Clears what a larger earlier case left behind, which would otherwise fail the checks
        // outside the target.
        pag_FillRect(0, 0, 0, 200, 200, 0);
        PalRect r = {5, 6, c.w, c.h};
        pal_ScaleBufferOntoMainBuffer(1, &r);
        int halfW = c.w / 2, halfH = c.h / 2;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                // Pixels near a seam may blend two colours. At width 80 the seam is at 40, and a
                // margin of 2 skips columns 39 to 41; at 120 nothing is scaled, so nothing is
                // skipped.
                if (abs(x - halfW) < c.seamMargin || abs(y - halfH) < c.seamMargin) continue;
                // With an odd size the centre pixel straddles the seam: at width 7, pixel 3 covers
                // source columns 51.4 to 68.6, on both sides of 60.
                if ((c.w % 2 && x == halfW) || (c.h % 2 && y == halfH)) continue;
                int q = (x >= halfW) + 2 * (y >= halfH);
                ASSERT_EQ(colourAt(0, 5 + x, 6 + y), quad[q]) << c.w << "x" << c.h << ": " << x
                                                              << "," << y;
            }
        // Nothing outside the target rectangle.
        EXPECT_EQ(colourAt(0, 4, 6), 0);
        EXPECT_EQ(colourAt(0, 5 + c.w, 6), 0);
        EXPECT_EQ(colourAt(0, 5, 6 + c.h), 0);
    }

    // A single pixel grows into a flat block.
    pal_InitWinBuf(2, 1, 1);
    pal_SetBufferPixelLongColor(2, 0, 0, 0x808182);
    PalRect big = {0, 0, 9, 4};
    pal_ScaleBufferOntoMainBuffer(2, &big);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 9; x++) ASSERT_EQ(colourAt(0, x, y), 0x808182);
}

TEST_F(Copies, ScaledSeamIsSmoothed)
{
    pal_InitWinBuf(0, 10, 1);
    pal_InitWinBuf(1, 4, 1);
    pag_FillRect(1, 0, 0, 2, 1, 0x000000);
    pag_FillRect(1, 2, 0, 2, 1, 0xC8C8C8);
    PalRect r = {0, 0, 8, 1};
    pal_ScaleBufferOntoMainBuffer(1, &r);
    int prev = -1;
    for (int x = 0; x < 8; x++) {  // rises monotonically, with in-between greys
        int red = colourAt(0, x, 0) >> 16;
        EXPECT_GE(red, prev);
        prev = red;
    }
    // Pixel 4 is the first one past the middle of the 8. It must lie strictly between 0 and 200
    // (0xC8), which copying the nearest pixel would not give.
    int middle = colourAt(0, 4, 0) >> 16;
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 200);
    EXPECT_EQ(colourAt(0, 9, 0), 0);
}

TEST_F(Copies, ScaledCopyRefusesWhatItCannotDo)
{
    pal_InitWinBuf(0, 30, 30);
    pag_FillRect(0, 0, 0, 30, 30, 0x010203);
    // An empty width, a negative height, a far edge that overflows int, and a rectangle that ends
    // at INT_MIN + INT_MAX = -1, wholly off the buffer.
    PalRect bad[] = {{0, 0, 0, 10}, {0, 0, 10, -1}, {INT_MAX, INT_MAX, 10, 10},
                     {INT_MIN, INT_MIN, INT_MAX, INT_MAX}};
    pal_InitWinBuf(2, 5, 5);
    pag_FillRect(2, 0, 0, 5, 5, 0xFFFFFF);
    for (PalRect& r : bad) pal_ScaleBufferOntoMainBuffer(2, &r);
    PalRect ok = {0, 0, 10, 10};
    for (int b : {-1, 3, 9}) pal_ScaleBufferOntoMainBuffer(b, &ok);
    pal_ScaleBufferOntoMainBuffer(2, nullptr);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) ASSERT_EQ(colourAt(0, x, y), 0x010203);

    // Buffer 0 onto itself reads the picture as it was before the copy.
    pag_FillRect(0, 0, 0, 15, 30, 0xFF0000);
    PalRect shifted = {3, 0, 30, 30};
    pal_ScaleBufferOntoMainBuffer(0, &shifted);
    // Red columns 0 to 14 land on 3 to 17, and 0 to 2 keep their old red, hence 18. Reading
    // columns already overwritten would smear red on to the right edge.
    for (int x = 0; x < 30; x++)
        ASSERT_EQ(colourAt(0, x, 7), x < 18 ? 0xFF0000 : 0x010203) << x;
    PalRect shrink = {0, 0, 15, 15};
    pal_ScaleBufferOntoMainBuffer(0, &shrink);
    EXPECT_EQ(colourAt(0, 2, 2), 0xFF0000);
    // At half size, column 12 comes from source columns 24 and 25, beyond the red.
    EXPECT_EQ(colourAt(0, 12, 12), 0x010203);
}

TEST_F(Copies, UnscaledCopyFillsBlackOutsideTheSource)
{
    pal_InitWinBuf(1, 10, 10);
    pal_InitWinBuf(2, 20, 20);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) pal_SetBufferPixelRGB(1, x, y, 10 + x, 20 + y, 30);
    pag_FillRect(2, 0, 0, 20, 20, 0xFFFFFF);

    PalRect r = {6, -2, 8, 5};  // columns 6..13, rows -2..2 of the source
    int at[2] = {15, 1};        // lands on columns 15..22, rows 1..5
    pal_CopyUnscaledRectBetweenBuffers(1, &r, 2, at);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            int expected = 0xFFFFFF;
            if (x >= 15 && y >= 1 && y <= 5) {
                // Maps a destination pixel back to the source. Column 18 gives source column 9,
                // the last one, so 19 is black; rows 1 and 2 give -2 and -1, also black.
                int sx = x - 15 + 6, sy = y - 1 - 2;
                expected = (sx < 10 && sy >= 0) ? colourAt(1, sx, sy) : 0;
            }
            ASSERT_EQ(colourAt(2, x, y), expected) << x << "," << y;
        }

    // Nothing for an empty rectangle, an absent destination or extreme places.
    PalRect empty = {0, 0, 5, 0};
    int origin[2] = {0, 0};
    pal_CopyUnscaledRectBetweenBuffers(1, &empty, 2, origin);
    pal_CopyUnscaledRectBetweenBuffers(1, &r, 5, origin);
    pal_CopyUnscaledRectBetweenBuffers(1, &r, -1, origin);
    int far[2] = {INT_MAX, INT_MIN};
    PalRect huge = {INT_MIN, INT_MIN, INT_MAX, 3};
    pal_CopyUnscaledRectBetweenBuffers(1, &huge, 2, far);
    EXPECT_EQ(colourAt(2, 0, 0), 0xFFFFFF);
}

TEST_F(Copies, UnscaledCopyWithinOneBufferOverlapping)
{
    pal_InitWinBuf(1, 10, 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) pal_SetBufferPixelRGB(1, x, y, x, y, 0);
    // Snapshot of the expected colours, needed because the copy overwrites part of its own source.
    std::vector<int> before;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) before.push_back(colourAt(1, x, y));
    PalRect r = {0, 0, 6, 6};
    int to[2] = {2, 3};
    // Source and target share columns 2 to 5 and rows 3 to 5. A plain top-down copy would
    // overwrite row 3 with row 0 before reading it for row 6.
    pal_CopyUnscaledRectBetweenBuffers(1, &r, 1, to);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            ASSERT_EQ(colourAt(1, x + 2, y + 3), before[y * 10 + x]) << x << "," << y;
}

}  // namespace
