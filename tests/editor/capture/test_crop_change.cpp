// The crop change screens reached from the abstraction screen: the
// confirmation, the drag over the whole captured screen and the corner
// fine-tune, driven by events; every way out goes back to the abstraction
// screen, which loads the frames again with the crop chosen here.
#include <thread>

#include "abstract_fixture.h"
#include "editor/capture/crop_change.h"
#include "platform/pal_test.h"
#include "support/screen_drive.h"

using namespace abstractfix;

namespace {

// A 200 x 150 screen; the window file makes the guess {10, 10, 140, 110}.
const int kW = 200, kH = 150;
const char* const kWindows = "10,10,150,120\r\n10,10,150,120\r\n";
const int kGuess[4] = {10, 10, 140, 110};

// The drag screen's picture in the 900 x 600 window: scale 3613, at (89, 29).
const int kPicX = 89, kPicY = 29;

class CropChange : public AbstractTest {
protected:
    GenRecording rec;

    void SetUp() override {
        AbstractTest::SetUp();
        std::vector<RecGenStep> steps;
        for (int i = 1; i < 8; i++) steps.push_back(texture(i * 7, i * 5, 60, 40, 100 + i, i * 100));
        steps.push_back(click(60, 50, 900));
        rec = recgenBuild(kW, kH, steps, true, 1, kGrey);
        ASSERT_TRUE(recgenWriteFile(rec, recPath));
        writeFile(winPath, kWindows);
        gFrameSize[0] = -1;
        ASSERT_TRUE(openPreview());
    }
    void TearDown() override {
        waitForWorker();
        pal_TestDetach();
        pal_DisableAllTimers();
        for (int b = 1; b <= 3; b++) pal_DestroyWinBuff(b);
        AbstractTest::TearDown();
    }

    static bool waitForWorker() {
        return screenWaitFor([] { return gProgressDecaPercent.load() == 1000; }, kScreenDeadlineMs);
    }
    // Screen 30 with its worker done and the preview drawn.
    bool openPreview() {
        gProgressDecaPercent = 0;
        pal_TestAttachHandler(900, 600, abstractScreenHandler1);
        return afterWorker();
    }
    // Back on screen 30: its worker reloads the frames, then the preview.
    bool afterWorker() {
        if (gpal_CurrentEventHandler != abstractScreenHandler1) return false;
        if (!waitForWorker()) return false;
        return pal_TestSendEvent({PAL_EV_TIMER, 1, 0, 0}) == PAL_REDRAW;
    }
    static int press(const char* button) {
        for (int i = 0; i < PAL_CLICKRECTS && gpal_ClickableRectList[i].x != -999; i++) {
            if (strcmp(gpal_ClickableRectNames[i], button) != 0) continue;
            const PalRect& r = gpal_ClickableRectList[i];
            return pal_TestSendEvent({PAL_EV_MOUSEDOWN, r.x + 3, r.y + 3, 0});
        }
        ADD_FAILURE() << "no button " << button;
        return PAL_TEST_NOT_DELIVERED;
    }
    static bool has(const char* button) {
        for (int i = 0; i < PAL_CLICKRECTS && gpal_ClickableRectList[i].x != -999; i++)
            if (strcmp(gpal_ClickableRectNames[i], button) == 0) return true;
        return false;
    }
    void openDragScreen() {
        ASSERT_EQ(press("Change the Crop"), 1);
        ASSERT_EQ(gpal_CurrentEventHandler, abstractChangeCropHandler0);
        ASSERT_EQ(press("Change the Crop"), 1);
        ASSERT_EQ(gpal_CurrentEventHandler, abstractChangeCropHandler1);
    }
    static void drag(int x0, int y0, int x1, int y1) {
        pal_TestSendEvent({PAL_EV_MOUSEDOWN, x0, y0, 0});
        pal_TestSendEvent({PAL_EV_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, 0});
        pal_TestSendEvent({PAL_EV_MOUSEMOVE, x1, y1, 0});
        // The release's own point is not the drag's end.
        pal_TestSendEvent({PAL_EV_MOUSEUP, 5, 5, 0});
    }
    static std::vector<int> crop() {
        return {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
    }
    static std::vector<unsigned char> window() {
        const unsigned char* p = gpal_ImageBuffBits[0];
        return std::vector<unsigned char>(p, p + 900 * 600 * 4);
    }
};

TEST_F(CropChange, ConfirmationLeadsOnOrBackWithTheCropKept) {
    ASSERT_EQ(crop(), std::vector<int>(kGuess, kGuess + 4));
    ASSERT_EQ(press("Change the Crop"), 1);
    ASSERT_EQ(gpal_CurrentEventHandler, abstractChangeCropHandler0);
    EXPECT_TRUE(has("Do Not Change the Crop"));
    EXPECT_EQ(press("Do Not Change the Crop"), 1);
    ASSERT_TRUE(afterWorker());
    EXPECT_EQ(crop(), std::vector<int>(kGuess, kGuess + 4));
}

TEST_F(CropChange, DragScreenShowsTheWholeScreenOfTheShownFrame) {
    int shown = gPlayerFlags[10];
    openDragScreen();
    EXPECT_EQ(crop(), (std::vector<int>{0, 0, kW, kH}));
    EXPECT_EQ((std::vector<int>{gPlayerFlags[0], gPlayerFlags[1], gPlayerFlags[4]}),
              (std::vector<int>{kPicX, kPicY, 3613}));
    ASSERT_EQ(gpal_ImageBuffSize[1][0], kW);
    EXPECT_TRUE(recgenBufferMatches(rec.pictures[shown], kW, 1, 0, 0, kW, kH));

    // Stepping moves through the frames and stops at both ends.
    int last = gFrameCount - 1;
    for (int k = 0; k < gFrameCount + 2; k++) press("Frame Step >");
    EXPECT_EQ(gPlayerFlags[10], last);
    EXPECT_TRUE(recgenBufferMatches(rec.pictures[last], kW, 1, 0, 0, kW, kH));
    for (int k = 0; k < gFrameCount + 2; k++) press("Frame Step <");
    EXPECT_EQ(gPlayerFlags[10], 0);
    EXPECT_TRUE(recgenBufferMatches(rec.pictures[0], kW, 1, 0, 0, kW, kH));

    EXPECT_EQ(press("Help"), 1);
    EXPECT_NE(alertLogText().find("Set the Crop Rectangle\tTo set the crop rectangle, click in one "
                                  "corner"),
              std::string::npos);
    EXPECT_NE(alertLogText().find("cropping...\\n\\n\\n During Capture"), std::string::npos);
}

TEST_F(CropChange, DragsBecomeTheCrop) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<int> crop;
    } cases[] = {
        {199, 129, 560, 400, {30, 27, 100, 75}},
        {560, 400, 199, 129, {30, 27, 100, 75}},    // the other way round
        {199, 129, 899, 599, {30, 27, 170, 123}},   // ending past the picture: held to the screen
        {811, 570, 80, 10, {0, 0, kW, kH}},         // from the picture's corner past its other
    };
    for (const Case& c : cases) {
        openDragScreen();
        drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(gpal_CurrentEventHandler, abstractChangeCropHandler2) << c.x0;
        EXPECT_EQ(crop(), c.crop) << c.x0;
        EXPECT_EQ(gPlayerFlags[19], 0);
        ASSERT_EQ(press("Done"), 1);
        EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
        ASSERT_TRUE(afterWorker());
        // The abstraction kept the dragged crop and wrote it as the demo's.
        EXPECT_EQ(crop(), c.crop) << c.x0;
        EXPECT_EQ(gAbstractLoadResult.load(), ABSTRACT_LOAD_OK);
        char expected[64];
        snprintf(expected, sizeof expected, "%d,%d,%d,%d\r\n", c.crop[0], c.crop[1], c.crop[2],
                 c.crop[3]);
        EXPECT_EQ(text(gHeaderData[0]), expected);
    }
}

