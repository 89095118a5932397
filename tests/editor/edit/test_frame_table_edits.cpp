// Deleting, hiding and showing frames of a loaded demo, singly and by the
// editor's range fields: indices and targets renumbered, texts freed only
// when nothing refers to them, hidden frames found again in the recording,
// and the demo sound for the checker after every edit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/edit/frame_table_edits.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/recgen.h"

namespace {

// The instruction fields these tests vary; setInstructions() writes zero to the remaining ones.
struct In {
    // Both are indices into the visible frames, not frame numbers. Target -1 names no frame.
    int frame, target;
    char type;
    // Milliseconds for type 'T'; the other types leave it 0 here.
    int left;
};

// The functions under test work on global tables, so a test calls makeDemo() first and sets names
// or instructions after it. The recording also lies on disk, because showing a hidden frame reads
// it again.
class FrameEdits : public ::testing::Test {
protected:
    std::string dir, dmr;
    // Kept after the build, so that tests can compare a frame's offsets with those of its record.
    GenRecording rec;

    void SetUp() override
    {
        pal_InitPAL();
        dir = demoTestDir("frame_edits");
        pkgTestUseAlertLog(dir);
    }

    // A demo of one frame per record; record times in ms (100 ms apart by default).
    void makeDemo(int records, const std::vector<int64_t>& times = {},
                  const std::vector<int>& fullAt = {})
    {
        // Step n - 1 makes record n; record 0 is the full first record at 0 ms.
        std::vector<RecGenStep> steps(records - 1);
        for (int n = 1; n < records; n++) {
            RecGenStep& s = steps[n - 1];
            s.kind = RECGEN_CHANGE;
            // The 6 x 4 change starts at x 0 to 4 and y 0 to 2, so it stays inside the 24 x 16
            // picture. The seed differs from record to record.
            s.x = n % 5;
            s.y = n % 3;
            s.w = 6;
            s.h = 4;
            s.seed = 100 + n;
            // Record 0 is full anyway and needs no entry in fullAt; the loop starts at 1.
            for (int f : fullAt)
                if (f == n) s.kind = RECGEN_FULL;
            // times is indexed by record number, so times[0] is a placeholder that is not read.
            // Records past its end keep the default spacing.
            if ((size_t)n < times.size()) s.timeMs = times[n];
        }
        rec = recgenBuild(24, 16, steps);
        // Tests index rec.offsets by record number, which needs exactly one offset per record.
        ASSERT_EQ((int)rec.offsets.size(), records);
        const std::string folder = dir + "/Demos/Edits/";
        std::filesystem::create_directories(folder);
        dmr = folder + "Edits.DMR";
        ASSERT_TRUE(recgenWriteFile(rec, dmr));
        DemoWriterOptions opt;
        // Fills one frame per record, so at this point index, frame number and record number
        // agree. Deleting or hiding shifts the indices, while the numbers stay.
        demoFillTables(rec, opt);
        // Path and name together must lead to the file just written: Demos/, then Edits/Edits.DMR.
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", dir.c_str());
        snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Edits");
    }

