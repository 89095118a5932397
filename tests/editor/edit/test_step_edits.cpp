// Mouseover pairs: choosing the mouseover frame of a step (refusals, the
// frames deleted, notes shared, the old mouseover's instructions moved) and
// Control+C turning a pair back into a click.
#include "step_edits_fixture.h"

#include "editor/edit/frame_table_edits.h"
#include "editor/edit/step_edits_ops.h"

namespace {

using namespace stepfix;

// The rectangle of the fixture's box() instructions, in the text form that instrsOf() answers.
const char* const kBox = "20,16,40,30";

// Builds the expected text of one box instruction: boxed('E', 4) gives "E 20,16,40,30 >4", and a
// target of -1 is written as ">-1".
std::string boxed(char type, int target)
{
    return std::string(1, type) + " " + kBox + " >" + std::to_string(target);
}

// One refused choice. The current and hidden frames are table indexes, while the typed value is a
// frame number; the two differ once a frame is gone from the table.
struct Refusal {
    int current;       // the frame shown
    int hide;          // frame index hidden first, -1 none
    int number;        // the number typed
    const char* alert;
};

// The step around frame 5 offers frames 2 to 4, the one around frame 1 offers only frame 0, and
// frame 6 is a step by itself with nothing to offer. Each alert names the choices left, and a step
// without any gets the same alert whatever number is typed.
TEST_F(StepDemo, AMouseoverOutsideTheStepIsRefusedWithNothingChanged)
{
    const Refusal cases[] = {
        {5, -1, 5, "Already a Click\tPlease choose a frame from 2 to 4"},
        {5, -1, 1, "Frame is outside the Step\tPlease choose a frame from 2 to 4"},
        {5, -1, 6, "Frame is outside the Step\tPlease choose a frame from 2 to 4"},
        {1, -1, 3, "Frame is outside the Step\t0 is the only frame available in the Step"},
        {1, -1, 1, "Already a Click\t0 is the only frame available in the Step"},
        {6, -1, 5, "No Frames in the Step\tThis Step has no frames to use for Mouseover"},
        {6, -1, 6, "No Frames in the Step\tThis Step has no frames to use for Mouseover"},
        {4, 3, 3, "Frame is Hidden\tPlease choose a visible frame in this Step"},
    };
    for (const Refusal& c : cases) {
        layout();
        // Hiding comes first, so the current index counts in the shortened table: with frame 3
        // gone, index 4 is the click frame numbered 5.
        if (c.hide >= 0) hideFrameAndRemoveInstructions(c.hide, -1);
        gCurrEditFrame = c.current;
        const int frames = gFrameCount, instrs = gInstrCount;
        // Taken after the hiding, so that a difference can only come from the refused call.
        std::vector<std::vector<std::string>> before;
        for (int f = 0; f < gFrameCount; f++) before.push_back(instrsOf(f));
        EXPECT_EQ(changeToMouseover(c.number), -1) << c.alert;
        EXPECT_EQ(lastAlert(), c.alert);
        EXPECT_EQ(gFrameCount, frames) << c.alert;
        EXPECT_EQ(gInstrCount, instrs) << c.alert;
        for (int f = 0; f < gFrameCount; f++) EXPECT_EQ(instrsOf(f), before[f]) << c.alert;
        EXPECT_EQ(gCurrEditFrame, c.current);
    }
}

// A choice and the table it must leave. The click frame follows the mouseover directly, so
// choosing number 2 puts the mouseover at index 2 and the frame still numbered 5 at index 3.
struct Pair {
    int number;
    int frames, current;   // afterwards
    int m;                 // index of the new mouseover frame
    std::string note;      // the note both frames show
    int noteX, noteY;
};

TEST_F(StepDemo, AChosenMouseoverDeletesTheFramesUpToTheClickAndSharesOneNote)
{
    const Pair cases[] = {
        // The frame right before the click: nothing deleted; neither frame
        // had a note, so both get the standard one.
        {4, 8, 5, 4, "Click in a red box", -999, -999},
        // Two frames deleted; the mouseover's note (shared with frame 1)
        // and its position go to the click frame too.
        {2, 6, 3, 2, "Press the highlighted button to go on.", 5, 6},
    };
    for (const Pair& c : cases) {
        layout();
        // A click that leads past the deleted frames, and one into them.
        gInstrData[gInstrCount++] = instr(6, 'U', 7, 1, 1, 2, 2);
        // Frame 3 is deleted when 2 is chosen, so this target has to be moved to a frame that
        // still exists.
        gInstrData[gInstrCount++] = instr(0, 'U', 3, 1, 1, 2, 2);
        gCurrEditFrame = 5;
        EXPECT_EQ(changeToMouseover(c.number), 1) << c.number;
        const int m = c.m, K = c.m + 1;
        EXPECT_EQ(gFrameCount, c.frames);
        EXPECT_EQ(gCurrEditFrame, c.current) << "the click frame stays shown";
        EXPECT_EQ(gFrameData[m].frameNumber, c.number);
        EXPECT_EQ(gFrameData[K].frameNumber, 5);
        EXPECT_EQ(nameOf(m), "Mouseover");
        EXPECT_EQ(nameOf(K), "Frame 5");
        EXPECT_EQ(instrsOf(m), std::vector<std::string>{boxed('M', -1)});
        // The click frame keeps its click and gains a mouse-leave that leads back to the mouseover
        // frame.
        EXPECT_EQ(instrsOf(K), (std::vector<std::string>{boxed('L', -1), boxed('E', m)}));
        // Both frames hold the same slot, not two equal texts, so a later edit of the note shows
        // on both.
        EXPECT_EQ(gFrameData[m].noteText, gFrameData[K].noteText);
        EXPECT_EQ(noteOf(K), c.note);
        EXPECT_EQ(gFrameData[K].noteX, c.noteX);
        EXPECT_EQ(gFrameData[m].noteY, c.noteY);
        const int removed = 8 - c.frames;
        // With 2 chosen, two frames go: old frame 6 is now at index 4 and its target 7 has become
        // 5. With 4 chosen nothing moves.
        EXPECT_EQ(instrsOf(6 - removed).back(), "U 1,1,2,2 >" + std::to_string(7 - removed));
        // The target into the deleted frames ends on the new mouseover: 3 becomes 2 when 2 is
        // chosen and stays 3 when 4 is chosen.
        EXPECT_EQ(instrsOf(0).back(), "U 1,1,2,2 >" + std::to_string(3 - (c.number < 3)));
        EXPECT_EQ(soundTables(), std::vector<std::string>{});
    }
}

struct NoteCase {
    const char* name;
    bool clickNote, overNote, overShared;
    const char* shown;   // the shared note afterwards
    int x, y;            // its position on both frames
    bool overFreed;      // the mouseover's own note slot was freed
};

// The click frame's note wins over the mouseover's, and the position comes from the frame whose
// note is kept. Without any note, the standard text goes to the click frame's position.
TEST_F(StepDemo, ThePairTakesTheClickFramesNoteWhereItHasOne)
{
    const NoteCase cases[] = {
        {"click only", true, false, false, "click note", 11, 12, false},
        {"mouseover only", false, true, false, "over note", 21, 22, false},
        {"both", true, true, false, "click note", 11, 12, true},
        {"both, the mouseover's shared", true, true, true, "click note", 11, 12, false},
        {"neither", false, false, false, "Click in a red box", 11, 12, false},
    };
    for (const NoteCase& c : cases) {
        layout();
        // These references stay good over the call, because choosing the frame right before the
        // click deletes nothing and indexes 4 and 5 do not shift.
        FrameRecord& over = gFrameData[4];
        FrameRecord& click = gFrameData[5];
        click.noteX = 11;
        click.noteY = 12;
        over.noteX = 21;
        over.noteY = 22;
        if (c.clickNote) click.noteText = demoStoreNewTextValue("click note");
        if (c.overNote) over.noteText = demoStoreNewTextValue("over note");
        // A further user of the slot: replacing the mouseover's note must then leave the text in
        // place for frame 0.
        if (c.overShared) gFrameData[0].noteText = over.noteText;
        const int64_t overOwn = over.noteText;
        gCurrEditFrame = 5;
        ASSERT_EQ(changeToMouseover(4), 1) << c.name;
        EXPECT_EQ(over.noteText, click.noteText) << c.name;
        EXPECT_EQ(noteOf(4), c.shown) << c.name;
        EXPECT_EQ(over.noteX, c.x) << c.name;
        EXPECT_EQ(over.noteY, c.y) << c.name;
        EXPECT_EQ(click.noteX, c.x) << c.name;
        // Applies only where the mouseover had a note and lost it to the click frame's. In the
        // "mouseover only" case its slot becomes the shared one and has to stay.
        if (overOwn > 0 && overOwn != over.noteText) {
            EXPECT_EQ(inUse(overOwn), !c.overFreed) << c.name;
        }
    }
}

TEST_F(StepDemo, AnEarlierMouseoverTakesTheOldOnesInstructionsWithTheBoxReset)
{
    // Frame 4 is already the mouseover, with an extra click past the step.
    setTable({
        instr(0, 'T', -1, 500),
        box(1, 'L', -1),
        instr(2, 'T', -1, 100),
        instr(3, 'T', -1, 100),
        instr(4, 'M', -1, 1, 2, 3, 4),
        instr(4, 'U', 7, 5, 6, 7, 8),
        box(5, 'L', -1),
        box(5, 'E', 4),
        instr(6, 'L', -1, kBox2L, kBox2T, kBox2R, kBox2B),
        box(7, 'L', 0),
    });
    demoUpdateTextValue((int)gFrameData[4].nameText, "Mouseover");
    gCurrEditFrame = 4;
    // Started from the old mouseover frame, not from the click. Frames 3 and 4 are deleted, so the
    // click frame moves from index 5 to 3.
    EXPECT_EQ(changeToMouseover(2), 1);
    EXPECT_EQ(gFrameCount, 6);
    EXPECT_EQ(gCurrEditFrame, 2) << "the deleted mouseover hands the selection on";
    // The old mouseover's box 1,2,3,4 is replaced by the click frame's box. Its extra click moves
    // along unchanged but for the target, which drops from 7 to 5 with the two deleted frames.
    EXPECT_EQ(instrsOf(2), (std::vector<std::string>{boxed('M', -1), "U 5,6,7,8 >5"}));
    EXPECT_EQ(instrsOf(3), (std::vector<std::string>{boxed('L', -1), boxed('E', 2)}))
        << "the click frame's mouse-leave is reused, not doubled";
    EXPECT_EQ(nameOf(2), "Mouseover");
    EXPECT_EQ(soundTables(), std::vector<std::string>{});
}

TEST_F(StepDemo, SetOnTheStandardTabChoosesTheMouseoverAndCountsTheCommand)
{
    start();
    ASSERT_EQ(gCurrEditFrame, 5);   // step 2's click frame
    EXPECT_EQ(field("MouseoverEditBox"), "4");

    setField("MouseoverEditBox", "");
    EXPECT_EQ(press("Set"), 11);
    EXPECT_EQ(gPendingSave, 0) << "nothing typed: nothing done";

    // Frame 4 lies between the choice and the click and is deleted: eight frames become seven, and
    // the click frame shown moves from index 5 to 4.
    setField("MouseoverEditBox", "3");
    EXPECT_EQ(press("Set"), 11);
    EXPECT_EQ(gPendingSave, 1);
    EXPECT_EQ(gFrameCount, 7);
    EXPECT_EQ(gCurrEditFrame, 4);
    EXPECT_EQ(nameOf(3), "Mouseover");

    key(38);   // the mouseover frame: its own number in the field
    ASSERT_EQ(gCurrEditFrame, 3);
    EXPECT_EQ(field("MouseoverEditBox"), "3");
    // The field holding "0" is a real choice, unlike the empty one, and is refused. The range now
    // ends at 3, since frame 4 is gone.
    setField("MouseoverEditBox", "0");
    EXPECT_EQ(press("Set"), 11);
    EXPECT_EQ(lastAlert(), "Frame is outside the Step\tPlease choose a frame from 2 to 3");

    press("Save");
    EXPECT_EQ(gPendingSave, 0);
    EXPECT_EQ(demoCheckFolder(dir, "Edit"), std::vector<std::string>{});
}

// The names and the instruction type given to frames 4 and 5 before the key, and what must be
// found afterwards. nextWaits tells whether frame 5 turns into a wait.
struct BackToClick {
    const char* name;
    const char* currentName;
    int currentType;
    const char* nextName;
    const char* currentAfter, *nameAfter;
    bool nextWaits;
};

// The two frames are judged apart. Frame 4 becomes a click only if it has both the name
// "Mouseover" and an 'M' instruction; frame 5 becomes a wait whenever its name is "Click", even if
// frame 4 stays as it was.
TEST_F(StepDemo, ControlCTurnsAMouseoverPairBackIntoAClick)
{
    const BackToClick cases[] = {
        {"a pair", "Mouseover", 'M', "Click", "L", "Click", true},
        {"not a mouseover before a Click", "Frame 4", 'M', "Click", "M", "Frame 4", true},
        {"a Mouseover name on a wait", "Mouseover", 'T', "Click", "T", "Mouseover", true},
        {"no Click after", "Mouseover", 'M', "Frame 5", "L", "Click", false},
    };
    for (const BackToClick& c : cases) {
        layout();
        if (c.currentType == 'M') gInstrData[4] = box(4, 'M', -1);
        gInstrData[gInstrCount++] = box(5, 'E', 4);
        demoUpdateTextValue((int)gFrameData[4].nameText, c.currentName);
        demoUpdateTextValue((int)gFrameData[5].nameText, c.nextName);
        gCurrEditFrame = 4;
        // Kept before the key press, because the frame is given another name and its old slot can
        // then no longer be found through it.
        const int64_t clickName = gFrameData[5].nameText;
        start();
        EXPECT_EQ(key(67, 2), 11) << c.name;
        EXPECT_EQ(gPendingSave, 1) << c.name;
        EXPECT_EQ(instrsOf(4)[0].substr(0, 1), c.currentAfter) << c.name;
        EXPECT_EQ(nameOf(4), c.nameAfter) << c.name;
        EXPECT_EQ(gFrameCount, 8);
        EXPECT_EQ(gFrameData[5].frameNumber, 5);
        if (c.nextWaits) {
            // The wait lasts as long as the recording took from record 5 to record 6, but at most
            // 999 ms: a gap of 1500 gives "T 999".
            int64_t ms = demo.rec.records[6].timeMs - demo.rec.records[5].timeMs;
            if (ms > 999) ms = 999;
            EXPECT_EQ(instrsOf(5), std::vector<std::string>{"T " + std::to_string(ms) + " >-1"})
                << c.name;
            EXPECT_EQ(nameOf(5), "wait") << c.name;
            EXPECT_EQ(gFrameData[5].noteText, 0) << c.name;
            EXPECT_FALSE(inUse(clickName)) << "the old name's slot is free again";
        } else {
            EXPECT_EQ(instrsOf(5), (std::vector<std::string>{boxed('L', -1), boxed('E', 4)}))
                << c.name;
        }
        EXPECT_EQ(soundTables(), std::vector<std::string>{}) << c.name;
        pal_TestDetach();
    }
    layout();
    // Called directly on the last of the eight frames, where there is no following frame to turn
    // into a wait; its click must stay as it is.
    gCurrEditFrame = 7;
    mouseOverToClick();
    EXPECT_EQ(instrsOf(7), std::vector<std::string>{boxed('L', 0)}) << "the last frame";
}

}  // namespace
