// Text measuring with the pinned interface font (no window needed) and text
// drawing into a buffer: line boxes, baselines, centring and blending.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pal.h"
#include "platform/pal_internal.h"

namespace {

// Packed as 0xRRGGBB, the form inkOf compares against.
const int kWhite = 0xFFFFFF;

// Buffers are dropped before and after a test, so none made by one test is still there for the
// next, and the font table is reset in case a test changed it.
class Text : public ::testing::Test {
protected:
    void SetUp() override
    {
        pal_ResetBuffers();
        pal_ResetFontTable();
    }
    void TearDown() override { pal_ResetBuffers(); }
};

// Bounding box of the drawn pixels, edges inclusive. It starts inside out so that the first pixel
// sets all four edges. With nothing drawn, count stays 0 and right and bottom stay -1, so check
// count before trusting the edges.
struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
};

Ink inkOf(int buffer, int background)
{
    Ink ink;
    for (int y = 0; y < gpal_ImageBuffSize[buffer][1]; y++)
        for (int x = 0; x < gpal_ImageBuffSize[buffer][0]; x++) {
            int c[3];
            pal_GetBufferPixelRGB(buffer, x, y, c);
            // The slightest difference from the background counts, so the faint edge pixels of a
            // blended glyph widen the box too.
            if (((c[0] << 16) | (c[1] << 8) | c[2]) == background) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ink.count++;
        }
    return ink;
}

TEST_F(Text, MeasuresWithoutAWindowInThePinnedFont)
{
    // Buffer 0 is still null here, which proves that the widths below come from the font alone.
    ASSERT_EQ(gpal_ImageBuffBits[0], nullptr);
    EXPECT_EQ(pal_GetTextWidth("", 2), 0);
    EXPECT_EQ(pal_GetTextWidth(nullptr, 2), 0);
    // The pinned font at 7/8 of (size column + 1) pixels per em; these widths
    // are the same on every machine that has the pinned font.
    const int ok[7] = {0, 17, 21, 27, 32, 37, 41};
    // ok[0] is only filler, so that the font entry number can index the array directly.
    for (int f = 1; f <= 6; f++) EXPECT_EQ(pal_GetTextWidth("OK", f), ok[f]) << f;
    EXPECT_EQ(pal_GetTextWidth("Hello World", 2), 84);
}

TEST_F(Text, WidthsAreAdditive)
{
    // A measured width is the sum of the character advances plus one pixel, so joining two strings
    // counts that pixel once: w(ab) = w(a) + w(b) - 1. The empty string measures 0 without the
    // extra pixel and would break the rule, so it is not in the list.
    const char* parts[] = {"Save", " as copy", "W", "i", "\x8A\xA5\xD2", "(1/3)", "ff"};
    for (int f : {1, 2, 6})
        for (const char* a : parts)
            for (const char* b : parts) {
                std::string ab = std::string(a) + b;
                EXPECT_EQ(pal_GetTextWidth(ab.c_str(), f),
                          pal_GetTextWidth(a, f) + pal_GetTextWidth(b, f) - 1)
                    << f << " '" << ab << "'";
            }
    // Control characters take no room.
    EXPECT_EQ(pal_GetTextWidth("a\tb\r", 2), pal_GetTextWidth("ab", 2));
}

TEST_F(Text, NamelessEntriesMeasureAndDrawLikeEntryOne)
{
    const char* t = "Nameless entries";
    int one = pal_GetTextWidth(t, 1);
    for (int f : {0, 7, 12, 18, -1, 19, INT_MAX, INT_MIN})
        EXPECT_EQ(pal_GetTextWidth(t, f), one) << f;
    // Guards the loop above: if all entries measured alike, the equal widths would prove nothing.
    EXPECT_LT(one, pal_GetTextWidth(t, 2));

    pal_InitWinBuf(1, 200, 40);
    pal_InitWinBuf(2, 200, 40);
    pag_FillRect(1, 0, 0, 200, 40, kWhite);
    pag_FillRect(2, 0, 0, 200, 40, kWhite);
    pag_DrawTextOnBuff(1, 5, 5, t, 1, 0);
    pag_DrawTextOnBuff(2, 5, 5, t, 9, 0);
    // Four bytes per pixel, so the whole buffers are compared and not just the text's area.
    EXPECT_EQ(memcmp(gpal_ImageBuffBits[1], gpal_ImageBuffBits[2], 200 * 40 * 4), 0);
}

