// The presenter's playing screens on a package built from a generated demo,
// driven by events on a windowless screen: frames from the package, the
// walk by clicks, waits, mouseovers and keys, the history, the switches, the
// status line, executive mode and the self-running loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/glide.h"
#include "engine/pkg/pkg_globals.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "presenter/presenter.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/present_pkg.h"

namespace {

// Screen 80 x 60, crop (10, 7, 60, 46); boxes in screen pixels.
const int kCropX = 10, kCropY = 7, kCropW = 60, kCropH = 46;
const int kBoxL = 20, kBoxT = 16, kBoxR = 40, kBoxB = 30;
const int kFrames = 8;

InstrRecord instr(int frame, int type, int target, int l, int t = 0, int r = 0, int b = 0) {
    return InstrRecord{frame, target, type, l, t, r, b};
}
InstrRecord box(int frame, int type, int target) {
    return instr(frame, type, target, kBoxL, kBoxT, kBoxR, kBoxB);
}

// 0 -click-> 1 -click-> 2 (waits 500 ms) -> 3 (mouseover) -> 4 (its click
// frame) -> 5 (any key) -> 6 -click-> 7, the last frame.
const InstrRecord kWalk[] = {
    box(0, 'L', -1),
    box(1, 'L', 2),
    instr(1, 'R', 4, 50, 10, 60, 20),
    instr(2, 'T', -1, 500),
    box(2, 'L', 0),
    box(3, 'M', 4),
    instr(3, 'K', 5, 65),
    box(4, 'L', -1),
    box(4, 'E', 3),
    instr(5, 'K', 6, 0),
    box(6, 'L', 7),
    box(7, 'L', 0),
};

std::string gDir, gPkgPath;
WrittenDemo gDemo;

int64_t gNow = 0;
int64_t testClock() { return gNow; }

int64_t gGlideNow = 0;
int gCursor[2] = {0, 0};
int gCursorMoves = 0;
int64_t glideClock() { return gGlideNow += 1000; }
void glideCursor(int op, int point[2]) {
    if (op == 83) {
        gCursor[0] = point[0];
        gCursor[1] = point[1];
        gCursorMoves++;
    } else {
        point[0] = gCursor[0];
        point[1] = gCursor[1];
    }
}
void glideWindow(int out[4]) {
    out[0] = 300;
    out[1] = 200;
    out[2] = kCropW;
    out[3] = kCropH;
}

int rgbAt(int buffer, int x, int y) {
    int c[3];
    pal_GetBufferPixelRGB(buffer, x, y, c);
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

class Presenting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pal_InitPAL();
        gDir = demoTestDir("presenting");
        DemoWriterOptions opt;
        opt.frames = kFrames;
        opt.width = 80;
        opt.height = 60;
        ASSERT_TRUE(demoWrite(gDir, "Walk", opt, &gDemo));
        gInstrCount = (int)(sizeof kWalk / sizeof kWalk[0]);
        for (int k = 0; k < gInstrCount; k++) gInstrData[k] = kWalk[k];
        for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
        ASSERT_TRUE(presentTestWriteBranding(gDir, BrandingSpec()));
        snprintf(gPackageName, sizeof gPackageName, "Walk");
        gPackageNotes[0] = 0;
        memset(gPlayerFlags, 0, sizeof gPlayerFlags);
        gPlayerFlags[10] = 1;  // red boxes shown
        gPlayerFlags[11] = 1;  // speaker notes shown
        std::vector<unsigned char> pkg;
        ASSERT_TRUE(presentTestBuildPackage(&pkg));
        gPkgPath = gDir + "/package.VTP";
        ASSERT_TRUE(pkgTestWrite(gPkgPath, pkg));
    }

