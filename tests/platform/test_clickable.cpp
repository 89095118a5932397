// Clickable rectangles and the press hit test: inclusive edges, first match,
// the full table, text fields before buttons, and buttons registering labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/pal.h"
#include "platform/pal_internal.h"

namespace {

class Clickable : public ::testing::Test {
protected:
    char name[PAL_NAME_MAX];
    void SetUp() override
    {
        pal_ResetBuffers();
        pal_ResetFontTable();
        pal_ResetClickables();
        pal_ResetTextEdit();
    }
    void TearDown() override { pal_ResetBuffers(); }

    int hit(int x, int y)
    {
        std::memset(name, 'z', sizeof name);
        return pal_FindClickableRectAtLocation(name, x, y);
    }
};

TEST_F(Clickable, EdgesAreInsideAndTheFirstRegisteredWins)
{
    pal_MarkClickableRect("First", 10, 20, 30, 40);
    pal_MarkClickableRect("Second", 25, 30, 30, 40);
    struct Case { int x, y, index; const char* name; };
    const Case cases[] = {
        {10, 20, 0, "First"},  {40, 60, 0, "First"},  {40, 20, 0, "First"},
        {30, 40, 0, "First"},  // in the overlap
        {41, 40, 1, "Second"}, {55, 70, 1, "Second"}, {56, 70, -1, ""},
        {9, 20, -1, ""},       {10, 19, -1, ""},      {25, 71, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hit(c.x, c.y), c.index) << c.x << "," << c.y;
        EXPECT_STREQ(name, c.name) << c.x << "," << c.y;
    }
}

TEST_F(Clickable, TableHolds299AndIgnoresTheRest)
{
    for (int i = 0; i < PAL_CLICKRECTS; i++)
        pal_MarkClickableRect(("R" + std::to_string(i)).c_str(), i * 10, 0, 5, 5);
    pal_MarkClickableRect("Late", 5000, 5000, 10, 10);
    EXPECT_EQ(hit(2980, 3), 298);
    EXPECT_STREQ(name, "R298");
    EXPECT_EQ(hit(5005, 5005), -1);
    EXPECT_EQ(hit(7, 3), -1);  // between two rectangles

    pal_UnmarkAllClickableRects();
    EXPECT_EQ(hit(2980, 3), -1);
    pal_MarkClickableRect("Late", 5000, 5000, 10, 10);
    EXPECT_EQ(hit(5005, 5005), 0);
}

TEST_F(Clickable, LongNamesAreCutTo98Characters)
{
    std::string longName(300, 'n');
    pal_MarkClickableRect(longName.c_str(), 0, 0, 5, 5);
    pal_MarkClickableRect(nullptr, 10, 0, 5, 5);
    EXPECT_EQ(hit(1, 1), 0);
    EXPECT_EQ(std::string(name), std::string(98, 'n'));
    EXPECT_EQ(hit(11, 1), 1);
    EXPECT_STREQ(name, "");
}

TEST_F(Clickable, TextFieldOverAButtonTakesThePress)
{
    pal_MarkClickableRect("Button", 0, 0, 100, 100);
    const int field[6] = {20, 20, 50, 18, 0xFFFFFF, 10};
    std::memcpy(gpal_TextEditRects[0], field, sizeof field);
    std::memcpy(gpal_TextEditRects[1], field, sizeof field);
    gpal_TextEditRects[1][1] = 60;

    EXPECT_EQ(hit(70, 38), 0);  // bottom right corner of field 0
    EXPECT_STREQ(name, "");
    EXPECT_EQ(gpal_TextEditCurrSlot, 0);
    EXPECT_EQ(hit(30, 70), 1);
    EXPECT_EQ(gpal_TextEditCurrSlot, 1);

    EXPECT_EQ(hit(5, 5), 0);  // the button, and no field is current any more
    EXPECT_STREQ(name, "Button");
    EXPECT_EQ(gpal_TextEditCurrSlot, -1);

    // A field at a negative x ends the scan of the fields.
    gpal_TextEditRects[0][0] = -5;
    EXPECT_EQ(hit(30, 70), 0);
    EXPECT_STREQ(name, "Button");

    pal_UnmarkAllClickableRects();
    EXPECT_EQ(gpal_TextEditRects[1][0], -99);
    EXPECT_EQ(gpal_TextEditCurrSlot, -1);
    EXPECT_EQ(hit(30, 70), -1);
}

TEST_F(Clickable, ButtonDrawsAndRegistersItsLabel)
{
    pal_InitWinBuf(0, 200, 100);
    pag_FillRect(0, 0, 0, 200, 100, 0x3D455C);
    pag_DrawButtonType1(0, 50, 30, 80, 24, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11, "OK", 2,
                        0x282F3E, 1, 2);
    pag_DrawButtonType1(0, 50, 70, 80, 24, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11, "Quiet", 2,
                        0x282F3E, 0, 2);
    EXPECT_EQ(hit(90, 40), 0);
    EXPECT_STREQ(name, "OK");
    EXPECT_EQ(hit(90, 80), -1);

    int c[3];
    pal_GetBufferPixelRGB(0, 49, 40, c);  // border column left of the face
    EXPECT_NE((c[0] << 16) | (c[1] << 8) | c[2], 0x3D455C);
    pal_GetBufferPixelRGB(0, 52, 30, c);  // top row of the face: its top colour
    EXPECT_EQ((c[0] << 16) | (c[1] << 8) | c[2], 0xFFFFFF);
    pal_GetBufferPixelRGB(0, 50, 29, c);  // cut corner of the border
    EXPECT_EQ((c[0] << 16) | (c[1] << 8) | c[2], 0x3D455C);
    // The label's ink lies inside the face.
    int ink = 0;
    for (int y = 30; y < 54; y++)
        for (int x = 50; x < 130; x++) {
            pal_GetBufferPixelRGB(0, x, y, c);
            ink += c[0] < 0x80;
        }
    EXPECT_GT(ink, 10);
}

}  // namespace
