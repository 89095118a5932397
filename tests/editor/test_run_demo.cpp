// Presenting a demo in the editor, driven by events on a windowless screen:
// the picture of the shown frame, clicks, waits, the history, the switches,
// the status line and the way back to the demo start screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/present/run_demo.h"
#include "engine/boxes_notes.h"
#include "engine/demo_model.h"
#include "engine/glide.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"

namespace {

int64_t gNow = 0;
int64_t testClock() { return gNow; }

// Screen and crop of the generated demo; every box below is in screen pixels.
const int kW = 80, kH = 60;
const int kCropX = 8, kCropY = 6, kCropW = 64, kCropH = 48;
const int kBoxL = 20, kBoxT = 16, kBoxR = 40, kBoxB = 30;

InstrRecord box(int frame, int type, int target) {
    return demoInstr(frame, type, target, kBoxL, kBoxT, kBoxR, kBoxB);
}

// The walk: 0 -click-> 1 -click-> 2 (waits 500 ms) -> 3 (mouseover) -> 4
// (its click frame) -> 5, the last frame.
void setWalk() {
    const InstrRecord walk[] = {
        box(0, 'L', -1),
        box(1, 'L', 2),
        demoInstr(1, 'R', 4, 50, 10, 60, 20),
        demoInstr(2, 'T', -1, 500),
        box(2, 'L', 0),
        box(3, 'M', 4),
        demoInstr(3, 'K', 5, 65),
        box(4, 'L', -1),
        box(4, 'E', 3),
        box(5, 'L', -1),
    };
    gInstrCount = (int)(sizeof walk / sizeof walk[0]);
    for (int k = 0; k < gInstrCount; k++) gInstrData[k] = walk[k];
}

int rgbAt(int buffer, int x, int y) {
    int c[3];
    pal_GetBufferPixelRGB(buffer, x, y, c);
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

struct Area {
    int x0, y0, x1, y1;  // inclusive, buffer pixels
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The box outline of an instruction rectangle (2-pixel line, 1 pixel margin).
Area outlineOf(int l, int t, int r, int b) {
    return {l - kCropX - 1, t - kCropY - 1, r - kCropX + 2, b - kCropY + 2};
}

class RunDemo : public ::testing::Test {
protected:
    WrittenDemo demo;

    void SetUp() override {
        alertLogStart();
        gNow = 1000;
        pal_TimerSetClock(testClock);
        pal_InitPAL();
        DemoWriterOptions opt = demoCroppedOptions(6, kW, kH, kCropX, kCropY, kCropW, kCropH);
        ASSERT_TRUE(demoWrite(demoTestDir("run_demo"), "Walk", opt, &demo));
        setWalk();
        gDemoScale = 1000;
        for (int k = 0; k < 30; k++) gPlayerFlags[k] = 0;
        gPlayerFlags[0] = 1;
        gPlayerFlags[4] = 1;
    }
    void TearDown() override {
        pal_TestDetach();
        pal_DestroyWinBuff(1);
        pal_TimerSetClock(nullptr);
        alertLogStop();
    }

    void start() {
        pal_TestAttachHandler(kCropW, kCropH, runDemoHandler);
        ASSERT_EQ(gCurrShownFrame, 0);
    }
    int click(int x, int y) { return pal_TestSendEvent({101, x, y, 0}); }
    int key(int code, int modifier = 0, int ch = 0) {
        return pal_TestSendEvent({203, ch, modifier, code});
    }
    void clickBox() { ASSERT_EQ(click(kBoxL - kCropX + 5, kBoxT - kCropY + 5), 11); }

    // Pixels of buffer 0 unlike frame `frame`'s picture, outside the areas.
    int mismatches(int frame, const std::vector<Area>& skip) {
        const std::vector<unsigned char>& pic = demo.rec.pictures[frame];
        int count = 0;
        for (int y = 0; y < kCropH; y++)
            for (int x = 0; x < kCropW; x++) {
                bool skipped = false;
                for (const Area& a : skip) skipped = skipped || a.holds(x, y);
                if (skipped) continue;
                const unsigned char* p = &pic[((size_t)(y + kCropY) * kW + x + kCropX) * 3];
                if (rgbAt(0, x, y) != ((p[2] << 16) | (p[1] << 8) | p[0])) count++;
            }
        return count;
    }
    std::vector<Area> noteArea() {
        return {{gNoteRect[0] - 7, gNoteRect[1] - 7, gNoteRect[0] + gNoteRect[2] + 8,
                 gNoteRect[1] + gNoteRect[3] + 8}};
    }
};

TEST_F(RunDemo, InitShowsFrameZeroWithItsRedBox) {
    start();
    EXPECT_EQ(gCurrShownFrame, 0);
    EXPECT_EQ(gHistoryStack[0], 0);
    EXPECT_EQ(gEdSizes[0], 0);
    EXPECT_EQ(mismatches(0, {outlineOf(kBoxL, kBoxT, kBoxR, kBoxB)}), 0);
    // The first instruction's box is a solid red line around its rectangle.
    const int x = kBoxL - kCropX, y = kBoxT - kCropY;
    for (int dx = 0; dx <= kBoxR - kBoxL; dx++) {
        EXPECT_EQ(rgbAt(0, x + dx, y), 0xFF0000) << dx;
        EXPECT_EQ(rgbAt(0, x + dx, y + 1), 0xFF0000) << dx;
    }
    EXPECT_EQ(rgbAt(0, x, y + 7), 0xFF0000);
    EXPECT_EQ(rgbAt(0, x + 1, y + 7), 0xFF0000);
}

TEST_F(RunDemo, ClickInsideTheBoxOrOnItsEdgeMovesOnAndPushesHistory) {
    const struct {
        int x, y;
    } points[] = {
        {kBoxL - kCropX + 9, kBoxT - kCropY + 6},  // inside
        {kBoxL - kCropX, kBoxT - kCropY},          // top left corner
        {kBoxR - kCropX, kBoxB - kCropY},          // bottom right corner
    };
    for (const auto& p : points) {
        start();
        EXPECT_EQ(click(p.x, p.y), 11) << p.x << "," << p.y;
        EXPECT_EQ(gCurrShownFrame, 1);
        EXPECT_EQ(gHistoryStack[0], 1);
        EXPECT_EQ(gHistoryStack[1], 0);
        std::vector<Area> skip = noteArea();
        skip.push_back(outlineOf(kBoxL, kBoxT, kBoxR, kBoxB));
        skip.push_back(outlineOf(50, 10, 60, 20));
        EXPECT_EQ(mismatches(1, skip), 0);
        pal_TestDetach();
    }
}

TEST_F(RunDemo, ClickOutsideEveryBoxChangesNothing) {
    start();
    std::vector<unsigned char> before(gpal_ImageBuffBits[0],
                                      gpal_ImageBuffBits[0] + kCropW * kCropH * 4);
    const struct {
        int x, y;
    } points[] = {{0, 0}, {kBoxR - kCropX + 1, kBoxB - kCropY}, {kBoxL - kCropX, kBoxB - kCropY + 1}};
    for (const auto& p : points) {
        EXPECT_EQ(click(p.x, p.y), 1);
        EXPECT_EQ(gCurrShownFrame, 0);
        EXPECT_EQ(gHistoryStack[0], 0);
        EXPECT_EQ(gHistoryStack[1], 0);
    }
    EXPECT_EQ(memcmp(before.data(), gpal_ImageBuffBits[0], before.size()), 0);
}

TEST_F(RunDemo, ScaledWindowMapsClicksToScreenPixels) {
    gDemoScale = 500;
    pal_TestAttachHandler(kCropW / 2, kCropH / 2, runDemoHandler);
    // (6, 5) at half scale is screen pixel (20, 16): the box's corner.
    EXPECT_EQ(click(6, 5), 11);
    EXPECT_EQ(gCurrShownFrame, 1);
}

TEST_F(RunDemo, RightClickMatchesOnlyRightClickBoxes) {
    start();
    clickBox();
    ASSERT_EQ(gCurrShownFrame, 1);
    pal_TestSetModifierHeld(1);
    EXPECT_EQ(click(50 - kCropX + 2, 10 - kCropY + 2), 11);
    pal_TestSetModifierHeld(0);
    EXPECT_EQ(gCurrShownFrame, 4);
}

TEST_F(RunDemo, TimedWaitMovesOnWithoutEnteringHistory) {
    start();
    clickBox();
    clickBox();
    ASSERT_EQ(gCurrShownFrame, 2);
    EXPECT_EQ(gHistoryStack[0], 1) << "a timed frame is not pushed";
    EXPECT_EQ(gpal_TimerStat[1][0], 1);
    EXPECT_EQ(gpal_TimerStat[1][1], 500);

    gNow += 499;
    EXPECT_EQ(pal_TestFireDueTimers(), 0);
    EXPECT_EQ(gCurrShownFrame, 2);
    gNow += 1;
    EXPECT_EQ(pal_TestFireDueTimers(), 1);
    EXPECT_EQ(gCurrShownFrame, 3);
    EXPECT_EQ(gHistoryStack[0], 3);
    EXPECT_EQ(gHistoryStack[1], 1);
}

TEST_F(RunDemo, LeavingATimedFrameEarlyCancelsItsWait) {
    start();
    clickBox();
    clickBox();
    ASSERT_EQ(gCurrShownFrame, 2);
    EXPECT_EQ(click(kBoxL - kCropX + 1, kBoxT - kCropY + 1), 11);  // its click leads to frame 0
    ASSERT_EQ(gCurrShownFrame, 0);
    gNow += 2000;
    EXPECT_EQ(pal_TestFireDueTimers(), 0);
    EXPECT_EQ(gCurrShownFrame, 0);
    // A stray tick of timer 1 for a frame without a wait changes nothing.
    EXPECT_EQ(pal_TestSendEvent({32, 1, 0, 0}), 1);
    EXPECT_EQ(gCurrShownFrame, 0);
}

TEST_F(RunDemo, MouseoverPairAndKeysFollowTheirInstructions) {
    start();
    clickBox();
    clickBox();
    gNow += 500;
    pal_TestFireDueTimers();
    ASSERT_EQ(gCurrShownFrame, 3);
    // Moving into the mouseover box shows its click frame, which is not pushed.
    EXPECT_EQ(pal_TestSendEvent({115, kBoxL - kCropX + 3, kBoxT - kCropY + 3, 0}), 11);
    EXPECT_EQ(gCurrShownFrame, 4);
    EXPECT_EQ(gHistoryStack[0], 3);
    // Moving out again returns through the 'E' instruction.
    EXPECT_EQ(pal_TestSendEvent({115, 0, 0, 0}), 11);
    EXPECT_EQ(gCurrShownFrame, 3);
    // The key instruction for 'A'.
    EXPECT_EQ(key(65, 0, 'a'), 11);
    EXPECT_EQ(gCurrShownFrame, 5);
}

// The glide runs on a stepped clock and a pretend cursor.
int64_t gGlideNow = 0;
int gCursor[2] = {0, 0};
int64_t glideClock() { return gGlideNow += 1000; }
void glideCursor(int op, int point[2]) {
    if (op == 83) {
        gCursor[0] = point[0];
        gCursor[1] = point[1];
    } else {
        point[0] = gCursor[0];
        point[1] = gCursor[1];
    }
}
void glideWindow(int out[4]) {
    out[0] = 100;
    out[1] = 50;
    out[2] = kCropW;
    out[3] = kCropH;
}

TEST_F(RunDemo, TabGlidesToTheNextStepAndShowsAMouseoversFrame) {
    gDemoGlideClock = glideClock;
    gDemoGlideCursor = glideCursor;
    gDemoGlideWindowRect = glideWindow;
    start();
    // Frame 0 starts with a click: the cursor glides there, the frame stays.
    EXPECT_EQ(key(9), 1);
    EXPECT_EQ(gCurrShownFrame, 0);
    EXPECT_NE(gCursor[0], 0);
    // Frame 3 starts with a mouseover: the glide ends in it and shows frame 4.
    loadDemoFrame(3, nullptr);
    EXPECT_EQ(key(9), 11);
    EXPECT_EQ(gCurrShownFrame, 4);
    demoGlideUseSystemHooks();
}

TEST_F(RunDemo, LeftWalksBackPastTimedFramesAndShiftLeftGoesHome) {
    start();
    clickBox();
    clickBox();
    gNow += 500;
    pal_TestFireDueTimers();
    ASSERT_EQ(gCurrShownFrame, 3);
    EXPECT_EQ(key(37), 11);
    EXPECT_EQ(gCurrShownFrame, 1) << "frame 2 only waited and is skipped";
    EXPECT_EQ(key(37), 11);
    EXPECT_EQ(gCurrShownFrame, 0);

    gHeaderData[2] = 3;  // the home frame by its frame number
    clickBox();
    EXPECT_EQ(key(37, 1), 11);
    EXPECT_EQ(gCurrShownFrame, 3);
    gHeaderData[2] = 77;  // no such frame: frame 0
    EXPECT_EQ(key(36), 11);
    EXPECT_EQ(gCurrShownFrame, 0);
}

TEST_F(RunDemo, TargetPastTheLastFrameKeepsTheLastFrame) {
    start();
    for (int f = 0; f < 5; f++) loadDemoFrame(f + 1, nullptr);
    ASSERT_EQ(gCurrShownFrame, 5);
    testing::internal::CaptureStdout();
    EXPECT_EQ(click(kBoxL - kCropX + 1, kBoxT - kCropY + 1), 11);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("BadFrameRequest:6 "), std::string::npos) << out;
    EXPECT_EQ(gCurrShownFrame, 5);
}

// Pixels of buffer 0 in the speaker note's fill colour.
int notePixels(int w, int h) {
    int n = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) n += rgbAt(0, x, y) == DEMO_NOTE_FILL;
    return n;
}

TEST_F(RunDemo, FunctionKeysSwitchBoxesAndNotes) {
    start();
    clickBox();  // frame 1 carries a speaker note
    ASSERT_EQ(gCurrShownFrame, 1);
    ASSERT_GT(notePixels(kCropW, kCropH), 20);
    const int bx = kBoxL - kCropX, by = kBoxT - kCropY;
    const struct {
        int key, boxes, notes;
    } steps[] = {
        {112, -1, -1},  // F1 with boxes on: both off
        {116, 1, -1},   // F5: boxes
        {115, 1, 1},    // F4: notes
        {112, -1, -1},
        {115, -1, 1},
        {112, 1, 1},    // F1 with boxes off: both on
    };
    for (const auto& s : steps) {
        EXPECT_EQ(key(s.key), 11);
        EXPECT_EQ(gPlayerFlags[0], s.boxes) << s.key;
        EXPECT_EQ(gPlayerFlags[4], s.notes) << s.key;
        EXPECT_EQ(gPlayerFlags[2], 0) << "no key switches the status line";
        EXPECT_EQ(gCurrShownFrame, 1);
        EXPECT_EQ(rgbAt(0, bx + 3, by) == 0xFF0000, s.boxes == 1) << s.key;
        EXPECT_EQ(notePixels(kCropW, kCropH) > 20, s.notes == 1) << s.key;
        if (s.boxes == -1 && s.notes == -1) {
            EXPECT_EQ(mismatches(1, {}), 0) << "without guides the frame is shown bare";
        }
    }
}

TEST_F(RunDemo, StatusLineIsDrawnWhenSwitchedOn) {
    gPlayerFlags[2] = 1;
    start();
    int dark = 0;
    for (int x = 6; x < 30; x++) {
        int c = rgbAt(0, x, 20);
        if (((c >> 16) & 255) < 0x40 && ((c >> 8) & 255) < 0x40 && (c & 255) < 0x40) dark++;
    }
    EXPECT_GT(dark, 12) << "the status box's gradient ends in black";
    EXPECT_GT(mismatches(0, {outlineOf(kBoxL, kBoxT, kBoxR, kBoxB)}), 0);
}

TEST_F(RunDemo, StatusLineTexts) {
    const struct {
        int frame;
        InstrRecord first;
        const char* text;
    } cases[] = {
        {0, box(0, 'L', -1), "Frame: '0: Frame 0' - Waiting for Click"},
        {1, box(1, 'R', -1), "Frame: '1: ' - Waiting for RightClick"},
        {2, demoInstr(2, 'K', -1, 0), "Frame: '2: Frame 2' - Waiting for Any Key Press"},
        {2, demoInstr(2, 'K', -1, 65), "Frame: '2: Frame 2' - Waiting for Key Press: 65"},
        {2, demoInstr(2, 'T', -1, 1250), "Frame: '2: Frame 2' - Waiting 1.25 Seconds"},
        {3, box(3, 'M', -1), "Frame: '3: ' - Waiting for Mouseover"},
        {3, box(3, 'E', -1), "Frame: '3: ' - Waiting for Mouse Out"},
        {4, box(4, 'U', -1), "Frame: '4: Frame 4' - Waiting for UpClick"},
        {5, demoInstr(5, 'T', -1, 300), "Frame: '5: ' - End of Demo"},
    };
    for (const auto& c : cases) {
        gInstrCount = 1;
        gInstrData[0] = c.first;
        demoLoadFrameInstructionsToMemory(c.frame);
        char line[1200];
        presentStatusLineText(c.frame, line, sizeof line);
        EXPECT_STREQ(line, c.text);
    }
    gInstrCount = 0;
    demoLoadFrameInstructionsToMemory(4);
    char line[1200];
    presentStatusLineText(4, line, sizeof line);
    EXPECT_STREQ(line, "Frame: '4: Frame 4'");
}

TEST_F(RunDemo, EscReturnsToTheDemoStartScreen) {
    start();
    EXPECT_EQ(key(27), 99);
    EXPECT_EQ(pal_TestLastEvent().code, 35);
    EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
}

// A frame the recording cannot give is never shown as the picture before it
// with its own boxes: the author is told which frame, and the window goes
// back to the demo start screen.
TEST_F(RunDemo, AFrameThatCannotBeRebuiltIsNamedAndEndsThePresentation) {
    const int64_t cut = gFrameData[2].recordOffset + 20;
    const std::string want = "Damaged Recording\tFrame #" +
                             std::to_string(gFrameData[2].frameNumber) +
                             " cannot be rebuilt from the recording\n";
    ASSERT_EQ(truncate(demo.dmr.c_str(), cut), 0);
    start();
    clickBox();
    EXPECT_EQ(gCurrShownFrame, 1);
    EXPECT_EQ(alertLogText(), "");
    EXPECT_EQ(click(kBoxL - kCropX + 5, kBoxT - kCropY + 5), 99);
    EXPECT_EQ(pal_TestLastEvent().code, 35);
    EXPECT_EQ(gCurrShownFrame, 1) << "frame 2 was never shown";
    EXPECT_EQ(gHistoryStack[0], 1);
    EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
    EXPECT_EQ(alertLogText(), want);
}

// The first frame: the init event cannot leave the window, the next tick does.
TEST_F(RunDemo, AFirstFrameThatCannotBeRebuiltLeavesAtTheNextTick) {
    ASSERT_EQ(truncate(demo.dmr.c_str(), 30), 0);
    start();
    EXPECT_EQ(alertLogText().rfind("Damaged Recording\tFrame #", 0), 0u) << alertLogText();
    EXPECT_EQ(rgbAt(0, kCropW / 2, kCropH / 2), 0x000000);
    gNow += 60;
    pal_TestFireDueTimers();
    EXPECT_EQ(gpal_WinID, 0) << "the window was left";
    EXPECT_EQ(pal_TestLastEvent().code, 35);
    EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
}

}  // namespace