    // Replaces the whole instruction table, including what makeDemo() put there.
    void setInstructions(const std::vector<In>& list)
    {
        gInstrCount = 0;
        for (const In& i : list) gInstrData[gInstrCount++] = {i.frame, i.target, i.type, i.left, 0, 0, 0};
    }
    // Gives one text per instruction in table order: frame, type letter, target, and the wait for
    // 'T'. For example, "2T-1/40" is frame 2, no target, 40 ms.
    std::vector<std::string> instructions()
    {
        std::vector<std::string> out;
        for (int r = 0; r < gInstrCount; r++) {
            const InstrRecord& in = gInstrData[r];
            out.push_back(std::to_string(in.frame) + (char)in.type + std::to_string(in.target) +
                          (in.type == 'T' ? "/" + std::to_string(in.left) : ""));
        }
        return out;
    }
    // The frame numbers in index order, which show what frames are visible and where.
    std::vector<int64_t> numbers()
    {
        std::vector<int64_t> out;
        for (int f = 0; f < gFrameCount; f++) out.push_back(gFrameData[f].frameNumber);
        return out;
    }
    std::string nameOf(int frame)
    {
        char text[DEMO_TEXT_BYTES];
        demoGetTextValue((int)gFrameData[frame].nameText, text);
        return text;
    }
    // Points this one frame at a new text slot. Frames that share its former slot keep their name.
    void setName(int frame, const char* text)
    {
        gFrameData[frame].nameText = demoStoreNewTextValue(text);
    }
    // The first field of a text record is 1 while the slot is allocated.
    bool inUse(int64_t slot) { return gTxtRecData[slot][0] == 1; }
    // The checker compares the tables with the recording and returns its complaints; an empty list
    // means none.
    void expectSound() { EXPECT_EQ(demoCheckTables(dmr), std::vector<std::string>{}); }

    // nullptr leaves a field out altogether, while "" creates it empty. The range functions must
    // treat both as missing for From.
    void setRange(const char* from, const char* to)
    {
        pal_InitPAL();
        PalRect a = {10, 10, 100, 18}, b = {10, 40, 100, 18};
        if (from) pal_MarkTextEditRect("FromFrameEditBox", &a, from, 9, 0xFFFFFF);
        if (to) pal_MarkTextEditRect("ToFrameEditBox", &b, to, 9, 0xFFFFFF);
    }
};

TEST_F(FrameEdits, DeleteRenumbersInstructionsAndTargets)
{
    makeDemo(5);
    // Two instructions belong to frame 2, and two others target it. The table is deliberately not
    // sorted by frame, so that kept order can be told from sorting.
    setInstructions({{0, 2, 'L', 0}, {1, 0, 'L', 0}, {2, -1, 'T', 300}, {3, 2, 'L', 0}, {4, 4, 'K', 0},
                     {2, 1, 'L', 0}, {3, -1, 'T', 40}});
    // Frames and targets above 2 drop by one, so 4K4 becomes 3K3. Target 2 becomes 1, so 3L2
    // becomes 2L1.
    deleteFrame(2);
    EXPECT_EQ(gFrameCount, 4);
    EXPECT_EQ(numbers(), (std::vector<int64_t>{0, 1, 3, 4}));
    // The removed frame's own instructions go; order stays; a target that
    // named it names the frame before it; targets 0 and -1 stay.
    EXPECT_EQ(instructions(), (std::vector<std::string>{"0L1", "1L0", "2L1", "3K3", "2T-1/40"}));
    expectSound();

    // With the first frame gone, target 1 becomes 0, while target 0 stays 0 and now names the new
    // first frame. 1L0 thus becomes 0L0, and 2L1 becomes 1L0.
    deleteFrame(0);
    EXPECT_EQ(instructions(), (std::vector<std::string>{"0L0", "1L0", "2K2", "1T-1/40"}));
    expectSound();

    // Out-of-range indices and a one-frame demo change nothing.
    for (int bad : {-1, 4, 99}) {
        deleteFrame(bad);
        EXPECT_EQ(gFrameCount, 3) << bad;
    }
    // Two more deletions leave one frame, and the third call must refuse, since a demo keeps at
    // least one.
    deleteFrame(0);
    deleteFrame(0);
    ASSERT_EQ(gFrameCount, 1);
    deleteFrame(0);
    EXPECT_EQ(gFrameCount, 1);
    expectSound();
}

TEST_F(FrameEdits, DeleteFreesTextSlotsOnlyWhenUnused)
{
    makeDemo(6);
    // The writer's frames 1 and 2 share one note; frames 3 and 4 share a name.
    const int64_t note = gFrameData[1].noteText;
    // The rest of the test depends on this sharing by the writer, so it stops here if the layout
    // changes.
    ASSERT_GT(note, 0);
    ASSERT_EQ(gFrameData[2].noteText, note);
    const int64_t name = demoStoreNewTextValue("shared");
    gFrameData[3].nameText = gFrameData[4].nameText = name;
    const int64_t own = gFrameData[0].nameText;
    ASSERT_GT(own, 0);

    // Each deletion slides the next frame into index 1, so the four calls remove the original
    // frames 1, 2, 3 and 4 in turn.
    deleteFrame(1);
    EXPECT_TRUE(inUse(note)) << "frame 2 still shows the note";
    deleteFrame(1);
    EXPECT_FALSE(inUse(note)) << "its last user is gone";
    deleteFrame(1);
    EXPECT_TRUE(inUse(name));
    deleteFrame(1);
    EXPECT_FALSE(inUse(name));
    // Original frame 0 is the sole user of this name, so one deletion frees it.
    deleteFrame(0);
    EXPECT_FALSE(inUse(own));
    expectSound();
}

TEST_F(FrameEdits, HideKeepsTextsAndFollowsTheRenumbering)
{
    makeDemo(5);
    setInstructions({{0, 1, 'L', 0}, {1, 0, 'L', 0}, {2, 4, 'L', 0}, {3, 0, 'R', 0}, {4, 2, 'L', 0}});
    const int64_t name0 = gFrameData[0].nameText;
    // The first argument is an index; the second, a frame number, counts when the index is -1.
    HiddenFrame h = hideFrameAndRemoveInstructions(0, 0);
    EXPECT_EQ(h.index, 0);
    // instrCount is the number of instructions left after the hiding, not the number removed: five
    // less one.
    EXPECT_EQ(h.instrCount, 4);
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 2, 3, 4}));
    // Targets 0 now name the former frame 1.
    EXPECT_EQ(instructions(), (std::vector<std::string>{"0L0", "1L3", "2R0", "3L1"}));
    EXPECT_TRUE(inUse(name0)) << "a hidden frame's texts stay allocated";
    expectSound();

    // By number; a number that is not visible changes nothing.
    h = hideFrameAndRemoveInstructions(-1, 3);
    // The visible numbers are 1, 2, 3, 4, so number 3 sits at index 2.
    EXPECT_EQ(h.index, 2);
    EXPECT_EQ(numbers(), (std::vector<int64_t>{1, 2, 4}));
    h = hideFrameAndRemoveInstructions(-1, 3);
    EXPECT_EQ(h.index, -1);
    EXPECT_EQ(gFrameCount, 3);
    // 3 equals the frame count and is the first index past the end. -2 must not be taken for the
    // search by number, which is -1.
    for (int bad : {-2, 3, 50}) EXPECT_EQ(hideFrameAndRemoveInstructions(bad, 0).index, -1) << bad;
    expectSound();
}