    void SetUp() override {
        pkgTestUseAlertLog(gDir);
        gNow = 1000;
        pal_TimerSetClock(testClock);
        pal_InitPAL();
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", gPkgPath.c_str());
        gDemoPackageOffsetBytes[0] = 0;
        gDemoPackageVals[2] = 0;
        loadMetaData();
        gDemoScale = 1000;
        gDemoGlideClock = glideClock;
        gDemoGlideCursor = glideCursor;
        gDemoGlideWindowRect = glideWindow;
        gCursor[0] = gCursor[1] = 0;
        gCursorMoves = 0;
    }
    void TearDown() override {
        pal_TestDetach();
        pal_DestroyWinBuff(1);
        pal_TimerSetClock(nullptr);
        demoGlideUseSystemHooks();
        unsetenv("VT_ALERT_LOG");
    }

    void start() { pal_TestAttachHandler(kCropW, kCropH, runDemoHandler); }
    int click(int x, int y) { return pal_TestSendEvent({101, x, y, 0}); }
    int move(int x, int y) { return pal_TestSendEvent({115, x, y, 0}); }
    int key(int code, int modifier = 0, int ch = 0) {
        return pal_TestSendEvent({203, ch, modifier, code});
    }
    int tick(int timer) { return pal_TestSendEvent({32, timer, 0, 0}); }
    int clickBox() { return click(kBoxL - kCropX + 4, kBoxT - kCropY + 4); }
    void fire(int ms) {
        gNow += ms;
        pal_TestFireDueTimers();
    }

    // Pixels of buffer 0 unlike frame f's recorded picture, outside the
    // outline of the shared click box (when boxes may be drawn).
    int mismatches(int f, bool skipBox = true) {
        const std::vector<unsigned char>& pic = gDemo.rec.pictures[f];
        int count = 0;
        for (int y = 0; y < kCropH; y++)
            for (int x = 0; x < kCropW; x++) {
                int sx = x + kCropX, sy = y + kCropY;
                if (skipBox && sx >= kBoxL - 1 && sx <= kBoxR + 2 && sy >= kBoxT - 1 &&
                    sy <= kBoxB + 2)
                    continue;
                if (skipBox && sx >= 49 && sx <= 62 && sy >= 9 && sy <= 22) continue;
                const unsigned char* p = &pic[((size_t)sy * 80 + sx) * 3];
                if (rgbAt(0, x, y) != ((p[2] << 16) | (p[1] << 8) | p[0])) count++;
            }
        return count;
    }
    bool boxDrawn() { return rgbAt(0, kBoxL - kCropX + 5, kBoxT - kCropY) == 0xFF0000; }
};

TEST_F(Presenting, FramesComeFromThePackageAndClicksFollowTheWalk) {
    start();
    EXPECT_EQ(gCurrShownFrame, 0);
    EXPECT_EQ(mismatches(0), 0);
    EXPECT_TRUE(boxDrawn());
    // A click outside every box changes nothing.
    EXPECT_EQ(click(0, 0), 1);
    EXPECT_EQ(gCurrShownFrame, 0);
    // On the box's bottom right corner: frame 1.
    EXPECT_EQ(click(kBoxR - kCropX, kBoxB - kCropY), 11);
    EXPECT_EQ(gCurrShownFrame, 1);
    EXPECT_EQ(mismatches(1), 0);
    EXPECT_EQ(gHistoryStack[0], 1);
    EXPECT_EQ(gHistoryStack[1], 0);
    // A right click matches only the right-click box.
    pal_TestSetModifierHeld(1);
    EXPECT_EQ(clickBox(), 1);
    EXPECT_EQ(click(55 - kCropX, 15 - kCropY), 11);
    pal_TestSetModifierHeld(0);
    EXPECT_EQ(gCurrShownFrame, 4);
    // Releases never fire.
    EXPECT_EQ(pal_TestSendEvent({102, 15, 15, 0}), 1);
}

