// The abstraction screen: the loading runs on a worker while the progress
// shows; then the frame one past the fourth full record (at most the middle
// frame) is shown cut to the crop on a checkerboard, with the buttons that
// accept the crop, change it, quit or explain it.

#include "abstract_fixture.h"
#include "platform/pal_test.h"
#include "support/screen_drive.h"

using namespace abstractfix;

namespace {

class Screen30 : public AbstractTest {
protected:
    void TearDown() override {
        pal_TestDetach();
        pal_DisableAllTimers();
        AbstractTest::TearDown();
    }
    static bool waitForWorker() {
        return screenWaitFor([] { return gProgressDecaPercent.load() == 1000; }, kScreenDeadlineMs);
    }
    // Opens screen 30 on the recording and lets the worker finish.
    int open(int W, int H, const std::vector<RecGenStep>& steps) {
        GenRecording g = recgenBuild(W, H, steps, false, 1, kGrey);
        EXPECT_TRUE(recgenWriteFile(g, recPath));
        return openWritten();
    }
    int openWritten() {
        gFrameSize[0] = -1;
        gProgressDecaPercent = 0;
        pal_TestAttachHandler(900, 600, abstractScreenHandler1);
        EXPECT_TRUE(waitForWorker());
        return pal_TestSendEvent({PAL_EV_TIMER, 1, 0, 0});
    }
    // Accepts the crop: the naming screen takes over and starts the
    // background abstraction, which reads the capture; a test ends only once
    // that worker has, or the next test's capture would be read by it.
    static void acceptCrop() {
        EXPECT_GE(press("The Crop is Correct"), 0) << "the frames are on show with their buttons";
        EXPECT_EQ(gpal_CurrentEventHandler, abstractScreenHandler2);
        EXPECT_TRUE(waitForWorker()) << "the background abstraction it started";
    }
    static int press(const char* button) {
        for (int i = 0; i < PAL_CLICKRECTS; i++) {
            if (strcmp(gpal_ClickableRectNames[i], button) != 0) continue;
            const PalRect& r = gpal_ClickableRectList[i];
            return pal_TestSendEvent({PAL_EV_MOUSEDOWN, r.x + 3, r.y + 3, 0});
        }
        return PAL_TEST_NOT_DELIVERED;
    }
    static std::vector<int> pixel(int x, int y) {
        int rgb[3];
        pal_GetBufferPixelRGB(0, x, y, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
};

TEST_F(Screen30, ShowsTheFrameAfterTheFourthFullRecord) {
    std::vector<RecGenStep> steps;
    for (int i = 1; i < 20; i++) {
        if (i == 3 || i == 7 || i == 9) steps.push_back(reset(kGrey, i * 100));
        else if (i == 5) steps.push_back(click(10, 10, i * 100));
        else if (i == 8) steps.push_back(paint(50, 50, 100, 50, 0xFF0000, i * 100));
        else steps.push_back(paint(i * 5, 5, 4, 4, 0x0000FF, i * 100));
    }
    ASSERT_EQ(open(200, 150, steps), PAL_REDRAW);
    EXPECT_EQ(gPlayerFlags[10], 8);
    // Scale 3.6: the picture is 720 x 540 at (90, 12).
    EXPECT_EQ(pixel(450, 282), std::vector<int>({255, 0, 0}));
    EXPECT_EQ(pixel(95, 20), std::vector<int>({128, 128, 128}));
    EXPECT_EQ(pixel(10, 5), std::vector<int>({0, 0, 0}));        // the checkerboard
    EXPECT_EQ(pixel(40, 5), std::vector<int>({255, 255, 255}));
    for (const char* b : {"The Crop is Correct", "Change the Crop", "Quit", "Help"}) {
        bool found = false;
        for (int i = 0; i < PAL_CLICKRECTS && !found; i++) found = strcmp(gpal_ClickableRectNames[i], b) == 0;
        EXPECT_TRUE(found) << b;
    }
}

// Without a worker thread the frames are loaded on the window's thread,
// and the first tick shows them.
TEST_F(Screen30, WithoutAWorkerThreadTheFramesAreLoadedAtOnce) {
    std::vector<RecGenStep> steps;
    for (int i = 1; i < 8; i++) steps.push_back(paint(i * 5, 5, 4, 4, 0x0000FF, i * 100));
    GenRecording g = recgenBuild(200, 150, steps, false, 1, kGrey);
    ASSERT_TRUE(recgenWriteFile(g, recPath));
    gFrameSize[0] = -1;
    gProgressDecaPercent = 0;
    pal_TestFailThreadStarts(1);
    pal_TestAttachHandler(900, 600, abstractScreenHandler1);
    pal_TestFailThreadStarts(0);
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    EXPECT_EQ(pal_TestSendEvent({PAL_EV_TIMER, 1, 0, 0}), PAL_REDRAW);
    EXPECT_GT(gFrameCount, 1);
    acceptCrop();
}

TEST_F(Screen30, FewFramesShowTheMiddleOne) {
    struct Case {
        int records, shown;
    } cases[] = {{1, 0}, {2, 1}, {7, 3}};
    for (const Case& c : cases) {
        std::vector<RecGenStep> steps;
        for (int i = 1; i < c.records; i++) steps.push_back(reset(0x101010 * i, i * 100));
        ASSERT_EQ(open(64, 48, steps), PAL_REDRAW) << c.records;
        EXPECT_EQ(gPlayerFlags[10], c.shown) << c.records;
        pal_TestDetach();
    }
}

TEST_F(Screen30, ButtonsLeaveHelpOrHandOver) {
    std::vector<RecGenStep> steps = {click(30, 30, 100), paint(5, 5, 5, 5, 0, 200), click(30, 30, 300)};
    ASSERT_EQ(open(64, 48, steps), PAL_REDRAW);

    EXPECT_EQ(press("Help"), 1);
    EXPECT_NE(alertLogText().find("Change the Crop?\tDuring Capture, Vantorile records the entire "
                                  "screen"),
              std::string::npos);
    EXPECT_NE(alertLogText().find("same screen rectangle).\\n\\n\\nDuring Abstraction"), std::string::npos);

    EXPECT_EQ(press("Change the Crop"), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, abstractChangeCropHandler0);

    pal_TestDetach();
    ASSERT_EQ(openWritten(), PAL_REDRAW);
    EXPECT_EQ(press("Quit"), PAL_LEAVE);
    EXPECT_EQ(pal_TestLastEvent().code, 10);

    ASSERT_EQ(openWritten(), PAL_REDRAW);
    acceptCrop();
}

TEST_F(Screen30, DamagedCapturesAreReported) {
    // Nothing readable: back to the home screen, the capture left as it was.
    writeFile(recPath, "");
    ASSERT_EQ(openWritten(), PAL_LEAVE);
    EXPECT_EQ(pal_TestLastEvent().code, 10);
    EXPECT_NE(alertLogText().find("Damaged Capture\tThe capture cannot be read (error -22)"),
              std::string::npos);
    FILE* kept = fopen(recPath.c_str(), "rb");
    EXPECT_NE(kept, nullptr);
    if (kept) fclose(kept);

    // Damage after two records: the demo is made from those.
    GenRecording g = recgenBuild(64, 48, {paint(1, 1, 2, 2, 0, 100), paint(3, 3, 2, 2, 0, 200)}, false);
    std::vector<unsigned char> cut(g.bytes.begin(), g.bytes.end() - 3);
    ASSERT_TRUE(recgenWriteBytes(cut, recPath));
    ASSERT_EQ(openWritten(), PAL_REDRAW);
    EXPECT_EQ(gFrameCount, 2);
    EXPECT_NE(alertLogText().find("Damaged Capture\tThe capture cannot be read past picture 2 (error -5)"),
              std::string::npos);
}

}  // namespace