TEST_F(FrameEdits, HidingAMouseoverFrameDropsTheClickFramesWayBack)
{
    for (bool clickFollows : {true, false}) {
        SCOPED_TRACE(clickFollows ? "Mouseover then Click" : "Mouseover then another frame");
        makeDemo(5);
        setName(1, "Mouseover");
        // The name of the following frame is the one thing that differs between the two rounds, so
        // it decides what happens to the 'E' instruction.
        setName(2, clickFollows ? "Click" : "wait");
        // Frame 1 leads to frame 2 by 'M', and frame 2 leads back by 'E'. The second 'E', to frame
        // 0, has nothing to do with the hidden frame and must survive both rounds.
        setInstructions({{0, -1, 'T', 100}, {1, 2, 'M', 0}, {2, 3, 'L', 0}, {2, 1, 'E', 0}, {2, 0, 'E', 0},
                         {3, -1, 'T', 100}, {4, 0, 'L', 0}});
        HiddenFrame h = hideFrameAndRemoveInstructions(1, 0);
        EXPECT_EQ(h.index, 1);
        // Before a Click frame, the 'E' that targeted the hidden frame is dropped. Otherwise it
        // follows the usual rule and names the frame before, which gives "1E0" twice.
        if (clickFollows)
            EXPECT_EQ(instructions(), (std::vector<std::string>{"0T-1/100", "1L2", "1E0", "2T-1/100", "3L0"}));
        else
            EXPECT_EQ(instructions(),
                      (std::vector<std::string>{"0T-1/100", "1L2", "1E0", "1E0", "2T-1/100", "3L0"}));
        EXPECT_EQ(h.instrCount, gInstrCount);
        expectSound();
    }
}

