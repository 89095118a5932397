// The first half of the main road, run from the built editor on a real X
// server: a stored demo is opened from the home screen, presented, its first
// click box clicked, the next frame seen on screen, and Esc leads back to
// the demo start screen. A person's mouse and keys are played by xdotool.
// Every wait polls the screen against a deadline; the editor is ended by
// closing its window and, failing that, killed, so none is left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "support/demo_writer.h"
#include "support/editor_x.h"
#include "support/xhelpers.h"

namespace {

const int kW = 800, kH = 600;
const int kCropX = 80, kCropY = 60, kCropW = 640, kCropH = 480;
const int kNoteBand = 100;        // rows at the bottom where the speaker note may sit
const int kDeadlineMs = kEditorXDeadlineMs;
const char kHomeTitle[] = "Vantorile (v162)";
const char kDemoTitle[] = "Road - Vantorile";

// Viewable windows whose title holds "Vantorile".
int visibleEditorWindows() {
    std::string ids = xRun("xdotool search --onlyvisible --name Vantorile 2>/dev/null");
    int n = 0;
    for (char c : ids) n += c == '\n';
    return n;
}

// The editor's background colour of row y in a window of height h.
int backgroundAt(int y, int h) {
    int r = (int)(61.0 - 21.0 * y / h), g = (int)(69.0 - 22.0 * y / h),
        b = (int)(92.0 - 30.0 * y / h);
    return (r << 16) | (g << 8) | b;
}

// How the presenting window's picture compares with frame `shown` of the
// demo, above the note band and away from box: of the pixels where frames
// 0 and 1 differ and of the others, how many show `shown`'s colours.
struct FrameMatch {
    long differ = 0, differOk = 0, same = 0, sameOk = 0;
    bool good() const { return differ > 100 && differOk * 100 >= differ * 99 && sameOk * 100 >= same * 99; }
    std::string text() const {
        std::ostringstream s;
        s << differOk << " of " << differ << " changed pixels, " << sameOk << " of " << same
          << " others";
        return s.str();
    }
};

FrameMatch compareFrame(const ScreenGrab& screen, const ShownWindow& show, const WrittenDemo& demo,
                        int shown, const InstrRecord& box) {
    const std::vector<unsigned char>& pic0 = demo.rec.pictures[0];
    const std::vector<unsigned char>& pic1 = demo.rec.pictures[1];
    const std::vector<unsigned char>& want = demo.rec.pictures[shown];
    FrameMatch m;
    for (int y = 0; y < kCropH - kNoteBand; y++)
        for (int x = 0; x < kCropW; x++) {
            int sx = x + kCropX, sy = y + kCropY;
            if (sx >= box.left - 3 && sx <= box.right + 3 && sy >= box.top - 3 &&
                sy <= box.bottom + 3)
                continue;
            size_t p = ((size_t)sy * kW + sx) * 3;
            int got = screen.rgb(show.geo.x + x, show.geo.y + y);
            bool ok = got == ((want[p + 2] << 16) | (want[p + 1] << 8) | want[p]);
            if (pic0[p] != pic1[p] || pic0[p + 1] != pic1[p + 1] || pic0[p + 2] != pic1[p + 2]) {
                m.differ++;
                m.differOk += ok;
            } else {
                m.same++;
                m.sameOk += ok;
            }
        }
    return m;
}

// Pixels of the crop (above the note band) where frames 0 and 1 differ.
long changedPixels(const WrittenDemo& demo) {
    long n = 0;
    for (int y = kCropY; y < kCropY + kCropH - kNoteBand; y++)
        for (int x = kCropX; x < kCropX + kCropW; x++) {
            size_t p = ((size_t)y * kW + x) * 3;
            for (int c = 0; c < 3; c++)
                if (demo.rec.pictures[0][p + c] != demo.rec.pictures[1][p + c]) {
                    n++;
                    break;
                }
        }
    return n;
}

class MainRoad : public EditorXTest {
protected:
    MainRoad() : EditorXTest("main_road") {}
};

TEST_F(MainRoad, OpenPresentClickAndComeBack) {
    // A demo whose frames move on by clicks only, the second frame visibly
    // unlike the first.
    DemoWriterOptions opt = demoCroppedOptions(4, kW, kH, kCropX, kCropY, kCropW, kCropH);
    WrittenDemo demo;
    for (opt.seed = 1; opt.seed < 50; opt.seed++) {
        ASSERT_TRUE(demoWrite(dir, "Road", opt, &demo));
        if (changedPixels(demo) > 20000) break;
    }
    demoKeepClicksOnly();
    ASSERT_EQ(demoSaveDataFile(demo.dmd.c_str()), 1);
    const InstrRecord box0 = gInstrData[0], box1 = gInstrData[1];
    ASSERT_EQ(box0.frame, 0);
    ASSERT_EQ(box1.frame, 1);

    startEditor();
    ScreenGrab screen;

    // The home screen, drawn: its background at the top left.
    ShownWindow home;
    ASSERT_TRUE(xWaitShownWindow(kHomeTitle, 900, 600, &home))
        << "home screen; log: " << editorLog();
    ASSERT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) {
            return s.rgb(home.geo.x + 5, home.geo.y + 5) == backgroundAt(5, 600);
        },
        &screen))
        << "home screen drawn";
    xClickInWindow(home, 400, 370);  // the first row: the only demo

    // The demo start screen in the same window: the black key-help panel
    // over what was the home screen's step panel.
    ShownWindow start;
    ASSERT_TRUE(xWaitShownWindow(kDemoTitle, 900, 600, &start))
        << "demo start screen; log: " << editorLog();
    ASSERT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return s.rgb(start.geo.x + 200, start.geo.y + 150) == 0; },
        &screen))
        << "demo start screen drawn";
    xClickInWindow(start, 450 - 70 + 20, 300 + 150 + 10);  // "Present the Demo"

    // The presenting window at full scale shows frame 0.
    ShownWindow show;
    ASSERT_TRUE(xWaitShownWindow(kDemoTitle, kCropW, kCropH, &show))
        << "presenting window; log: " << editorLog();
    ASSERT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return compareFrame(s, show, demo, 0, box0).good(); }, &screen))
        << "frame 0 on show: " << compareFrame(screen, show, demo, 0, box0).text();

    xClickInWindow(show, (box0.left + box0.right) / 2 - kCropX,
                   (box0.top + box0.bottom) / 2 - kCropY);
    xdo("mousemove 0 0");  // the pointer off the picture
    EXPECT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return compareFrame(s, show, demo, 1, box1).good(); }, &screen))
        << "frame 1 on show: " << compareFrame(screen, show, demo, 1, box1).text();

    // Esc: back on the demo start screen, the only window.
    xdo("windowfocus --sync " + std::to_string(show.id));
    xdo("key Escape");
    ShownWindow back;
    ASSERT_TRUE(xWaitShownWindow(kDemoTitle, 900, 600, &back))
        << "back on the start screen; log: " << editorLog();
    EXPECT_TRUE(xWaitUntil([&] { return visibleEditorWindows() == 1; }, kDeadlineMs))
        << "one window left";
    EXPECT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return s.rgb(back.geo.x + 200, back.geo.y + 150) == 0; },
        &screen))
        << "demo start screen drawn again";

    // Closing the window ends the editor cleanly.
    xSendDeleteWindow(back.id);
    ASSERT_TRUE(waitExit(kDeadlineMs)) << "the editor did not end; log: " << editorLog();
    EXPECT_TRUE(WIFEXITED(editorStatus) && WEXITSTATUS(editorStatus) == 0) << editorStatus;

    EXPECT_EQ(editorAlerts(), "");
}

}  // namespace
