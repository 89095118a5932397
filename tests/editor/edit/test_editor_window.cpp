// The editor window's geometry and picture: window size and scale from the
// usable desktop, steps and their frames, the frame list with its colours,
// scrolling marks and row hits, and the whole picture at the editor's init.
#include "editor_fixture.h"

#include <unistd.h>

namespace {

using namespace edfix;

struct SizeCase {
    PalBounds area;
    int cropW, cropH;
    int scale, imageW, imageH, windowW, windowH;
};

TEST(EditorSizes, ScaleAndWindowFollowTheUsableDesktop) {
    const SizeCase cases[] = {
        // Room for the crop at full size: never enlarged.
        {{0, 0, 1920, 1103}, 64, 48, 1000, 64, 48, 1020, 710},
        {{0, 0, 1920, 1103}, 1400, 1000, 1000, 1400, 1000, 1800, 1080},
        // Too wide: the width left beside the panel decides, truncated.
        {{0, 0, 1440, 900}, 1920, 1080, 540, 1036, 583, 1436, 763},
        // An area that does not start at 0, 0.
        {{100, 25, 1380, 825}, 1000, 700, 878, 878, 614, 1278, 777},
        // Too tall: the height left after 23 pixels decides.
        {{0, 0, 1920, 623}, 800, 1200, 500, 400, 600, 1020, 710},
        // No usable area at all still gives a scale that can be divided by.
        {{0, 0, 0, 0}, 64, 48, 1, 0, 0, 1020, 710},
    };
    for (const SizeCase& c : cases) {
        gCropSize[2] = c.cropW;
        gCropSize[3] = c.cropH;
        editorSizesFor(&c.area);
        SCOPED_TRACE(testing::Message() << c.cropW << "x" << c.cropH << " in " << c.area.right);
        EXPECT_EQ(gDemoScale, c.scale);
        EXPECT_EQ(gEdSizes[0], 400);
        EXPECT_EQ(gEdSizes[1], 0);
        EXPECT_EQ(gEdSizes[2], c.imageW);
        EXPECT_EQ(gEdSizes[3], c.imageH);
        EXPECT_EQ(gEdSizes[6], c.windowW);
        EXPECT_EQ(gEdSizes[7], c.windowH);
    }
}

struct StepCase {
    int frame, first, last, step;
};

void expectSteps(const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases) {
        const int first[2] = {-1, 0}, last[2] = {-2, 0}, other[2] = {-3, 0};
        EXPECT_EQ(manageEditorLeftList(c.frame, first), c.first) << c.frame;
        EXPECT_EQ(manageEditorLeftList(c.frame, last), c.last) << c.frame;
        EXPECT_EQ(manageEditorLeftList(c.frame, other), 0) << c.frame;
        EXPECT_EQ(editorStepOfFrame(c.frame), c.step) << c.frame;
    }
}

void plainFrames(int count) {
    gFrameCount = count;
    for (int f = 0; f < count; f++) {
        memset(&gFrameData[f], 0, sizeof gFrameData[f]);
        gFrameData[f].frameNumber = f;
    }
}

TEST(EditorSteps, AClickOrRightClickFirstEndsAStep) {
    plainFrames(8);
    setSteps();
    expectSteps({{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 2, 3, 2}, {3, 2, 3, 2}, {4, 4, 6, 3},
                 {5, 4, 6, 3}, {6, 4, 6, 3}, {7, 7, 7, 4}});
}

TEST(EditorSteps, AClickBehindAMouseoverDoesNotEndAStep) {
    plainFrames(4);
    // Frame 0 clicks only after its mouseover; it still counts as ending
    // step 1 when a later frame's step is found.
    setTable({box(0, 'M', 1), box(0, 'L', 2), instr(1, 'T', -1, 100), box(2, 'L', -1),
              instr(3, 'T', -1, 100)});
    expectSteps({{0, 0, 2, 1}, {1, 1, 2, 1}, {2, 1, 2, 1}, {3, 3, 3, 2}});
    setTable({});
    expectSteps({{0, 0, 3, 1}, {2, 0, 3, 1}});
}

