// A capture without a window manager, driven the way an author drives it:
// "Start Capture" turns the editor's window into a small bar in the bottom
// right corner, the author clicks twice in the application, clicks the bar
// to get the editor back and presses "Pause Capture". The bar must never
// show in the recording, the press on "Pause Capture" must be the last click
// record, and after the clean-up the author's last click in the application
// must still be a click of the demo.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "editor/capture/abstract.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "support/editor_x.h"

namespace {

const int kWinX = 100, kWinY = 100, kWinW = 300, kWinH = 200;

struct Recording {
    std::vector<CaptureRecord> headers;
    std::vector<unsigned char> first;   // the pixels of the first (full) record
};

Recording readRecording(const std::string& path) {
    Recording out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char line[REC_LINE_MAX + 1];
    CaptureRecord h;
    while (recReadHeader(f, &h, line) == REC_OK) {
        if (!recRectInsideScreen(&h, h.screenW, h.screenH)) break;
        std::vector<unsigned char> pixels((size_t)recPixelBytes(&h));
        if (fread(pixels.data(), 1, pixels.size(), f) != pixels.size()) break;
        if (out.headers.empty()) out.first = pixels;
        out.headers.push_back(h);
    }
    fclose(f);
    return out;
}

std::vector<CaptureRecord> clicksOf(const Recording& r) {
    std::vector<CaptureRecord> out;
    for (const CaptureRecord& h : r.headers)
        if (h.click) out.push_back(h);
    return out;
}

int winLineCount(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return 0;
    int n = 0, c;
    while ((c = getc(f)) != EOF) n += c == '\n';
    fclose(f);
    return n;
}

// A press held a moment, as a person's is.
void pressAt(int x, int y) {
    xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    xdo("mousedown 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdo("mouseup 1");
}

class CaptureBarX : public EditorXTest {
protected:
    CaptureBarX() : EditorXTest("capture_bar") {}
    void SetUp() override {
        EditorXTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        screenW = DisplayWidth(dpy, DefaultScreen(dpy));
        screenH = DisplayHeight(dpy, DefaultScreen(dpy));
    }
    void TearDown() override {
        xdo("mouseup 1");
        if (dpy) {
            if (gc) XFreeGC(dpy, gc);
            if (own) XDestroyWindow(dpy, own);
            XCloseDisplay(dpy);
        }
        EditorXTest::TearDown();
    }
    Display* dpy = nullptr;
    GC gc = nullptr;
    unsigned long own = 0;
    int screenW = 0, screenH = 0;
};

TEST_F(CaptureBarX, TheBarBringsTheEditorBackAndThePauseIsTheDroppedClick) {
    own = xOpenPlacedWindow(dpy, kWinX, kWinY, kWinW, kWinH, 0x3366CC, "capture target", 0, &gc);
    startEditor();
    ShownWindow home, prompt;
    ASSERT_TRUE(xWaitShownWindow("Vantorile (v162)", 900, 600, &home));
    xClickInWindow(home, 150 + 70, 336 + 11);   // "New Demo..."
    ASSERT_TRUE(xWaitShownWindow("Ready to Capture - Vantorile", 400, 120, &prompt));
    xClickInWindow(prompt, 200, 102);           // "Start Capture"

    // The editor's window becomes a small bar in the bottom right corner.
    XWinGeometry bar = {0, 0, 0, 0};
    ASSERT_TRUE(xWaitUntil(
        [&] {
            return xWindowGeometry(prompt.id, &bar) && bar.width < 400 && bar.height < 120 &&
                   bar.x + bar.width == screenW && bar.y + bar.height == screenH;
        },
        kEditorXDeadlineMs))
        << "no capture bar in the corner: " << bar.x << "," << bar.y << " " << bar.width << "x"
        << bar.height;
    ASSERT_TRUE(xWaitViewable(prompt.id, kEditorXDeadlineMs));
    // Keys follow the pointer into the application, not into the bar.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    EXPECT_EQ(focus, (Window)PointerRoot);

    const std::string rec = dir + "/TempCapture.DMR", winFile = dir + "/TempCapture.DMW";
    ASSERT_TRUE(xWaitUntil([&] { return !readRecording(rec).headers.empty(); }, kEditorXDeadlineMs));

    // Two clicks in the application, each given time to settle.
    const int ax = kWinX + 60, ay = kWinY + 50, px = kWinX + 220, py = kWinY + 140;
    pressAt(ax, ay);
    ASSERT_TRUE(xWaitUntil([&] { return winLineCount(winFile) >= 1; }, kEditorXDeadlineMs));
    // Further apart than a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    pressAt(px, py);
    ASSERT_TRUE(xWaitUntil([&] { return winLineCount(winFile) >= 2; }, kEditorXDeadlineMs));

    // The bar brings the editor back where it was, at its own size.
    const int bx = bar.x + bar.width / 2, by = bar.y + bar.height / 2;
    pressAt(bx, by);
    XWinGeometry back = {0, 0, 0, 0};
    ASSERT_TRUE(xWaitUntil(
        [&] {
            return xWindowGeometry(prompt.id, &back) && back.width == 400 && back.height == 120;
        },
        kEditorXDeadlineMs))
        << "the bar did not bring the window back";
    EXPECT_EQ(back.x, prompt.geo.x);
    EXPECT_EQ(back.y, prompt.geo.y);
    // The bar's click is the third step: once the title says so, the pause
    // that follows is a click of its own however busy the machine is.
    ASSERT_EQ(xWaitForWindowNamed("3 Steps Captured - Vantorile", kEditorXDeadlineMs), prompt.id)
        << "the bar's click was not recorded";

    pressAt(back.x + 200, back.y + 102);       // "Pause Capture"
    // Paused: "Capture More" shows its light face at the right.
    ScreenGrab shot;
    ASSERT_TRUE(xWaitScreen(
        [&](const ScreenGrab& g) { return ((g.rgb(back.x + 340, back.y + 100) >> 8) & 0xFF) > 0xA0; },
        &shot))
        << "the paused picture did not show";

    // Four clicks: the application's two, the bar, and the pause last.
    std::vector<CaptureRecord> clicks;
    ASSERT_TRUE(xWaitUntil([&] { return (clicks = clicksOf(readRecording(rec))).size() >= 4; },
                           kEditorXDeadlineMs))
        << clicks.size() << " click records";
    ASSERT_EQ(clicks.size(), 4u);
    const int want[4][2] = {{ax, ay}, {px, py}, {bx, by}, {back.x + 200, back.y + 102}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(clicks[i].mouseX, want[i][0], 1) << "click " << i;
        EXPECT_NEAR(clicks[i].mouseY, want[i][1], 1) << "click " << i;
    }

    // The bar is left out of the pictures: its place repeats the colour
    // beside it on every row.
    Recording r = readRecording(rec);
    ASSERT_EQ(r.first.size(), (size_t)screenW * screenH * 3);
    int differing = 0;
    for (int y = bar.y; y < bar.y + bar.height; y++)
        for (int x = bar.x; x < bar.x + bar.width; x++)
            differing += memcmp(&r.first[((size_t)y * screenW + x) * 3],
                                &r.first[((size_t)y * screenW + bar.x - 1) * 3], 3) != 0;
    EXPECT_EQ(differing, 0) << "the bar shows in the first record";

    // The clean-up drops the pause and the bar (outside the application's
    // window); the author's last click in the application stays a click.
    snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
    gFrameSize[0] = -1;
    getCropBestGuessAndLoadFramesToMem();
    ASSERT_EQ(gAbstractLoadResult.load(), ABSTRACT_LOAD_OK);
    EXPECT_EQ(gCropSize[0], kWinX - 1);
    EXPECT_EQ(gCropSize[1], kWinY - 1);
    abstractDemoteDblClicksAndTrim();
    std::vector<int> kept;
    for (int i = 0; i < gInstrCount; i++)
        if (gInstrData[i].type == 'L') kept.push_back(gInstrData[i].frame);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(gFrameData[kept[1]].noteX, px);
    EXPECT_EQ(gFrameData[kept[1]].noteY, py);
    EXPECT_EQ(editorAlerts(), "");
}

}  // namespace