TEST_F(CropChange, ASmallDragLeavesTheScreenAsItWas) {
    openDragScreen();
    std::vector<unsigned char> before = window();
    pal_TestSendEvent({PAL_EV_MOUSEDOWN, 199, 129, 0});
    EXPECT_EQ(gPlayerFlags[19], 1);
    EXPECT_EQ(pal_TestSendEvent({PAL_EV_MOUSEMOVE, 300, 400, 0}), PAL_REDRAW);
    EXPECT_NE(window(), before);   // the outline shows
    pal_TestSendEvent({PAL_EV_MOUSEUP, 300, 400, 0});   // 28 captured pixels wide
    EXPECT_EQ(gpal_CurrentEventHandler, abstractChangeCropHandler1);
    EXPECT_EQ(gPlayerFlags[19], 0);
    EXPECT_EQ(window(), before);
    EXPECT_EQ(crop(), (std::vector<int>{0, 0, kW, kH}));

    // A press outside the picture starts no drag.
    pal_TestSendEvent({PAL_EV_MOUSEDOWN, 20, 300, 0});
    EXPECT_EQ(gPlayerFlags[19], 0);
}

TEST_F(CropChange, DragScreenButtonsChooseWhatTheAbstractionDoes) {
    // Cancel: the crop from before, loaded again.
    openDragScreen();
    ASSERT_EQ(press("Cancel"), 1);
    EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
    ASSERT_TRUE(afterWorker());
    EXPECT_EQ(crop(), std::vector<int>(kGuess, kGuess + 4));

    // The whole screen.
    openDragScreen();
    ASSERT_EQ(press("use Full Screen"), 1);
    ASSERT_TRUE(afterWorker());
    EXPECT_EQ(crop(), (std::vector<int>{0, 0, kW, kH}));

    // Reset: guessed afresh. The worker that guesses waits until the
    // screen's own request for a fresh guess has been seen.
    openDragScreen();
    WorkersHeld held;
    ASSERT_EQ(press("Reset"), 1);
    EXPECT_EQ(gFrameSize[0], -1);
    EXPECT_TRUE(screenWaitFor([] { return pal_TestHeldWorkers() == 1; }, kScreenDeadlineMs));
    held.release();
    ASSERT_TRUE(afterWorker());
    EXPECT_EQ(crop(), std::vector<int>(kGuess, kGuess + 4));
}

