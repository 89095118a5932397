// The editor window opened from the built editor on a real X server: home,
// demo start, "Edit Demo"; the window has the editor's size and title and
// shows the first step's frame at x 400; the Down arrow shows the next
// frame; "Exit" leads back to the demo start screen. xdotool plays the
// person; every wait polls against a deadline, and the editor is ended by
// closing its window or, failing that, killed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/editor_x.h"
#include "support/xhelpers.h"

namespace {

const int kW = 800, kH = 600;
const int kCropX = 80, kCropY = 60, kCropW = 640, kCropH = 480;
const int kDeadlineMs = kEditorXDeadlineMs;
const char kHomeTitle[] = "Vantorile (v162)";
const char kDemoTitle[] = "Desk - Vantorile";
const char kEditTitle[] = "Editing 'Desk' - Vantorile";

// Share of the frame's pixels (a band above the speaker note, away from the
// click box) that the editor window shows at x 400 at full scale.
double frameShown(const ScreenGrab& s, const ShownWindow& ed, const WrittenDemo& demo, int frame,
                  const InstrRecord& box) {
    const std::vector<unsigned char>& pic = demo.rec.pictures[frame];
    long all = 0, ok = 0;
    for (int y = 40; y < 300; y += 2)
        for (int x = 0; x < kCropW; x += 2) {
            int sx = x + kCropX, sy = y + kCropY;
            if (sx >= box.left - 12 && sx <= box.right + 12 && sy >= box.top - 12 &&
                sy <= box.bottom + 12)
                continue;
            size_t p = ((size_t)sy * kW + sx) * 3;
            all++;
            ok += s.rgb(ed.geo.x + 400 + x, ed.geo.y + y) ==
                  ((pic[p + 2] << 16) | (pic[p + 1] << 8) | pic[p]);
        }
    return all ? (double)ok / all : 0;
}

class EditorX : public EditorXTest {
protected:
    EditorX() : EditorXTest("editor_x") {}
};

TEST_F(EditorX, OpensTheEditorWalksAFrameAndExits) {
    DemoWriterOptions opt = demoCroppedOptions(4, kW, kH, kCropX, kCropY, kCropW, kCropH);
    WrittenDemo demo;
    ASSERT_TRUE(demoWrite(dir, "Desk", opt, &demo));
    // Clicks only: every frame is a step of its own.
    demoKeepClicksOnly();
    ASSERT_EQ(demoSaveDataFile(demo.dmd.c_str()), 1);
    const InstrRecord box0 = gInstrData[0], box1 = gInstrData[1];

    // The editor's size on this display, as the editor works it out.
    PalBounds desk;
    pal_GetAvailableScreenPixels(1, &desk);
    int room = (desk.right - desk.left) * 1000 - 402000;
    ASSERT_GE(room / kCropW, 1000) << "the display is too small for this test";
    ASSERT_GE((desk.bottom - desk.top - 23) * 1000 / kCropH, 1000);
    const int edW = 1040;
    const int edH = 710;

    startEditor();
    ScreenGrab screen;
    ShownWindow home;
    ASSERT_TRUE(xWaitShownWindow(kHomeTitle, 900, 600, &home)) << "home; log: " << editorLog();
    xWaitUntil([&] { return screen.grab() && screen.rgb(home.geo.x + 5, home.geo.y + 5) != 0; },
               kDeadlineMs);
    xClickInWindow(home, 400, 370);   // the only demo's row

    ShownWindow start;
    ASSERT_TRUE(xWaitShownWindow(kDemoTitle, 900, 600, &start))
        << "demo start; log: " << editorLog();
    ASSERT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return s.rgb(start.geo.x + 200, start.geo.y + 150) == 0; },
        &screen));
    xClickInWindow(start, 900 - 510 + 60, 600 - 58 + 11);   // "Edit Demo"

    ShownWindow ed;
    ASSERT_TRUE(xWaitShownWindow(kEditTitle, edW, edH, &ed))
        << "editor window; log: " << editorLog();
    EXPECT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return frameShown(s, ed, demo, 0, box0) > 0.99; }, &screen))
        << "frame 0 at x 400: " << frameShown(screen, ed, demo, 0, box0);
    EXPECT_EQ(screen.rgb(ed.geo.x + 5, ed.geo.y + 200), 0x444444) << "the list column";
    // The click box of frame 0 in red at its place.
    EXPECT_EQ(screen.rgb(ed.geo.x + 400 + (box0.left + box0.right) / 2 - kCropX,
                         ed.geo.y + box0.top - kCropY),
              0xFF0000);

    xdo("windowfocus --sync " + std::to_string(ed.id));
    xdo("key Down");
    EXPECT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return frameShown(s, ed, demo, 1, box1) > 0.99; }, &screen))
        << "frame 1 at x 400: " << frameShown(screen, ed, demo, 1, box1);

    xClickInWindow(ed, 290 + 45, 50 + 12);   // "Exit" with nothing to save
    ShownWindow back;
    ASSERT_TRUE(xWaitShownWindow(kDemoTitle, 900, 600, &back))
        << "back on the start screen; log: " << editorLog();
    xSendDeleteWindow(back.id);
    ASSERT_TRUE(waitExit(kDeadlineMs)) << "the editor did not end; log: " << editorLog();
    EXPECT_TRUE(WIFEXITED(editorStatus) && WEXITSTATUS(editorStatus) == 0) << editorStatus;
    EXPECT_EQ(editorAlerts(), "");
}

