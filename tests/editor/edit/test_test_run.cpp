// The test run inside the editor window: it starts with the frame before
// the edited step, plays clicks, keys and waits into the editor's image
// rectangle, and hands the window back to the editor on "Stop Run" or Esc.
#include "editor_fixture.h"

#include <unistd.h>

#include "engine/demo_model.h"

namespace {

using namespace edfix;

class TestRun : public EditorWindow {
protected:
    void run(int fromFrame) {
        start();
        gCurrEditFrame = fromFrame;
        drawEditor(fromFrame, 0);
        ASSERT_EQ(press("TestRun"), 1);
        ASSERT_EQ(gpal_CurrentEventHandler, editTestRunHandler);
    }
    // A press on the click box of the shown frame, in window pixels.
    int clickBox() { return click(400 + kBoxL - kCropX + 5, kBoxT - kCropY + 5); }
};

struct StartCase {
    int editing, start;
};

TEST_F(TestRun, StartsWithTheFrameBeforeTheEditedStep) {
    const StartCase cases[] = {{1, 0}, {0, 0}, {3, 1}, {2, 1}, {5, 3}, {7, 6}};
    for (const StartCase& c : cases) {
        run(c.editing);
        EXPECT_EQ(gCurrShownFrame, c.start) << c.editing;
        for (int k = 0; k < DEMO_HISTORY; k++) ASSERT_EQ(gHistoryStack[k], c.start) << k;
        EXPECT_GE(findRect("Stop Run"), 0);
        EXPECT_LT(findRect("TestRun"), 0);
        // The panel is greyed; the image shows the frame with its status line.
        EXPECT_EQ(rgbAt(0, 5, 300), 0x222222);
        EXPECT_EQ(gCurrEditFrame, c.editing);
        pal_TestDetach();
    }
}

TEST_F(TestRun, PlaysClicksAndWaitsInTheImageAndStopsBackInTheEditor) {
    run(3);   // step 2: starts at frame 1
    EXPECT_EQ(click(400 + 2, 2), 1) << "outside every box";
    EXPECT_EQ(gCurrShownFrame, 1);
    EXPECT_EQ(clickBox(), 11);
    EXPECT_EQ(gCurrShownFrame, 2);
    // Frame 2 waits for the pointer over its box, which leads to frame 3.
    EXPECT_EQ(pal_TestSendEvent({115, 400 + kBoxL - kCropX + 3, kBoxT - kCropY + 3, 0}), 11);
    EXPECT_EQ(gCurrShownFrame, 3);
    EXPECT_EQ(key(27), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_EQ(gCurrEditFrame, 3) << "the editor shows the frame it showed before";
    EXPECT_GE(findRect("TestRun"), 0);
    EXPECT_LT(findRect("Stop Run"), 0);
}

TEST_F(TestRun, TimedWaitsRunOnTimerOne) {
    run(1);   // first step: frame 0 waits 500 ms
    ASSERT_EQ(gCurrShownFrame, 0);
    clockNow() += 499;
    pal_TestFireDueTimers();
    EXPECT_EQ(gCurrShownFrame, 0);
    clockNow() += 1;
    EXPECT_EQ(pal_TestFireDueTimers(), 1);
    EXPECT_EQ(gCurrShownFrame, 1);
    EXPECT_EQ(press("Stop Run"), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_EQ(gCurrEditFrame, 1);

    // Stopped while frame 0's wait is pending: the editor stops the timers.
    EXPECT_EQ(press("TestRun"), 1);
    ASSERT_EQ(gCurrShownFrame, 0);
    EXPECT_EQ(press("Stop Run"), 1);
    clockNow() += 5000;
    EXPECT_EQ(pal_TestFireDueTimers(), 0);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
}

// A frame the recording cannot give ends the run with the frame named,
// rather than playing on over the picture before it.
TEST_F(TestRun, AFrameThatCannotBeRebuiltEndsTheRunWithItsNumber) {
    ASSERT_EQ(truncate(demo.dmr.c_str(), gFrameData[2].recordOffset + 20), 0);
    run(3);   // starts at frame 1, which the recording still holds
    EXPECT_EQ(gCurrShownFrame, 1);
    EXPECT_EQ(alertLogText(), "");
    EXPECT_EQ(clickBox(), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_EQ(gCurrShownFrame, 1);
    EXPECT_EQ(alertLogText(), "Damaged Recording\tFrame #" + std::to_string(gFrameData[2].frameNumber) +
                                  " cannot be rebuilt from the recording\n");
}

}  // namespace