// One step of `frames` frames: only the last one clicks.
void oneLongStep(int frames) {
    plainFrames(frames);
    std::vector<InstrRecord> all;
    for (int f = 0; f + 1 < frames; f++) all.push_back(instr(f, 'T', -1, 100));
    all.push_back(box(frames - 1, 'L', 0));
    setTable(all);
}

int idleHandler(PalEvent*, char*) { return 1; }

struct RowCase {
    int frame, y, hit;
};

TEST(EditorList, RowsOfALongStepFollowTheShownFrame) {
    pal_InitPAL();
    pal_TestAttachHandler(1020, 710, idleHandler);   // 31 rows of 22 pixels
    oneLongStep(40);
    const RowCase cases[] = {
        {0, 31, 0},   {0, 31 + 22 * 30 + 21, 30}, {0, 31 + 22 * 31, -1},   // rows 0..30
        {5, 31, 5},   {5, 31 + 22 * 30, 35},                               // from the frame on
        {20, 31, 9},  {39, 31, 9},  {39, 31 + 22 * 30, 39},                 // the last 31
        {3, 30, -1},
    };
    for (const RowCase& c : cases) {
        const int point[2] = {40, c.y};
        EXPECT_EQ(manageEditorLeftList(c.frame, point), c.hit) << c.frame << " at " << c.y;
    }
    pal_TestDetach();
}

struct MarkCase {
    int frames, frame;
    bool top, bottom;
};

TEST(EditorList, PlusMarksShowTheStepGoesOn) {
    pal_InitPAL();
    pal_TestAttachHandler(1020, 710, idleHandler);
    const MarkCase cases[] = {
        {31, 0, false, false}, {31, 30, false, false},   // exactly the rows there are
        {32, 0, false, true},  {32, 31, true, false},
        {60, 20, true, true},
    };
    for (const MarkCase& c : cases) {
        oneLongStep(c.frames);
        pag_FillRect(0, 0, 0, 1020, 710, 0x000000);
        pag_FillRect(0, 0, 31, 160, 710 - 31, 0x444444);
        manageEditorLeftList(c.frame, nullptr);
        EXPECT_EQ(countColour(145, 20, 159, 52, 0xFFFFFF) > 0, c.top) << c.frames << "/" << c.frame;
        EXPECT_EQ(countColour(145, 688, 159, 709, 0xFFFFFF) > 0, c.bottom)
            << c.frames << "/" << c.frame;
    }
    pal_TestDetach();
}

TEST_F(EditorWindow, ListColoursMarkTheShownFrameAndQuickWaits) {
    start();
    // Step 3 (frames 4, 5, 6) with frame 6 shown; frame 4 is a 300 ms "wait".
    gCurrEditFrame = 6;
    drawEditor(6, 0);
    auto rowHas = [](int row, int colour) {
        return countColour(5, 31 + 22 * row, 150, 31 + 22 * row + 21, colour) > 0;
    };
    EXPECT_TRUE(rowHas(0, 0xAAAAAA));
    EXPECT_FALSE(rowHas(0, 0xFFFFFF));
    EXPECT_TRUE(rowHas(1, 0xFFFFFF));
    EXPECT_TRUE(rowHas(2, 0xDADF11));
    EXPECT_FALSE(rowHas(3, 0xFFFFFF)) << "the list ends with the step";

    struct WaitCase {
        std::vector<InstrRecord> frame4;
        bool grey;
    };
    const WaitCase waits[] = {
        {{instr(4, 'T', -1, 499)}, true},
        {{instr(4, 'T', -1, 500)}, false},
        {{instr(4, 'T', 5, 100)}, false},
        {{instr(4, 'T', -1, 100), instr(4, 'K', -1, 0)}, false},
    };
    for (const WaitCase& w : waits) {
        std::vector<InstrRecord> all = w.frame4;
        for (int k = 0; k < gInstrCount; k++)
            if (gInstrData[k].frame != 4) all.push_back(gInstrData[k]);
        setTable(all);
        drawEditor(6, 0);
        EXPECT_EQ(rowHas(0, 0xAAAAAA), w.grey) << w.frame4[0].left;
    }
    gCurrEditFrame = 4;
    drawEditor(4, 0);
    EXPECT_TRUE(rowHas(0, 0xDADF11)) << "the shown frame is yellow whatever its name";
}