TEST_F(Presenting, WaitsMouseoversKeysAndTheHistory) {
    start();
    clickBox();
    clickBox();
    ASSERT_EQ(gCurrShownFrame, 2);
    EXPECT_EQ(gHistoryStack[0], 1) << "a timed frame is not pushed";
    fire(499);
    EXPECT_EQ(gCurrShownFrame, 2);
    fire(1);
    EXPECT_EQ(gCurrShownFrame, 3);
    EXPECT_EQ(move(kBoxL - kCropX + 2, kBoxT - kCropY + 2), 11);
    EXPECT_EQ(gCurrShownFrame, 4);
    EXPECT_EQ(gHistoryStack[0], 3) << "the click frame of a mouseover pair is not pushed";
    EXPECT_EQ(move(0, 0), 11) << "leaving the box returns";
    EXPECT_EQ(gCurrShownFrame, 3);
    EXPECT_EQ(key(66, 0, 'b'), 1) << "only its own key";
    EXPECT_EQ(key(65, 0, 'a'), 11);
    EXPECT_EQ(gCurrShownFrame, 5);
    EXPECT_EQ(key(8), 1) << "an any-key step wants a character";
    EXPECT_EQ(key(81, 1, 'Q'), 11);
    EXPECT_EQ(gCurrShownFrame, 6);

    // Left walks back past the timed frame and the mouseover's click frame;
    // frame 3 was shown twice (the pointer left the box and came back).
    const int back[] = {5, 3, 3, 1, 0};
    for (int f : back) {
        EXPECT_EQ(key(37), 11);
        EXPECT_EQ(gCurrShownFrame, f);
    }
    // Right follows the shown frame's first instruction, whatever its type.
    EXPECT_EQ(key(39), 11);
    EXPECT_EQ(gCurrShownFrame, 1);
}

TEST_F(Presenting, LeavingATimedFrameEarlyDropsItsWait) {
    start();
    clickBox();
    clickBox();
    ASSERT_EQ(gCurrShownFrame, 2);
    EXPECT_EQ(clickBox(), 11);
    ASSERT_EQ(gCurrShownFrame, 0);
    fire(2000);
    EXPECT_EQ(gCurrShownFrame, 0);
    EXPECT_EQ(tick(1), 1);
    EXPECT_EQ(gCurrShownFrame, 0);
}

TEST_F(Presenting, LastFrameAndTargetsOutsideThePackage) {
    start();
    loadDemoFrame(7, nullptr);
    ASSERT_EQ(gCurrShownFrame, 7);
    testing::internal::CaptureStdout();
    loadDemoFrame(kFrames, nullptr);
    loadDemoFrame(-3, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("BadFrameRequest:8 "), std::string::npos) << out;
    EXPECT_NE(out.find("BadFrameRequest:-3 "), std::string::npos) << out;
    EXPECT_EQ(gCurrShownFrame, 7);
    EXPECT_EQ(mismatches(7), 0);
}

TEST_F(Presenting, StatusLineTexts) {
    const struct {
        int frame;
        InstrRecord first;
        const char* text;
    } cases[] = {
        {0, box(0, 'L', -1), "Frame: '0' - Waiting for Click"},
        {1, box(1, 'R', -1), "Frame: '1' - Waiting for RightClick"},
        {2, instr(2, 'K', -1, 0), "Frame: '2' - Waiting for Any Key Press"},
        {5, instr(5, 'K', -1, 0), "Frame: '5' - Waiting for Any Key Press"},
        {2, instr(2, 'K', -1, 65), "Frame: '2' - Waiting for Key Press: 65"},
        {2, instr(2, 'T', -1, 1250), "Frame: '2' - Waiting 1.25 Seconds"},
        {3, box(3, 'M', -1), "Frame: '3' - Waiting for Mouseover"},
        {3, box(3, 'E', -1), "Frame: '3' - Waiting for Mouse Out"},
        {4, box(4, 'U', -1), "Frame: '4' - Waiting for UpClick"},
        {6, instr(6, 'X', -1, 0), "Frame: 6"},
        {7, instr(7, 'T', -1, 300), "Frame: '7' - End of Demo"},
    };
    for (const auto& c : cases) {
        gInstrCount = 1;
        gInstrData[0] = c.first;
        demoLoadFrameInstructionsToMemory(c.frame);
        char line[200];
        presenterStatusText(c.frame, line, sizeof line);
        EXPECT_STREQ(line, c.text);
    }
    gInstrCount = 0;
    const struct {
        int frame;
        const char* text;
    } bare[] = {{4, "Frame: 4"}, {7, "Frame: '7' - End of Demo"}};
    for (const auto& c : bare) {
        demoLoadFrameInstructionsToMemory(c.frame);
        char line[200];
        presenterStatusText(c.frame, line, sizeof line);
        EXPECT_STREQ(line, c.text);
    }
}