TEST_F(Text, InkStaysInTheLineBoxOnTheBaseline)
{
    pal_InitWinBuf(1, 400, 120);
    for (int f = 1; f <= 6; f++) {
        int size = atoi(gpal_FontList[f][2]), line = atoi(gpal_FontList[f][1]);
        // The baseline is the first row below a capital. Entries 1 to 3 put it 2 pixels below y +
        // size, entries 4, 5 and 6 put it 5, 6 and 7 pixels above.
        int baseline = 40 + size + (f == 4 ? -5 : f == 5 ? -6 : f == 6 ? -7 : 2);
        pag_FillRect(1, 0, 0, 400, 120, kWhite);
        // Tall, low and descending letters together, so that both the top and the bottom of the
        // line box are tested.
        pag_DrawTextOnBuff(1, 30, 40, "Hxgj", f, 0x000000);
        Ink all = inkOf(1, kWhite);
        ASSERT_GT(all.count, 0) << f;
        EXPECT_GE(all.top, 40) << f;
        EXPECT_LT(all.bottom, 40 + line) << f;
        EXPECT_GE(all.left, 30) << f;
        EXPECT_LT(all.right, 30 + pal_GetTextWidth("Hxgj", f)) << f;

        // A capital sits on the baseline.
        pag_FillRect(1, 0, 0, 400, 120, kWhite);
        pag_DrawTextOnBuff(1, 30, 40, "H", f, 0x000000);
        EXPECT_EQ(inkOf(1, kWhite).bottom, baseline - 1) << f;
    }
}

TEST_F(Text, MinusOneCentresTheText)
{
    pal_InitWinBuf(1, 300, 600);
    pag_FillRect(1, 0, 0, 300, 600, kWhite);
    pag_DrawTextOnBuff(1, -1, -1, "HHHH", 2, 0x000000);
    Ink ink = inkOf(1, kWhite);
    // Integer division gives 585 / 2 = 292, so the baseline is row 308 and the last inked row is
    // the one above it.
    EXPECT_EQ(ink.bottom, 307);  // baseline 600 - (600 - 15) / 2 = 308
    // The ink is a little narrower than the measured width, hence the tolerance of 2 pixels.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 150.0, 2.0);
}

TEST_F(Text, GlyphsBlendTowardsTheColour)
{
    pal_InitWinBuf(1, 100, 40);
    // The ink is brighter than the background in all three channels, so a correct blend lies
    // between the two values channel by channel.
    const int back = 0x204060, ink = 0xE0C0A0;
    pag_FillRect(1, 0, 0, 100, 40, back);
    pag_DrawTextOnBuff(1, 5, 5, "Il", 6, ink);
    int exact = 0, between = 0, total = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 100; x++) {
            int c[3];
            pal_GetBufferPixelRGB(1, x, y, c);
            int v = (c[0] << 16) | (c[1] << 8) | c[2];
            if (v == back) continue;
            total++;
            exact += v == ink;
            between += c[0] >= 0x20 && c[0] <= 0xE0 && c[1] >= 0x40 && c[1] <= 0xC0 &&
                       c[2] >= 0x60 && c[2] <= 0xA0;
        }
    EXPECT_GT(exact, 20);   // full coverage gives the colour itself
    // One channel overshooting or wrapping round in a single pixel makes between fall short of
    // total.
    EXPECT_EQ(between, total);
}

TEST_F(Text, DrawingClipsAndIgnoresWhatIsNotThere)
{
    pal_InitWinBuf(1, 20, 10);
    pag_FillRect(1, 0, 0, 20, 10, kWhite);
    const char* t = "Wide text \xC9\xD0\xA5 that runs out";
    // Partly off the left, top and right edges, then the integer extremes, where adding a glyph
    // offset to the position could overflow. The last place centres one axis while the other is
    // far outside.
    const int places[][2] = {{-30, -10}, {15, 5}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
                             {-2, 3}, {INT_MAX, -1}};
    for (const auto& p : places) pag_DrawTextOnBuff(1, p[0], p[1], t, 6, 0);
    // Only buffer 1 exists in this test, so these calls have nothing to draw on and must simply
    // return.
    for (int b : {-1, 0, 3, 9}) pag_DrawTextOnBuff(b, 0, 0, t, 2, 0);
    pag_DrawTextOnBuff(1, 0, 0, nullptr, 2, 0);
    // Some of the places overlap the buffer, so clipping must leave part of the text and not drop
    // it whole.
    EXPECT_GT(inkOf(1, kWhite).count, 0);
}

}  // namespace