TEST_F(EditorWindow, InitDrawsListFrameBoxesButtonsAndTheFramesTab) {
    start();
    EXPECT_EQ(gCurrEditFrame, 1);
    EXPECT_EQ(gCurrEditStep, 1);
    EXPECT_EQ(gFrameSize[0], kW);
    EXPECT_EQ(gFrameSize[1], kH);
    EXPECT_EQ(gCurrInstrList[0], 1);
    EXPECT_EQ(gCurrInstrList[1], -1);
    // The list of step 1: frame 0 white, frame 1 yellow.
    EXPECT_GT(countColour(5, 31, 150, 52, 0xFFFFFF), 0);
    EXPECT_GT(countColour(5, 53, 150, 74, 0xDADF11), 0);
    EXPECT_EQ(rgbAt(0, 5, 100), 0x444444);
    // The frame at x 400 at full scale, its click box red with corner handles.
    const int x = 400 + kBoxL - kCropX, y = kBoxT - kCropY;
    EXPECT_EQ(rgbAt(0, x + 10, y), 0xFF0000);
    EXPECT_EQ(rgbAt(0, x - 2, y - 2), 0xCCCCCC);
    for (const char* name : {"<", ">", "Help", "Exit", " Save ", "TestRun", "Advanced", "More >",
                             "Hide", "Set Name", "ExportPNG", "Edit Note", "Hide All", "Show All",
                             "ImportPNG", "Set Typing", "10% Faster", "10% Slower",
                             "Set All to Match First", "Set"})
        EXPECT_GE(findRect(name), 0) << name;
    EXPECT_LT(findRect("Standard"), 0) << "the shown tab is not a button";
    EXPECT_EQ(field("MouseoverEditBox"), "0") << "the frame before the click frame";
    EXPECT_GE(findField("FromFrameEditBox"), 0);
    EXPECT_GE(findField("ToFrameEditBox"), 0);
}