TEST_F(CropChange, ArrowsMoveOneCornerAPixelWithinTheScreen) {
    struct Case {
        std::vector<int> from;
        const char* arrow;
        std::vector<int> to;
    } cases[] = {
        {{30, 27, 100, 75}, "ul_U", {30, 28, 100, 74}},
        {{30, 27, 100, 75}, "ul_D", {30, 26, 100, 76}},
        {{30, 27, 100, 75}, "ul_L", {31, 27, 99, 75}},
        {{30, 27, 100, 75}, "ul_R", {29, 27, 101, 75}},
        {{30, 27, 100, 75}, "lr_U", {30, 27, 100, 76}},
        {{30, 27, 100, 75}, "lr_D", {30, 27, 100, 74}},
        {{30, 27, 100, 75}, "lr_L", {30, 27, 101, 75}},
        {{30, 27, 100, 75}, "lr_R", {30, 27, 99, 75}},
        {{30, 0, 100, 75}, "ul_D", {30, 0, 100, 75}},     // top at the screen's edge
        {{0, 27, 100, 75}, "ul_R", {0, 27, 100, 75}},     // left at the screen's edge
        {{30, 0, 100, kH}, "lr_U", {30, 0, 100, kH}},     // as high as the screen
        {{30, 27, 100, 123}, "lr_U", {30, 27, 100, 123}}, // bottom at the screen's edge
        {{100, 27, 100, 75}, "lr_L", {100, 27, 100, 75}}, // right at the screen's edge
        {{30, 27, 1, 1}, "ul_U", {30, 27, 1, 1}},         // never below one pixel
        {{30, 27, 1, 1}, "ul_L", {30, 27, 1, 1}},
        {{30, 27, 1, 1}, "lr_D", {30, 27, 1, 1}},
        {{30, 27, 1, 1}, "lr_R", {30, 27, 1, 1}},
    };
    openDragScreen();
    drag(199, 129, 560, 400);
    ASSERT_EQ(gpal_CurrentEventHandler, abstractChangeCropHandler2);
    for (const Case& c : cases) {
        for (int k = 0; k < 4; k++) gCropSize[k] = c.from[k];
        EXPECT_EQ(press(c.arrow), PAL_REDRAW) << c.arrow;
        EXPECT_EQ(crop(), c.to) << c.arrow << " from " << c.from[0] << "," << c.from[1];
    }
}

TEST_F(CropChange, ViewsMagnifyBothCornersBlackOutsideTheScreen) {
    openDragScreen();
    drag(199, 129, 560, 400);   // {30, 27, 100, 75}
    ASSERT_EQ(gpal_CurrentEventHandler, abstractChangeCropHandler2);
    auto same = [](int b, int bx, int by, int sx, int sy) {
        int v[3], s[3];
        pal_GetBufferPixelRGB(b, bx, by, v);
        pal_GetBufferPixelRGB(1, sx, sy, s);
        return v[0] == s[0] && v[1] == s[1] && v[2] == s[2];
    };
    auto black = [](int b, int bx, int by) {
        int v[3];
        pal_GetBufferPixelRGB(b, bx, by, v);
        return v[0] == 0 && v[1] == 0 && v[2] == 0;
    };
    EXPECT_TRUE(same(2, 0, 0, 30, 27));
    EXPECT_TRUE(same(2, 99, 99, 129, 126));
    EXPECT_TRUE(same(3, 99, 99, 129, 101));
    EXPECT_TRUE(same(3, 0, 0, 30, 2));

    // Near the screen's right and bottom edges the upper-left view runs off it.
    for (int k = 0; k < 4; k++) gCropSize[k] = std::vector<int>{150, 120, 40, 20}[k];
    press("ul_U");   // {150, 121, 40, 19}
    EXPECT_TRUE(same(2, 0, 0, 150, 121));
    EXPECT_TRUE(same(2, 49, 28, 199, 149));
    EXPECT_TRUE(black(2, 50, 0));
    EXPECT_TRUE(black(2, 0, 29));
    EXPECT_TRUE(same(3, 99, 99, 189, 139));

    // Cancel: buffers gone, the crop guessed again.
    WorkersHeld held;
    ASSERT_EQ(press("Cancel"), 1);
    for (int b = 1; b <= 3; b++) EXPECT_EQ(gpal_ImageBuffBits[b], nullptr) << b;
    EXPECT_EQ(gFrameSize[0], -1);
    held.release();
    ASSERT_TRUE(afterWorker());
    EXPECT_EQ(crop(), std::vector<int>(kGuess, kGuess + 4));
}

}  // namespace