TEST_F(FrameEdits, ShowFindsTheRecordAgainWithItsWait)
{
    // Records 100 ms apart but for a 1.5 s gap after record 2; full records at 4 and 7.
    makeDemo(9, {0, 100, 200, 1700, 1800, 1900, 2000, 2100, 2200}, {4, 7});
    // Hidden by number, so an earlier hiding does not shift what the next one means.
    for (int n : {8, 7, 6, 5, 2}) ASSERT_GE(hideFrameAndRemoveInstructions(-1, n).index, 0);
    ASSERT_EQ(numbers(), (std::vector<int64_t>{0, 1, 3, 4}));
    // Hiding has already removed instructions, so the count is taken here; each frame shown must
    // then add exactly one.
    const int before = gInstrCount;

    struct {
        int number, want;
        int64_t waitMs;
    } cases[] = {
        {8, 4, 0},                       // the last record waits 0 ms; the walk passes full record 7
        {2, 2, 999},                     // the 1.5 s gap is capped
        {7, 5, 100},                     // a full record itself
        {6, 5, 100},                     // rebuilt from the full record 4
        {5, 5, 100},
        {3, SHOW_ERR_VISIBLE, 0},
        {9, SHOW_ERR_NO_RECORD, 0},
        {-1, SHOW_ERR_NEGATIVE, 0},
    };
    int shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const int count = gFrameCount;
        int at = showFrameAndAddInstruction(c.number);
        EXPECT_EQ(at, c.want);
        // A negative result is an error code and must leave the tables as they were.
        if (at < 0) {
            EXPECT_EQ(gFrameCount, count);
            continue;
        }
        shown++;
        const FrameRecord& f = gFrameData[at];
        EXPECT_EQ(f.frameNumber, c.number);
        EXPECT_EQ(f.recordOffset, rec.offsets[c.number]);
        // The base is the nearest full record at or before the frame's own: record 4 for number 6,
        // record 7 for number 8, and itself for number 7.
        EXPECT_EQ(f.baseOffset, rec.lastFull[c.number]);
        // The frame comes back as a plain wait: its former name and note are not restored.
        EXPECT_EQ(nameOf(at), "wait");
        EXPECT_EQ(f.noteText, 0);
        EXPECT_EQ(f.noteX, -999);
        EXPECT_EQ(f.noteY, -999);
        // The new wait is appended at the end of the instruction table, not placed by frame order.
        const InstrRecord& last = gInstrData[gInstrCount - 1];
        EXPECT_EQ(last.frame, at);
        EXPECT_EQ(last.target, -1);
        EXPECT_EQ(last.type, 'T');
        EXPECT_EQ(last.left, c.waitMs);
        expectSound();
    }
    EXPECT_EQ(numbers(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(gInstrCount, before + shown);
    // The refused numbers are reported by return value alone, without an alert.
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(FrameEdits, ShowMovesInstructionsAndTargetsUp)
{
    makeDemo(4);
    ASSERT_GE(hideFrameAndRemoveInstructions(-1, 1).index, 0);
    // Set after the hiding, so the indices here count the visible frames 0, 2 and 3.
    setInstructions({{0, 1, 'L', 0}, {1, 2, 'L', 0}, {2, 0, 'L', 0}, {1, -1, 'T', 30}});
    // Number 1 goes in at index 1, so frames and targets from 1 up rise by one: 1L2 becomes 2L3.
    // Targets 0 and -1 stay. The new frame's own wait comes last.
    EXPECT_EQ(showFrameAndAddInstruction(1), 1);
    EXPECT_EQ(instructions(), (std::vector<std::string>{"0L2", "2L3", "3L0", "2T-1/30", "1T-1/100"}));
    expectSound();
}

TEST_F(FrameEdits, ShowingBetweenMouseoverAndClickTurnsTheMouseoverIntoAWait)
{
    for (bool clickIsLast : {false, true}) {
        SCOPED_TRACE(clickIsLast ? "click frame last" : "frames follow the click frame");
        // A fresh log for each round, because the alerts are compared as a whole list.
        pkgTestUseAlertLog(dir);
        makeDemo(6);
        // Visible: 0, 1 (Mouseover), 3 (Click) and, unless the click frame is last, 4 and 5.
        if (clickIsLast)
            for (int n : {5, 4, 2}) hideFrameAndRemoveInstructions(-1, n);
        else
            hideFrameAndRemoveInstructions(-1, 2);
        // The names are set after the hiding, when index 2 holds record 3, the frame that the new
        // one will push up to index 3.
        setName(1, "Mouseover");
        setName(2, "Click");
        if (clickIsLast)
            setInstructions({{0, -1, 'T', 100}, {1, 2, 'M', 0}, {2, 1, 'E', 0}, {2, 0, 'L', 0}});
        else
            setInstructions({{0, -1, 'T', 100}, {1, 2, 'M', 0}, {2, 1, 'E', 0}, {2, 3, 'L', 0},
                             {3, -1, 'T', 100}, {4, 0, 'L', 0}});

        int at = showFrameAndAddInstruction(2);
        ASSERT_EQ(at, 2);
        // With the click frame last, the pair stays and is merely renumbered: 'M' now targets 3,
        // and 'E' still targets 1.
        if (clickIsLast) {
            EXPECT_EQ(nameOf(1), "Mouseover");
            EXPECT_EQ(instructions(), (std::vector<std::string>{"0T-1/100", "1M3", "3E1", "3L0", "2T-1/100"}));
            EXPECT_TRUE(pkgTestAlerts().empty());
        } else {
            // With frames behind the click frame, the mouseover gives way to a 500 ms wait that
            // leads to the click frame at index 3. The way back, 2E1, is dropped, and the author
            // is told.
            EXPECT_EQ(nameOf(1), "wait");
            EXPECT_EQ(instructions(), (std::vector<std::string>{"0T-1/100", "1T3/500", "3L4", "4T-1/100", "5L0",
                                                                "2T-1/100"}));
            EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"Info\tMouseover was removed from frame 1"});
        }
        expectSound();
    }
}

