// Refitting a click's box: to the change the click caused when that is a
// sensible size and holds the pointer, otherwise to the control under the
// pointer read from the click frame's grey levels.
#include "abstract_fixture.h"

using namespace abstractfix;

namespace {

// Screen 640 x 480, crop {20, 10, 600, 400} (two window lines); the pointer
// of the click is at screen (160, 70), crop (140, 60).
const char* kWin = "20,10,620,410\r\n20,10,620,410\r\n";
const int kPx = 160, kPy = 70;

// Screen rectangles around the pointer.
RecGenStep flatButton(int64_t t) { return paint(120, 50, 80, 24, 0xE0E0E0, t); }
// Lies where the flat button does, columns 120..199 and rows 50..73. The flat one is boxed two
// pixels outside its sides, this one three.
RecGenStep texturedButton(int64_t t) { return texture(120, 50, 80, 24, 77, t); }
// Narrower than the buttons on purpose of the comparison: a right side of 179 means the change was
// taken, 201 or 202 that the control was.
RecGenStep pressed(int64_t t) { return paint(120, 50, 60, 24, 0xA0A0A0, t, kPx, kPy); }
// Never holds the click's pointer, so it cannot be taken for the click's own change.
RecGenStep farAway(int64_t t) { return paint(500, 400, 10, 10, 0x000000, t, kPx, kPy); }

class Refit : public AbstractTest {};

// A result of 120, 55, 200, 85 is the click's first box, 40 and 15 pixels around (160, 70), left
// as it was. The menu and the narrow change both hold the pointer, so their size alone rules them
// out. The 7 painted rows 67..73 count as 6 high, bottom less top.
TEST_F(Refit, FitsTheChangeOrTheControlUnderThePointer) {
    struct Case {
        const char* what;
        std::vector<RecGenStep> steps;   // the click is frame a
        int a;
        std::vector<int> rect;
    } cases[] = {
        {"the next frame's change", {click(kPx, kPy, 100), pressed(200), farAway(300)}, 1,
         {120, 50, 179, 73}},
        {"the change in the frame after the next",
         {click(kPx, kPy, 100), farAway(200), pressed(300), farAway(400)}, 1, {120, 50, 179, 73}},
        {"a menu opening: too big, the flat button decides",
         {flatButton(50), click(kPx, kPy, 100), paint(150, 60, 200, 300, 0xF0F0F0, 200, kPx, kPy),
          farAway(300)},
         2, {118, 48, 201, 75}},
        {"a change 4 wide is not used; nothing else fits",
         {click(kPx, kPy, 100), paint(158, 50, 4, 30, 0xF0F0F0, 200, kPx, kPy), farAway(300)}, 1,
         {120, 55, 200, 85}},
        {"a change 6 high is used, then the button replaces it",
         {flatButton(50), click(kPx, kPy, 100), paint(120, 67, 60, 7, 0xA0A0A0, 200, kPx, kPy),
          farAway(300)},
         2, {118, 48, 201, 75}},
        {"a change 6 high stays when no control is found",
         {click(kPx, kPy, 100), paint(120, 67, 60, 7, 0xA0A0A0, 200, kPx, kPy), farAway(300)}, 1,
         {120, 67, 179, 73}},
        {"the change must hold the pointer",
         {click(kPx, kPy, 100), paint(300, 50, 60, 20, 0xA0A0A0, 200, 330, 60), farAway(300)}, 1,
         {120, 55, 200, 85}},
        {"the last frame: only the grey scans", {flatButton(50), click(kPx, kPy, 100)}, 2,
         {118, 48, 201, 75}},
        {"a detailed control: its edges", {texturedButton(50), click(kPx, kPy, 100), farAway(200)}, 2,
         {117, 47, 202, 76}},
        {"pointer on the crop's left column keeps its box",
         {flatButton(50), click(20, kPy, 100), farAway(200)}, 2, {20, 55, 29, 85}},
    };
    for (const Case& c : cases) {
        load(640, 480, c.steps, kWin);
        ASSERT_EQ(std::vector<int>(gCropSize, gCropSize + 4), std::vector<int>({20, 10, 600, 400}));
        // A wrong index would land on a timed wait, which the refit leaves alone.
        ASSERT_EQ(gInstrData[c.a].type, 'L') << c.what;
        abstractTryToImproveRect(c.a);
        const InstrRecord& in = gInstrData[c.a];
        EXPECT_EQ(std::vector<int>({in.left, in.top, in.right, in.bottom}), c.rect) << c.what;
    }
}

// The change is 120, 50, 179, 73. A mouseover box takes it only when they share left and right, or
// top and bottom, and the change is the smaller: 45..75 shrinks to 50..73, but 55..65 does not
// grow.
TEST_F(Refit, MouseoverTakesTheChangeOnlyWhenItFitsItsSides) {
    struct Case {
        const char* what;
        std::vector<int> before, after;
        bool change;
    } cases[] = {
        {"same left and right, larger", {120, 45, 179, 75}, {120, 50, 179, 73}, true},
        {"same top and bottom, larger", {100, 50, 200, 73}, {120, 50, 179, 73}, true},
        {"other sides", {100, 45, 200, 75}, {100, 45, 200, 75}, true},
        {"same sides but smaller", {120, 55, 179, 65}, {120, 55, 179, 65}, true},
        {"no change box, taller than 7", {100, 45, 200, 75}, {100, 45, 200, 75}, false},
    };
    for (const Case& c : cases) {
        std::vector<RecGenStep> steps = {click(kPx, kPy, 100), c.change ? pressed(200) : farAway(200),
                                         farAway(300)};
        load(640, 480, steps, kWin);
        InstrRecord& in = gInstrData[1];
        // The loading made this a click, so type and box are set by hand after it; the reference
        // then shows what the refit writes to the table.
        in.type = 'M';
        in.left = c.before[0], in.top = c.before[1], in.right = c.before[2], in.bottom = c.before[3];
        abstractTryToImproveRect(1);
        EXPECT_EQ(std::vector<int>({in.left, in.top, in.right, in.bottom}), c.after) << c.what;
        EXPECT_EQ(in.type, 'M') << c.what;
    }
}

TEST_F(Refit, IgnoresTimedWaitsAndFramesOutsideTheTable) {
    load(640, 480, {click(kPx, kPy, 100), pressed(200)}, kWin);
    // A copy, to compare with after the calls. Frame 0 keeps its duration in left, so fitting it
    // like a box would change the wait. The other two indexes lie just outside 0 to gFrameCount -
    // 1.
    InstrRecord wait = gInstrData[0];
    abstractTryToImproveRect(0);
    abstractTryToImproveRect(-1);
    abstractTryToImproveRect(gFrameCount);
    EXPECT_EQ(gInstrData[0].left, wait.left);
    EXPECT_EQ(gInstrData[0].type, 'T');
}

}  // namespace