// Yellow face of a question button along row y, from x0 for w pixels.
bool yellowRow(const ScreenGrab& s, const ShownWindow& win, int x0, int y, int w) {
    for (int x = x0; x < x0 + w; x += 4) {
        int c = s.rgb(win.geo.x + x, win.geo.y + y);
        if (c < 0 || ((c >> 16) & 255) < 170 || ((c >> 8) & 255) < 170 || (c & 255) > 120) return false;
    }
    return true;
}

// The close box with an unsaved edit asks the pending-save question instead
// of ending the editor at once; "Save and Exit" keeps the edit and then ends
// the editor, as the close box asked.
TEST_F(EditorX, CloseBoxWithAnUnsavedEditAsksAndSaves) {
    DemoWriterOptions opt = demoCroppedOptions(4, kW, kH, kCropX, kCropY, kCropW, kCropH);
    WrittenDemo demo;
    ASSERT_TRUE(demoWrite(dir, "Desk", opt, &demo));
    demoKeepClicksOnly();
    ASSERT_EQ(demoSaveDataFile(demo.dmd.c_str()), 1);
    const InstrRecord box1 = gInstrData[1];

    startEditor();
    ScreenGrab screen;
    ShownWindow home;
    ASSERT_TRUE(xWaitShownWindow(kHomeTitle, 900, 600, &home)) << "home; log: " << editorLog();
    xWaitUntil([&] { return screen.grab() && screen.rgb(home.geo.x + 5, home.geo.y + 5) != 0; },
               kDeadlineMs);
    xClickInWindow(home, 400, 370);
    ShownWindow start;
    ASSERT_TRUE(xWaitShownWindow(kDemoTitle, 900, 600, &start)) << "log: " << editorLog();
    ASSERT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return s.rgb(start.geo.x + 200, start.geo.y + 150) == 0; },
        &screen));
    xClickInWindow(start, 900 - 510 + 60, 600 - 58 + 11);   // "Edit Demo"
    ShownWindow ed;
    ASSERT_TRUE(xWaitShownWindow(kEditTitle, 1040, 710, &ed)) << "log: " << editorLog();

    xdo("windowfocus --sync " + std::to_string(ed.id));
    xdo("key h");   // frame 0 hidden: one unsaved edit, frame 1 shown
    ASSERT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return frameShown(s, ed, demo, 1, box1) > 0.99; }, &screen))
        << "frame 1 after the hide; log: " << editorLog();

    xSendDeleteWindow(ed.id);
    ASSERT_TRUE(xWaitScreen([&](const ScreenGrab& s) { return yellowRow(s, ed, 414, 113, 130); }, &screen))
        << "the pending-save question; log: " << editorLog();
    xClickInWindow(ed, 410 + 70, 90 + 13);   // "Save and Exit"
    ASSERT_TRUE(waitExit(kDeadlineMs)) << "the close box's answer ends the editor; log: " << editorLog();
    EXPECT_TRUE(WIFEXITED(editorStatus) && WEXITSTATUS(editorStatus) == 0) << editorStatus;
    ASSERT_EQ(demoLoadDataFile(demo.dmd.c_str()), 1);
    EXPECT_EQ(gFrameCount, 3) << "the hide was saved";
    EXPECT_EQ(editorAlerts(), "");
}

}  // namespace