TEST_F(Presenting, ControlTSwitchesTheStatusLine) {
    start();
    ASSERT_EQ(gPlayerFlags[2], -1);
    auto darkInStatusBox = [] {
        int dark = 0;
        for (int x = 6; x < 40; x++) dark += (rgbAt(0, x, 20) & 0xC0C0C0) == 0;
        return dark;
    };
    EXPECT_EQ(key(84, 2), 11);
    EXPECT_EQ(gPlayerFlags[2], 1);
    EXPECT_GT(darkInStatusBox(), 20);
    EXPECT_EQ(key(84, 2), 11);
    EXPECT_EQ(gPlayerFlags[2], -1);
    EXPECT_EQ(mismatches(0), 0);
    // A plain T is an ordinary key.
    EXPECT_EQ(key(84, 0, 't'), 1);
    EXPECT_EQ(gPlayerFlags[2], -1);
}

TEST_F(Presenting, FunctionKeysAndTheNeverSetting) {
    const struct {
        int startBoxes, key, answer, boxes, notes;
    } cases[] = {
        {1, 112, 11, -1, -1},  // F1 with boxes on: both off
        {-1, 112, 11, 1, 1},   // F1 with boxes off: both on
        {2, 112, 1, 2, 1},     // F1 with "never": nothing
        {2, 116, 11, -2, 1},   // F5 turns "never" into -2 ...
        {-2, 112, 11, 1, 1},   // ... and F1 then turns boxes on
        {1, 115, 11, 1, -1},   // F4: notes only
    };
    for (const auto& c : cases) {
        gPlayerFlags[0] = c.startBoxes;
        gPlayerFlags[4] = 1;
        start();
        EXPECT_EQ(key(c.key), c.answer) << c.key << " from " << c.startBoxes;
        EXPECT_EQ(gPlayerFlags[0], c.boxes) << c.key << " from " << c.startBoxes;
        EXPECT_EQ(gPlayerFlags[4], c.notes) << c.key << " from " << c.startBoxes;
        EXPECT_EQ(boxDrawn(), c.boxes == 1);
        pal_TestDetach();
    }
}

TEST_F(Presenting, SettingsFileTurnsEveryGuideOff) {
    gDemoPackageVals[2] = 1;
    gPlayerFlags[2] = 1;
    start();
    EXPECT_FALSE(boxDrawn());
    EXPECT_EQ(key(112), 11);
    EXPECT_EQ(gPlayerFlags[0], -1);
    EXPECT_EQ(key(112), 11);
    EXPECT_EQ(gPlayerFlags[0], 1);
    EXPECT_FALSE(boxDrawn()) << "boxes stay off whatever F1 says";
    // The status line is not a guide: it still shows.
    int dark = 0;
    for (int x = 6; x < 40; x++) dark += (rgbAt(0, x, 21) & 0xC0C0C0) == 0;
    EXPECT_GT(dark, 20);
}

TEST_F(Presenting, HomeGoesToTheStoredHomeFrameOrFrameZero) {
    const struct {
        int stored, shown, kept;
    } cases[] = {{3, 3, 3}, {-5, 0, 0}, {kFrames, 0, 0}, {kFrames - 1, 7, 7}};
    for (const auto& c : cases) {
        gDemoPackageVals[11] = c.stored;
        start();
        clickBox();
        EXPECT_EQ(key(36), 11);
        EXPECT_EQ(gCurrShownFrame, c.shown) << c.stored;
        EXPECT_EQ(gDemoPackageVals[11], c.kept) << c.stored;
        clickBox();
        EXPECT_EQ(key(37, 1), 11) << "Shift + Left goes home too";
        EXPECT_EQ(gCurrShownFrame, c.shown);
        pal_TestDetach();
    }
}