TEST_F(FrameEdits, ShowRefusesAFullFrameTable)
{
    makeDemo(3);
    hideFrameAndRemoveInstructions(-1, 2);
    const int count = gFrameCount;
    // The count is raised by hand to reach the limit without a huge recording. The filler entries
    // get numbers from 1000 up, so number 2 is refused for lack of room and not as already
    // visible.
    gFrameCount = DEMO_MAX_FRAMES;
    for (int f = count; f < DEMO_MAX_FRAMES; f++) gFrameData[f].frameNumber = 1000 + f;
    EXPECT_EQ(showFrameAndAddInstruction(2), SHOW_ERR_FULL);
    EXPECT_EQ(gFrameCount, DEMO_MAX_FRAMES);
    // The filler entries hold nothing but a number, so the true count is put back.
    gFrameCount = count;
}

TEST_F(FrameEdits, ShowWithoutTheRecordingEndsTheProgram)
{
    makeDemo(3);
    hideFrameAndRemoveInstructions(-1, 1);
    remove(dmr.c_str());
    // The call runs in a child process, which ends with code 0. The alert is read back from the
    // log file, since the child's memory is gone.
    EXPECT_EXIT(showFrameAndAddInstruction(1), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"Exiting...\tUnexpected SFAAI002"});
}

