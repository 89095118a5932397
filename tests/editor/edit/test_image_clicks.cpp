// Presses, drags and releases on the editor's frame image: grabbing a box
// corner, resizing a box together with the same box in other frames,
// flipping and clamping, deleting a box by shrinking it, drawing a new click
// box, and moving or opening the speaker note.
#include "step_edits_fixture.h"

#include "editor/edit/image_clicks_boxes.h"
#include "editor/edit/image_clicks_screen.h"
#include "editor/edit/note_editor_screen.h"

namespace {

using namespace stepfix;

// At full scale a crop pixel x lies at window x + 399 (the image starts at
// 400 and the mapping counts from 399).
const int kImageX = 399;

class ImageClicks : public StepDemo {
protected:
    void SetUp() override
    {
        StepDemo::SetUp();
        imageClicksSetClock(testClock);
    }
    void TearDown() override
    {
        imageClicksSetClock(nullptr);
        StepDemo::TearDown();
    }
    // Press, drag through the points, release at the last, all in crop
    // pixels; heldMs between the press and the release.
    void drag(int x, int y, std::vector<std::pair<int, int>> to, int heldMs = 100)
    {
        EXPECT_EQ(click(x + kImageX, y), 1);
        ASSERT_EQ(gpal_CurrentEventHandler, imageClickHandler);
        clockNow() += heldMs;
        for (const auto& p : to) pal_TestSendEvent({115, p.first + kImageX, p.second, 0});
        pal_TestSendEvent({102, to.back().first + kImageX, to.back().second, 0});
    }
    // Frame 1 shows frame 2's note right across the small image: the box
    // tests take it away so that presses reach the boxes.
    void onFrame(int frame)
    {
        if (frame != 2) gFrameData[1].noteText = 0;
        gCurrEditFrame = frame;
        start();
    }
};

struct Grab {
    const char* name;
    std::vector<InstrRecord> boxes;   // frame 1's instructions
    int x, y;                         // the press, crop pixels
    int mode;                         // 997: a new box
    int anchorX, anchorY;
};

TEST_F(ImageClicks, APressWithin15PixelsOfACornerGrabsIt)
{
    const InstrRecord right = instr(1, 'L', -1, 44, 16, 60, 30);
    const Grab cases[] = {
        {"15 from the bottom right", {box(1, 'L', -1)}, 32 + 8, 24 + 7, 0, 12, 10},
        {"16 from it", {box(1, 'L', -1)}, 32 + 8, 24 + 8, 997, 0, 0},
        {"15 from the top right", {box(1, 'L', -1)}, 32 + 15, 10, 0, 12, 24},
        {"inside, far from corners", {box(1, 'L', -1)}, 22, 17, 997, 0, 0},
        {"a tie: the earlier box", {box(1, 'L', -1), right}, 34, 24, 0, 12, 10},
        {"a tie the other way round", {right, box(1, 'L', -1)}, 34, 24, 0, 52, 10},
        {"waits and keys have no corners", {instr(1, 'K', -1, 12, 10), box(1, 'L', -1)}, 12, 10,
         1, 32, 24},
    };
    for (const Grab& c : cases) {
        layout();
        std::vector<InstrRecord> all = {instr(0, 'T', -1, 500)};
        all.insert(all.end(), c.boxes.begin(), c.boxes.end());
        setTable(all);
        onFrame(1);
        EXPECT_EQ(click(c.x + kImageX, c.y), 1) << c.name;
        EXPECT_EQ(gEditorClickPt[2], c.mode) << c.name;
        if (c.mode != 997) {
            EXPECT_EQ(gEditorClickPt[0], c.anchorX) << c.name;
            EXPECT_EQ(gEditorClickPt[1], c.anchorY) << c.name;
        } else {
            EXPECT_EQ(gEditorClickPt[3], c.x) << c.name;
        }
        pal_TestDetach();
    }
}

TEST_F(ImageClicks, ResizingABoxMovesTheSameBoxInEveryFrame)
{
    for (int f : {2, 3, 4}) gInstrData[f] = box(f, 'M', -1);   // 5 other frames with the box
    onFrame(1);
    drag(32, 24, {{36, 28}, {42, 34}});
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    const std::string moved = "L 20,16,51,42 >-1";
    EXPECT_EQ(instrsOf(1), std::vector<std::string>{moved});
    for (int f : {2, 3, 4}) EXPECT_EQ(instrsOf(f), std::vector<std::string>{"M 20,16,51,42 >-1"});
    EXPECT_EQ(instrsOf(5), std::vector<std::string>{moved});
    EXPECT_EQ(instrsOf(7), std::vector<std::string>{"L 20,16,51,42 >0"});
    EXPECT_EQ(instrsOf(6), std::vector<std::string>{"L 44,30,60,44 >-1"});
    EXPECT_EQ(instrsOf(0), std::vector<std::string>{"T 500 >-1"});
    EXPECT_EQ(gPendingSave, 1);

    // The editor told the author how many other boxes followed.
    const int width = pal_GetTextWidth("5 matching Red Boxes were updated in other frames", 2) + 20;
    EXPECT_EQ(rgbAt(0, 430 + width - 6, 45), 0x444444);
    EXPECT_NE(rgbAt(0, 430 + width + 2, 45), 0x444444);
    EXPECT_EQ(gEditorClickPt[8], 0);

    press("Save");
    EXPECT_EQ(demoCheckFolder(dir, "Edit"), std::vector<std::string>{});
}

TEST_F(ImageClicks, DraggingShowsTheRubberBandAndTheDeleteHint)
{
    onFrame(1);
    EXPECT_EQ(click(32 + kImageX, 24), 1);
    pal_TestSendEvent({115, 40 + kImageX, 30, 0});
    EXPECT_EQ(gEditorClickPt[3], 40);
    EXPECT_EQ(gEditorClickPt[4], 30);
    // The band's top lies above row 100: the hint sits at the image's foot.
    EXPECT_EQ(rgbAt(0, 436, gEdSizes[3] - 70 + 22), 0x444444);
    EXPECT_EQ(instrsOf(1), std::vector<std::string>{"L 20,16,40,30 >-1"}) << "nothing yet";
}

struct Shape {
    int ax, ay, px, py;
    int l, t, r, b;
};

TEST_F(ImageClicks, TheDraggedRectangleFlipsAndStaysInsideTheCrop)
{
    const Shape cases[] = {
        {12, 10, 30, 20, 20, 16, 39, 28},      // the pointer's edges: +1 and +2
        {32, 24, 40, 30, 40, 30, 49, 38},      // the top-left dragged past the bottom-right
        {12, 10, 2, 3, 11, 9, 20, 16},         // up and left of the anchor
        {12, 10, 100, 100, 20, 16, 71, 53},    // beyond the crop's far edges
        {12, 10, -20, -20, 8, 6, 20, 16},      // beyond its near edges
    };
    for (const Shape& c : cases) {
        const int a[2] = {c.ax, c.ay}, p[2] = {c.px, c.py};
        InstrRecord out = {};
        imageDragRect(a, p, &out);
        out.type = 'L';
        EXPECT_EQ(show(out), show(instr(0, 'L', 0, c.l, c.t, c.r, c.b))) << c.px << "," << c.py;
    }
    onFrame(1);
    drag(12, 10, {{50, 40}});
    EXPECT_EQ(instrsOf(1), std::vector<std::string>{"L 40,30,59,48 >-1"});
}

struct Deletion {
    const char* name;
    std::vector<InstrRecord> three;   // frame 3's instructions (the box first)
    const char* alert;
    std::vector<std::string> after;
    const char* nameAfter;
};

TEST_F(ImageClicks, ShrinkingABoxDeletesItOrTurnsTheFrameIntoAWait)
{
    const InstrRecord other = instr(3, 'L', -1, kBox2L, kBox2T, kBox2R, kBox2B);
    const Deletion cases[] = {
        {"another box", {box(3, 'L', -1), other}, "Deleted\tThe Red Box was deleted",
         {"L 44,30,60,44 >-1"}, "Frame 3"},
        {"a key", {box(3, 'L', -1), instr(3, 'K', -1, 0)}, "Deleted\tThe Red Box was deleted",
         {"K 0 >-1"}, "Frame 3"},
        {"its twins go too", {box(3, 'L', -1), box(3, 'E', 2), other, box(3, 'U', -1)},
         "Deleted\tThe Red Box was deleted", {"L 44,30,60,44 >-1"}, "Frame 3"},
        {"the only box", {box(3, 'L', -1)}, "Deleted -> wait\tThis is now a 'wait' frame",
         {"T 500 >-1"}, "wait"},
        {"only twins", {box(3, 'L', 6), box(3, 'E', 2)}, "Deleted -> wait\tThis is now a 'wait' frame",
         {"T 500 >-1"}, "wait"},
    };
    for (const Deletion& c : cases) {
        layout();
        std::vector<InstrRecord> all = {instr(0, 'T', -1, 500), box(1, 'L', -1), instr(2, 'T', -1, 100)};
        all.insert(all.end(), c.three.begin(), c.three.end());
        all.push_back(instr(4, 'T', -1, 100));
        all.push_back(box(5, 'L', -1));
        setTable(all);
        onFrame(3);
        drag(32, 24, {{20, 15}, {15, 12}});
        EXPECT_EQ(lastAlert(), c.alert) << c.name;
        EXPECT_EQ(instrsOf(3), c.after) << c.name;
        EXPECT_EQ(nameOf(3), c.nameAfter) << c.name;
        EXPECT_EQ(instrsOf(5), std::vector<std::string>{"L 20,16,40,30 >-1"}) << "others stay";
        EXPECT_EQ(gPendingSave, 1) << c.name;
        EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
        EXPECT_EQ(soundTables(), std::vector<std::string>{}) << c.name;
        pal_TestDetach();
    }
}

TEST_F(ImageClicks, DeletingAMouseoversBoxDropsTheClickFramesWayBack)
{
    setTable({
        instr(0, 'T', -1, 500),
        box(1, 'L', -1),
        instr(2, 'T', -1, 100),
        box(3, 'M', -1),
        box(4, 'L', -1),
        box(4, 'E', 3),
        box(5, 'L', -1),
    });
    demoUpdateTextValue((int)gFrameData[3].nameText, "Mouseover");
    demoUpdateTextValue((int)gFrameData[4].nameText, "Click");
    onFrame(3);
    drag(12, 10, {{30, 20}, {29, 21}});   // the top-left corner onto the bottom-right
    EXPECT_EQ(lastAlert(), "Deleted -> wait\tThis is now a 'wait' frame");
    EXPECT_EQ(instrsOf(3), std::vector<std::string>{"T 500 >-1"});
    EXPECT_EQ(nameOf(3), "wait");
    EXPECT_EQ(instrsOf(4), std::vector<std::string>{"L 20,16,40,30 >-1"});
}

struct NewBox {
    const char* name;
    int frame;
    int w, h;                          // the drag from crop (50, 35)
    std::vector<std::string> after;
    const char* nameAfter;
    int pending;
};

TEST_F(ImageClicks, ADragOnNothingDrawsANewClickBoxWhenLargeEnough)
{
    const NewBox cases[] = {
        {"8 wide", 1, 8, 10, {"L 20,16,40,30 >-1"}, "Frame 1", 0},
        {"7 high", 1, 20, 7, {"L 20,16,40,30 >-1"}, "Frame 1", 0},
        {"9 x 8", 1, 9, 8, {"L 20,16,40,30 >-1", "L 58,41,68,51 >-1"}, "Frame 1", 1},
        {"upwards", 1, -9, -8, {"L 20,16,40,30 >-1", "L 50,33,58,41 >-1"}, "Frame 1", 1},
        {"on a wait", 0, 12, 9, {"L 58,41,71,52 >-1"}, "Click", 1},
    };
    for (const NewBox& c : cases) {
        layout();
        onFrame(c.frame);
        drag(50, 35, {{50 + c.w, 35 + c.h}});
        EXPECT_EQ(instrsOf(c.frame), c.after) << c.name;
        EXPECT_EQ(nameOf(c.frame), c.nameAfter) << c.name;
        EXPECT_EQ(gPendingSave, c.pending) << c.name;
        EXPECT_EQ(soundTables(), std::vector<std::string>{}) << c.name;
        pal_TestDetach();
    }
}

TEST_F(ImageClicks, APlainClickOnABoxListsTheBoxesUnderIt)
{
    onFrame(1);
    drag(22, 17, {{22, 17}});
    EXPECT_EQ(gPendingSave, 0);
    EXPECT_EQ(gEditorClickPt[8], 0);
    const int width = pal_GetTextWidth("20,16,40,30", 2) + 20;
    EXPECT_EQ(rgbAt(0, 430 + width - 6, 45), 0x444444);
    EXPECT_NE(rgbAt(0, 430 + width + 2, 45), 0x444444);
}

struct NoteDrag {
    const char* name;
    int dx, dy, heldMs;
    bool opensEditor;
    int noteX, noteY;   // frames 1 and 2 afterwards
};

TEST_F(ImageClicks, TheNoteMovesWithItsSharersOrOpensOnAShortClick)
{
    const NoteDrag cases[] = {
        {"a short click", 2, 0, 300, true, 7, 6},
        {"moved 10 px", 10, 0, 300, false, 15, 6},
        {"held long", 0, 3, 1500, false, 5, 9},
    };
    for (const NoteDrag& c : cases) {
        layout();
        onFrame(2);
        drag(8, 10, {{8 + c.dx, 10 + c.dy}}, c.heldMs);
        EXPECT_EQ(gpal_CurrentEventHandler == editSpeakerNoteHandler, c.opensEditor) << c.name;
        EXPECT_EQ(gFrameData[2].noteX, c.noteX) << c.name;
        EXPECT_EQ(gFrameData[2].noteY, c.noteY) << c.name;
        if (!c.opensEditor) {
            EXPECT_EQ(gFrameData[1].noteX, c.noteX) << c.name;
            EXPECT_EQ(gFrameData[1].noteY, c.noteY) << c.name;
            EXPECT_EQ(gFrameData[0].noteX, -999) << c.name;
        }
        EXPECT_EQ(gPendingSave, 1) << c.name;
        pal_TestDetach();
    }

    // Where frame 2's note was drawn, a frame without a note has nothing to grab.
    layout();
    onFrame(2);
    key(40);
    key(40);
    ASSERT_EQ(gCurrEditFrame, 4);
    EXPECT_EQ(click(8 + kImageX, 10), 1);
    EXPECT_EQ(gEditorClickPt[2], 997);
}

}  // namespace