TEST_F(Presenting, EscapeEndsTheProgramSubjectToTheShiftRule) {
    gPlayerFlags[8] = 1;
    start();
    EXPECT_EQ(key(27), 1) << "Escape alone does nothing";
    EXPECT_NE(gpal_ImageBuffBits[1], nullptr);
    EXPECT_EXIT(key(27, 1), testing::ExitedWithCode(0), "");
    gPlayerFlags[8] = 0;
    EXPECT_EXIT(key(27), testing::ExitedWithCode(0), "");
}

TEST_F(Presenting, ExecutiveModeGlidesAndAnyKeyAdvances) {
    start();
    clickBox();
    ASSERT_EQ(gCurrShownFrame, 1);
    EXPECT_EQ(key(69, 2), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, execPresentHandler);
    EXPECT_EQ(gpal_TimerStat[1][0], 2);
    EXPECT_EQ(gpal_TimerStat[1][1], 100);
    EXPECT_EQ(gpal_TimerStat[3][0], 2);
    EXPECT_EQ(gpal_TimerStat[3][1], 500);
    EXPECT_EQ(gCursor[0], 0);
    EXPECT_EQ(gCursor[1], 50);

    // A key that no instruction takes follows the first instruction.
    EXPECT_EQ(key(66, 0, 'b'), 11);
    EXPECT_EQ(gCurrShownFrame, 2);
    // The timed frame's wait leads on.
    EXPECT_EQ(gpal_TimerStat[1][0], 1);
    EXPECT_EQ(gpal_TimerStat[1][1], 500);
    EXPECT_EQ(tick(1), 11);
    EXPECT_EQ(gCurrShownFrame, 3);
    // The glide tick moves the cursor to the mouseover box; its move event
    // then fires the mouseover.
    gCursorMoves = 0;
    EXPECT_EQ(tick(3), 1);
    EXPECT_GT(gCursorMoves, 0);
    EXPECT_EQ(gCursor[0], 300 + (kBoxL + kBoxR) / 2 - kCropX + 1);
    EXPECT_EQ(gCursor[1], 200 + (kBoxT + kBoxB) / 2 - kCropY);
    EXPECT_EQ(move(gCursor[0] - 300, gCursor[1] - 200), 11);
    EXPECT_EQ(gCurrShownFrame, 4);
    // Right clicks do nothing here; Control + L and T are plain keys.
    pal_TestSetModifierHeld(1);
    EXPECT_EQ(clickBox(), 1);
    pal_TestSetModifierHeld(0);
    EXPECT_EQ(gCurrShownFrame, 4);
    EXPECT_EQ(key(84, 2), 11);
    EXPECT_EQ(gPlayerFlags[2], -1);
    EXPECT_EQ(gCurrShownFrame, 5);
    // Control + E goes back to presenting from frame 0.
    EXPECT_EQ(key(69, 2), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, runDemoHandler);
    EXPECT_EQ(gCurrShownFrame, 0);
    EXPECT_EQ(gpal_TimerStat[3][0], 0);
}

TEST_F(Presenting, ExecutiveModeKeyWithNowhereToGoStaysPut) {
    // Frame 0's one instruction: moved off the frame, or leading outside the package.
    const struct {
        int frame, target;
    } cases[] = {{99, -1}, {0, kFrames + 5}};
    for (const auto& c : cases) {
        loadMetaData();
        gInstrData[0].frame = c.frame;
        gInstrData[0].target = c.target;
        start();
        ASSERT_EQ(key(69, 2), 1);
        ASSERT_EQ(gpal_CurrentEventHandler, execPresentHandler);
        testing::internal::CaptureStdout();
        EXPECT_EQ(key(66, 0, 'b'), 11) << c.frame << " " << c.target;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(gCurrShownFrame, 0);
        EXPECT_EQ(out.find("BadFrameRequest"), std::string::npos) << out;
        pal_TestDetach();
    }
}

