// Typing ranges, the timing of waits and the frame-name screen, driven
// through the editor's range fields and buttons.
#include "step_edits_fixture.h"

#include <climits>

#include "editor/edit/frame_table_edits.h"
#include "editor/edit/step_edits_ops.h"

namespace {

using namespace stepfix;

// Each row holds the text typed into the two range boxes and the alert it must raise, header and
// body joined by a tab as lastAlert() returns them.
struct RangeRefusal {
    const char* from;
    const char* to;
    const char* alert;
};

TEST_F(StepDemo, ATypingRangeNeedsTwoVisibleFramesInOrder)
{
    // The frame is hidden before start(), so the rows below can use 3 as a number that exists but
    // is refused in either box.
    hideFrameAndRemoveInstructions(3, -1);   // number 3 is no longer visible
    start();
    // Each row breaks one rule and satisfies those tested before it, which pins the order of the
    // checks: From first, then To, then their order. In the last row 4 and 2 are both visible, so
    // only the order can be at fault.
    const RangeRefusal cases[] = {
        {"", "4", "No 'From Frame#'\tPlease Enter a frame number in 'From frame#'"},
        {"99", "4", "Bad 'From Frame#'\t'From frame#' must be a visible frame"},
        {"3", "4", "Bad 'From Frame#'\t'From frame#' must be a visible frame"},
        {"2", "", "No 'To Frame#'\tPlease Enter a frame number in 'To frame#'"},
        {"2", "3", "Bad 'To Frame#'\t'To frame#' must be a visible frame"},
        {"4", "2", "Bad Frame#s\t'To frame#' must be equal to or greater than 'From frame#'"},
    };
    // Taken once before the loop, so the comparison after it catches an instruction added or
    // removed by any of the refusals.
    const int instrs = gInstrCount;
    for (const RangeRefusal& c : cases) {
        setField("FromFrameEditBox", c.from);
        setField("ToFrameEditBox", c.to);
        EXPECT_EQ(setTypingRange(), 0) << c.alert;
        EXPECT_EQ(lastAlert(), c.alert);
    }
    EXPECT_EQ(gInstrCount, instrs);
    // "type" is the name an accepted range gives its frames, so finding it here would mean a
    // refused range was partly applied.
    for (int f = 0; f < gFrameCount; f++) EXPECT_NE(nameOf(f), "type");
    EXPECT_EQ(gFrameData[2].noteText, gFrameData[1].noteText);

    // The button reports zero and counts nothing.
    EXPECT_EQ(press("Set Typing"), 11);
    // The boxes still hold 4 and 2 from the last row. The press returns 11 for an accepted range
    // too, so only this counter tells the two apart.
    EXPECT_EQ(gPendingSave, 0);
}

TEST_F(StepDemo, ATypingRangeWaitsForAnyKeyAndSharesTheFirstNote)
{
    // Frame 3 has a note of its own that nothing else shows; frame 4 has no
    // instruction at all.
    gFrameData[3].noteText = demoStoreNewTextValue("own note");
    const int64_t own = gFrameData[3].noteText;
    // Frame 1, outside the range, uses this same slot. The range must spread the slot itself, not
    // a copy, and leave frame 1 on it.
    const int64_t shared = gFrameData[2].noteText;
    // The range 2 to 4 meets three situations: a timed wait with a target, a pointer box followed
    // by an 'E' record, and a frame without instructions.
    setTable({
        instr(0, 'T', -1, 500),
        box(1, 'L', -1),
        instr(2, 'T', 7, 100, 1, 2, 3),
        box(3, 'M', -1),
        box(3, 'E', 2),
        box(5, 'L', -1),
        instr(6, 'L', -1, kBox2L, kBox2T, kBox2R, kBox2B),
        box(7, 'L', 0),
    });
    start();
    setField("FromFrameEditBox", "2");
    setField("ToFrameEditBox", "4");
    EXPECT_EQ(press("Set Typing"), 11);
    EXPECT_EQ(gPendingSave, 1);
    // The 'T' record becomes 'K' in place: its time goes from 100 to 0 and its target from 7 to
    // -1.
    EXPECT_EQ(instrsOf(2), std::vector<std::string>{"K 0 >-1"});
    EXPECT_EQ(gInstrData[2].top, 1) << "the rest of the record stays";
    // Only the 'M' record turns into the key wait; the 'E' record keeps its rectangle and its
    // target 2.
    EXPECT_EQ(instrsOf(3), (std::vector<std::string>{"K 0 >-1", "E 20,16,40,30 >2"}));
    // No wait is made up for a frame that had none, yet the loop below expects its name and note
    // to change like the others.
    EXPECT_EQ(instrsOf(4), std::vector<std::string>{});
    for (int f = 2; f <= 4; f++) {
        EXPECT_EQ(nameOf(f), "type") << f;
        EXPECT_EQ(gFrameData[f].noteText, shared) << f;
    }
    EXPECT_EQ(gFrameData[1].noteText, shared);
    EXPECT_FALSE(inUse(own)) << "a note nothing shows any more is freed";
    EXPECT_EQ(gFrameData[2].noteX, 5) << "positions stay";
    EXPECT_EQ(gFrameData[3].noteX, -999);
    EXPECT_EQ(soundTables(), std::vector<std::string>{});

    // A single frame without any note gets the standard one.
    setField("FromFrameEditBox", "5");
    // Equal numbers are a valid range of one frame.
    setField("ToFrameEditBox", "5");
    EXPECT_EQ(press("Set Typing"), 11);
    EXPECT_EQ(gPendingSave, 2);
    EXPECT_EQ(noteOf(5), "Press any key");
    EXPECT_EQ(instrsOf(5), std::vector<std::string>{"K 0 >-1"});
    press("Save");
    EXPECT_EQ(demoCheckFolder(dir, "Edit"), std::vector<std::string>{});
}

struct Timing {
    int mode;
    std::vector<int> waits;     // frames 2, 3, 4 ('0' a click instead)
    const char* to;
    std::vector<int> after;
    // The count of waits handled, not of values altered: a wait already at INT_MAX still counts.
    int result;
};

TEST_F(StepDemo, TimingOfWaitsChangesByTenPercentOrMatchesTheFirst)
{
    // Results are whole milliseconds rounded down: 3 made faster is 2.7, stored as 2. Slower stops
    // at INT_MAX instead of overflowing. Matching copies the first frame's wait and leaves that
    // frame out of the count, so 300, 800, 120 gives 2; when the first frame is a click there is
    // nothing to copy and the result is 0. An empty To box means the From frame alone. An unknown
    // mode changes no value but still counts the waits.
    const Timing cases[] = {
        {'F', {1000, 3, 10}, "4", {900, 2, 9}, 3},
        {'S', {500, 10, 1000}, "4", {550, 11, 1100}, 3},
        {'S', {INT_MAX, 10, 0}, "3", {INT_MAX, 11, 0}, 2},
        {'M', {300, 800, 120}, "4", {300, 300, 300}, 2},
        {'M', {0, 800, 0}, "4", {0, 800, 0}, 0},
        {'F', {0, 800, 100}, "4", {0, 720, 90}, 2},
        {'F', {200, 800, 100}, "", {180, 800, 100}, 1},
        {'X', {200, 800, 100}, "4", {200, 800, 100}, 3},
    };
    start();
    for (const Timing& c : cases) {
        // All three records are rewritten for each case, so no case starts from times the previous
        // one changed.
        for (int k = 0; k < 3; k++)
            gInstrData[2 + k] = c.waits[k] ? instr(2 + k, 'T', -1, c.waits[k]) : box(2 + k, 'L', -1);
        setField("FromFrameEditBox", "2");
        setField("ToFrameEditBox", c.to);
        EXPECT_EQ(adjustFrameTiming(c.mode), c.result) << (char)c.mode << c.waits[0];
        // Click frames are skipped because left is a box coordinate there, not a time.
        for (int k = 0; k < 3; k++)
            if (c.waits[k]) {
                EXPECT_EQ(gInstrData[2 + k].left, c.after[k]) << (char)c.mode << k;
            }
    }
    // The To box still holds 4, so 9 is also out of order; the alert shows that visibility is
    // judged first.
    setField("FromFrameEditBox", "9");
    EXPECT_EQ(adjustFrameTiming('F'), 0);
    EXPECT_EQ(lastAlert(), "Bad 'From Frame#'\t'From frame#' must be a visible frame");
}

struct TimingButton {
    const char* button;
    std::string fromAfter;   // the range field after the redraw
    int left;                // frame 3's wait afterwards (frame 2 waits 100, frame 3 50)
};

TEST_F(StepDemo, TimingButtonsCountAndKeepTheRangeExceptForMatching)
{
    const TimingButton cases[] = {
        {"10% Faster", "2", 45},
        {"10% Slower", "2", 55},
        {"Set All to Match First", "", 100},
    };
    start();
    int edits = 0;
    for (const TimingButton& c : cases) {
        // Each press alters the stored waits, so both are reset to keep the expected values
        // independent: 50 becomes 45, 55 or frame 2's 100.
        gInstrData[2].left = 100;
        gInstrData[3].left = 50;
        setField("FromFrameEditBox", "2");
        setField("ToFrameEditBox", "3");
        EXPECT_EQ(press(c.button), 11) << c.button;
        EXPECT_EQ(gPendingSave, ++edits) << c.button;
        EXPECT_EQ(field("FromFrameEditBox"), c.fromAfter) << c.button;
        EXPECT_EQ(gInstrData[3].left, c.left) << c.button;
        EXPECT_EQ(rgbAt(0, 433, 57), 0x444444) << "the message box";
    }
    setField("FromFrameEditBox", "6");
    setField("ToFrameEditBox", "6");
    EXPECT_EQ(press("10% Faster"), 11) << "a click frame: zero adjusted";
    // The press returns 11 here as well, so the unchanged counter is what shows that no edit was
    // recorded.
    EXPECT_EQ(gPendingSave, edits);
}

struct Rename {
    int frame;
    std::string typed;
    std::string expected;
    bool sharedSlot;      // frame 0 shares the frame's name slot
};

TEST_F(StepDemo, SetNameRenamesTheShownFrameOnOK)
{
    // The rows cover a plain name, an empty one, a slot used by two frames, and a name of 1200
    // characters that is cut to 998.
    const Rename cases[] = {
        {5, "Save dialog", "Save dialog", false},
        {5, "", "", false},
        {5, "renamed both", "renamed both", true},
        {3, std::string(1200, 'n'), std::string(998, 'n'), false},
    };
    for (const Rename& c : cases) {
        layout();
        // Frame 0 is pointed at the same slot before the editor opens, so the rename has to show
        // up under both frames.
        if (c.sharedSlot) gFrameData[0].nameText = gFrameData[c.frame].nameText;
        gCurrEditFrame = c.frame;
        start();
        EXPECT_EQ(press("Set Name"), 1);
        // An assertion, because the typing and the OK press below only make sense on the name
        // screen.
        ASSERT_EQ(gpal_CurrentEventHandler, changeFrameNameHandler);
        EXPECT_EQ(field("FrameNameEditBox"), "Frame " + std::to_string(c.frame));
        setField("FrameNameEditBox", c.typed);
        EXPECT_EQ(press("OK"), 1);
        EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
        EXPECT_EQ(gPendingSave, 1);
        EXPECT_EQ(nameOf(c.frame), c.expected);
        // Without a shared slot frame 0 must keep its own name, which shows that the rename
        // touched only the frame being edited.
        EXPECT_EQ(nameOf(0), c.sharedSlot ? c.expected : "Frame 0");
        pal_TestDetach();
    }

    // A frame that never had a name gets one; Cancel changes nothing.
    layout();
    // Slot 0 stands for no name, and the box then opens empty.
    gFrameData[5].nameText = 0;
    gCurrEditFrame = 5;
    start();
    press("Set Name");
    EXPECT_EQ(field("FrameNameEditBox"), "");
    setField("FrameNameEditBox", "first name");
    press("Cancel");
    // Cancel must leave the slot at 0, not merely give the frame an empty name.
    EXPECT_EQ(gFrameData[5].nameText, 0);
    EXPECT_EQ(gPendingSave, 0);
    press("Set Name");
    setField("FrameNameEditBox", "first name");
    press("OK");
    EXPECT_EQ(nameOf(5), "first name");
    EXPECT_EQ(soundTables(), std::vector<std::string>{});
}

}  // namespace