TEST_F(FrameEdits, RangeFieldsAreCheckedFirst)
{
    makeDemo(6);
    struct {
        const char* from;
        const char* to;
        const char* alert;
    } cases[] = {
        {nullptr, nullptr, "No 'From Frame#'\tPlease Enter a frame number in 'From frame#'"},
        {"", "4", "No 'From Frame#'\tPlease Enter a frame number in 'From frame#'"},
        {"4", "3", "Bad Frame#s\t'To frame#' must be equal to or greater than 'From frame#'"},
        {"10", "260", "Too many Frames\tA maximum of 250 frames can be shown at one time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        // The limit holds for showing alone; hiding takes any width, as the range -3 to 900 below
        // shows.
        const bool showOnly = strncmp(c.alert, "Too many", 8) == 0;
        if (!showOnly) {
            pkgTestUseAlertLog(dir);
            setRange(c.from, c.to);
            EXPECT_EQ(hideFramesInRange(), 0);
            EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{c.alert});
        }
        // The log and the fields are set up again, so the second function is judged by its own
        // alert.
        pkgTestUseAlertLog(dir);
        setRange(c.from, c.to);
        EXPECT_EQ(showFramesInRange(), 0);
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{c.alert});
        EXPECT_EQ(gFrameCount, 6);
    }
    // 250 numbers are allowed: the range runs past the recording and shows nothing.
    pkgTestUseAlertLog(dir);
    // 10 to 259 is exactly 250 numbers. None of them has a record, and that gives a count of 0
    // without an alert.
    setRange("10", "259");
    EXPECT_EQ(showFramesInRange(), 0);
    EXPECT_TRUE(pkgTestAlerts().empty());
    // A range over every visible frame hides nothing.
    setRange("0", "5");
    // -1 tells this refusal from 0, the result after a bad field: at least one frame must stay
    // visible.
    EXPECT_EQ(hideFramesInRange(), -1);
    setRange("-3", "900");
    EXPECT_EQ(hideFramesInRange(), -1);
    EXPECT_EQ(gFrameCount, 6);
}

TEST_F(FrameEdits, RangeHideAndShowKeepTheCurrentFrame)
{
    struct {
        int current, afterHide;
    } cases[] = {{2, 2}, {9, 6}, {6, 4}, {5, 4}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        makeDemo(12);
        gCurrEditFrame = c.current;
        // The leading space and the trailing letter are ignored, so this reads as 5.
        setRange(" 5x", "7");  // read from the start of the text
        EXPECT_EQ(hideFramesInRange(), 3);
        EXPECT_EQ(numbers(), (std::vector<int64_t>{0, 1, 2, 3, 4, 8, 9, 10, 11}));
        EXPECT_EQ(gCurrEditFrame, c.afterHide);
        expectSound();

        setRange("5", "7");
        EXPECT_EQ(showFramesInRange(), 3);
        EXPECT_EQ(numbers(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        // A current frame that was hidden itself has moved to index 4 and is not brought back, so
        // just the others are checked: 9 went to 6 and returns to 9.
        if (c.current < 5 || c.current > 7) {
            EXPECT_EQ(gCurrEditFrame, c.current) << "the same frame again";
        }
        // Even frames that had other names before the hiding come back as waits.
        for (int f = 5; f <= 7; f++) EXPECT_EQ(nameOf(f), "wait");
        expectSound();
    }
    // A To field left empty means the one frame From names.
    makeDemo(6);
    // An empty To field is no error, unlike an empty From field.
    setRange("3", "");
    EXPECT_EQ(hideFramesInRange(), 1);
    EXPECT_EQ(numbers(), (std::vector<int64_t>{0, 1, 2, 4, 5}));
}

}  // namespace