TEST_F(Presenting, ExecutiveModeFromThePackageStartsAfterAQuarterSecond) {
    gPlayerFlags[10] = 1;
    start();
    EXPECT_EQ(gPlayerFlags[10], 0);
    EXPECT_EQ(gpal_CurrentEventHandler, runDemoHandler);
    fire(249);
    EXPECT_EQ(gpal_CurrentEventHandler, runDemoHandler);
    fire(1);
    EXPECT_EQ(gpal_CurrentEventHandler, execPresentHandler);
    // Coming back does not enter it again.
    EXPECT_EQ(key(69, 2), 1);
    fire(1000);
    EXPECT_EQ(gpal_CurrentEventHandler, runDemoHandler);
}

TEST_F(Presenting, SelfRunPlaysStepsAndStopsWhenTheMouseMoves) {
    gCursor[0] = 700;
    gCursor[1] = 500;
    start();
    EXPECT_EQ(key(76, 2), 1);
    ASSERT_EQ(gpal_CurrentEventHandler, selfLoopHandler);
    std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              "Self Loop\tThe demo will now self-run and loop.  To stop the self-run, move the mouse.");
    EXPECT_EQ(gpal_TimerStat[3][0], 2);
    EXPECT_EQ(gpal_TimerStat[3][1], 100);

    // A click step: the glide at the 20th tick, the result at the 28th.
    for (int t = 1; t <= 19; t++) EXPECT_EQ(tick(3), 1) << t;
    gCursorMoves = 0;
    EXPECT_EQ(tick(3), 11);
    EXPECT_GT(gCursorMoves, 0) << "20th tick glides";
    EXPECT_EQ(gCurrShownFrame, 0);
    for (int t = 21; t <= 27; t++) EXPECT_EQ(tick(3), 1) << t;
    EXPECT_EQ(tick(3), 11);
    EXPECT_EQ(gCurrShownFrame, 1);

    // Moves of 4 pixels are not a person's; 5 are.
    const int x = gCursor[0], y = gCursor[1];
    gCursor[0] = x + 4;
    gCursor[1] = y - 4;
    EXPECT_EQ(tick(3), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, selfLoopHandler);
    gCursor[0] = x;
    gCursor[1] = y + 5;
    EXPECT_EQ(tick(3), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, runDemoHandler);
    EXPECT_EQ(gCurrShownFrame, 0);
    alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1], "Mouse Moved\tSelf-Run has been stopped");
}

TEST_F(Presenting, SelfRunKeysWaitsAndTheLastFrame) {
    start();
    EXPECT_EQ(key(76, 2), 1);
    ASSERT_EQ(gpal_CurrentEventHandler, selfLoopHandler);
    // A key step advances at the next tick.
    loadDemoFrame(5, nullptr);
    EXPECT_EQ(tick(3), 11);
    EXPECT_EQ(gCurrShownFrame, 6);
    // Frame 6 leads to the last frame: the demo starts over instead.
    for (int t = 1; t <= 27; t++) tick(3);
    EXPECT_EQ(tick(3), 11);
    EXPECT_EQ(gCurrShownFrame, 0);
    // A timed frame keeps its own time; the step ticks leave it alone.
    loadDemoFrame(2, nullptr);
    for (int t = 0; t < 30; t++) EXPECT_EQ(tick(3), 1);
    EXPECT_EQ(gCurrShownFrame, 2);
    fire(500);
    EXPECT_EQ(gCurrShownFrame, 3);
    // Clicks and keys are ignored.
    EXPECT_EQ(clickBox(), 1);
    EXPECT_EQ(key(65, 0, 'a'), 1);
    EXPECT_EQ(gCurrShownFrame, 3);
}

}  // namespace