TEST_F(EditorWindow, AFrameWithoutGuidesShowsItsPictureUnchanged) {
    start();
    gCurrEditFrame = 5;
    drawEditor(5, 0);
    const std::vector<unsigned char>& pic = demo.rec.pictures[5];
    int wrong = 0;
    for (int y = 0; y < kCropH; y++)
        for (int x = 0; x < kCropW; x++) {
            const unsigned char* p = &pic[((size_t)(y + kCropY) * kW + x + kCropX) * 3];
            if (rgbAt(0, 400 + x, y) != ((p[2] << 16) | (p[1] << 8) | p[0])) wrong++;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(field("KeypressEditBox"), "0");
}

struct FirstControlCase {
    int frame;
    const char* fieldName;   // nullptr: no field for the first instruction
    const char* text;
    bool minus, plus;
};

TEST_F(EditorWindow, StandardTabControlsFollowTheFirstInstruction) {
    start();
    // Frame 0's click-free timed wait, the mouseover frame 2 and the first
    // frame as a click frame, which never shows the mouseover field.
    const FirstControlCase cases[] = {
        {0, nullptr, "", false, true},          // 500 ms: Slowest
        {2, "MouseoverEditBox", "2", false, false},
        {3, "MouseoverEditBox", "2", false, false},
        {4, nullptr, "", true, true},           // 300 ms: Slow
        {5, "KeypressEditBox", "0", false, false},
        {6, nullptr, "", false, false},
    };
    for (const FirstControlCase& c : cases) {
        drawEditor(c.frame, 0);
        if (c.fieldName)
            EXPECT_EQ(field(c.fieldName), c.text) << c.frame;
        else
            EXPECT_LT(findRect("Set"), 0) << c.frame;
        EXPECT_EQ(findRect("-") >= 0, c.minus) << c.frame;
        EXPECT_EQ(findRect("+") >= 0, c.plus) << c.frame;
    }
    setTable({box(0, 'L', -1)});
    drawEditor(0, 0);
    EXPECT_EQ(findField("MouseoverEditBox"), -1);
}

TEST_F(EditorWindow, SaveButtonTellsHowMuchIsUnsaved) {
    start();
    struct Look {
        int pending;
        const char* label;
    };
    const Look looks[] = {{0, " Save "}, {1, "Save"}, {10, "Save"}, {11, "Save"}};
    for (const Look& l : looks) {
        gPendingSave = l.pending;
        drawEditor(gCurrEditFrame, 0);
        EXPECT_GE(findRect(l.label), 0) << l.pending;
        if (l.pending == 0) {
            EXPECT_LT(findRect("Save"), 0);
        }
    }
    // Red face for many edits, yellow-white for a few.
    gPendingSave = 11;
    drawEditor(gCurrEditFrame, 0);
    int red = rgbAt(0, 188, 88);
    gPendingSave = 3;
    drawEditor(gCurrEditFrame, 0);
    int yellow = rgbAt(0, 188, 88);
    EXPECT_EQ(red >> 16, 0xFF);
    EXPECT_LT(red & 0xFF, 0x90);
    EXPECT_GT(yellow & 0xFF, 0xC0);
}

TEST_F(EditorWindow, RangeFieldsAreKeptOnlyWhenAsked) {
    start();
    setField("FromFrameEditBox", "3");
    setField("ToFrameEditBox", "5");
    drawEditor(gCurrEditFrame, 1);
    EXPECT_EQ(field("FromFrameEditBox"), "3");
    EXPECT_EQ(field("ToFrameEditBox"), "5");
    drawEditor(gCurrEditFrame, 0);
    EXPECT_EQ(field("FromFrameEditBox"), "");
    EXPECT_EQ(field("ToFrameEditBox"), "");
}

TEST_F(EditorWindow, AdvancedTabHoldsTheFramesLines) {
    start();
    gEditorTabToShow = 2;
    gCurrEditFrame = 3;
    drawEditor(3, 0);
    EXPECT_EQ(field("AdvancedTextEditBox"), "20,16,40,30 L\n20,16,40,30 E >2");
    EXPECT_GE(findRect("Standard"), 0);
    EXPECT_LT(findRect("Advanced"), 0);
    EXPECT_LT(findRect("Hide"), 0);
}

// The frame view never shows another frame's picture under a frame's boxes:
// a frame the recording cannot give is black with its number named.
TEST_F(EditorWindow, AFrameThatCannotBeRebuiltIsShownAsSuch) {
    start();
    gCurrEditFrame = 1;
    drawEditor(1, 0);
    ASSERT_EQ(truncate(demo.dmr.c_str(), gFrameData[2].recordOffset + 20), 0);
    gCurrEditFrame = 3;
    drawEditor(3, 0);
    int lit = 0;
    for (int y = 0; y < kCropH; y++)
        for (int x = 0; x < kCropW; x++) {
            EXPECT_EQ(rgbAt(1, x, y), 0x000000) << x << "," << y;
            if (rgbAt(0, 400 + x, y) == 0xFF0000) ADD_FAILURE() << "a red box at " << x << "," << y;
            if (rgbAt(0, 400 + x, y) != 0x000000) lit++;
        }
    EXPECT_GT(lit, 0) << "the text naming the frame";
    EXPECT_EQ(gCurrEditFrame, 3);
}

}  // namespace
