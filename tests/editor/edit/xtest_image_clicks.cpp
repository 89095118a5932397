// A red box dragged by its handle in the built editor on a real X server:
// the press, the pointer moves and the release reach the image-click
// screen, "Save" writes the demo, and the saved data file holds the new
// rectangle on the frame and on the other frame that had the same box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/editor_x.h"
#include "support/xhelpers.h"

namespace {

const int kW = 800, kH = 600;
const int kCropX = 80, kCropY = 60, kCropW = 640, kCropH = 480;
const char kHomeTitle[] = "Vantorile (v162)";
const char kDemoTitle[] = "Desk - Vantorile";
const char kEditTitle[] = "Editing 'Desk' - Vantorile";

// The Save button's face is yellow: an edit waits to be saved.
bool saveIsYellow(const ScreenGrab& s, const ShownWindow& ed)
{
    for (int x = 185 + 4; x < 185 + 16; x += 4) {
        int c = s.rgb(ed.geo.x + x, ed.geo.y + 85 + 19);
        if (c < 0 || ((c >> 16) & 255) < 170 || ((c >> 8) & 255) < 170 || (c & 255) > 120) return false;
    }
    return true;
}

std::string at(const ShownWindow& win, int x, int y)
{
    return std::to_string(win.geo.x + x) + " " + std::to_string(win.geo.y + y);
}

class ImageClicksX : public EditorXTest {
protected:
    ImageClicksX() : EditorXTest("image_clicks_x") {}
};

TEST_F(ImageClicksX, DraggingAHandleResizesTheBoxInEveryFrameThatHasIt)
{
    DemoWriterOptions opt = demoCroppedOptions(4, kW, kH, kCropX, kCropY, kCropW, kCropH);
    WrittenDemo demo;
    ASSERT_TRUE(demoWrite(dir, "Desk", opt, &demo));
    // One click per frame; frame 2 has frame 0's box.
    demoKeepClicksOnly();
    const InstrRecord box0 = gInstrData[0], box1 = gInstrData[1];
    gInstrData[2].left = box0.left;
    gInstrData[2].top = box0.top;
    gInstrData[2].right = box0.right;
    gInstrData[2].bottom = box0.bottom;
    ASSERT_EQ(demoSaveDataFile(demo.dmd.c_str()), 1);

    PalBounds desk;
    pal_GetAvailableScreenPixels(1, &desk);
    ASSERT_GE(((desk.right - desk.left) * 1000 - 402000) / kCropW, 1000)
        << "the display is too small for this test";
    ASSERT_GE((desk.bottom - desk.top - 23) * 1000 / kCropH, 1000);

    startEditor();
    ScreenGrab screen;
    ShownWindow home, start, ed, back;
    ASSERT_TRUE(xWaitShownWindow(kHomeTitle, 900, 600, &home)) << editorLog();
    ASSERT_TRUE(xWaitScreen([&](const ScreenGrab& s) { return s.rgb(home.geo.x + 5, home.geo.y + 5) > 0; },
                            &screen))
        << editorLog();
    xClickInWindow(home, 400, 370);   // the only demo's row
    ASSERT_TRUE(xWaitShownWindow(kDemoTitle, 900, 600, &start)) << editorLog();
    ASSERT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) { return s.rgb(start.geo.x + 200, start.geo.y + 150) == 0; }, &screen))
        << editorLog();
    xClickInWindow(start, 900 - 510 + 60, 600 - 58 + 11);   // "Edit Demo"
    ASSERT_TRUE(xWaitShownWindow(kEditTitle, 1040, 710, &ed)) << editorLog();
    // Frame 0's red box is drawn: the screen answers the pointer.
    ASSERT_TRUE(xWaitScreen(
        [&](const ScreenGrab& s) {
            return s.rgb(ed.geo.x + 400 + (box0.left + box0.right) / 2 - kCropX, ed.geo.y + box0.top - kCropY) ==
                   0xFF0000;
        },
        &screen))
        << editorLog();
    EXPECT_FALSE(saveIsYellow(screen, ed)) << "nothing to save yet";

    // Frame 0's bottom-right handle, at full scale: window x = 400 + crop x.
    const int hx = 400 + box0.right - kCropX, hy = box0.bottom - kCropY;
    xdo("mousemove --sync " + at(ed, hx, hy) + " mousedown 1");
    xdo("mousemove --sync " + at(ed, hx + 20, hy + 15));
    xdo("mousemove --sync " + at(ed, hx + 40, hy + 30) + " mouseup 1");
    ASSERT_TRUE(xWaitScreen([&](const ScreenGrab& s) { return saveIsYellow(s, ed); }, &screen))
        << "the drag left no edit to save; " << editorLog();
    xClickInWindow(ed, 185 + 45, 85 + 12);   // "Save"
    ASSERT_TRUE(xWaitScreen([&](const ScreenGrab& s) { return !saveIsYellow(s, ed); }, &screen))
        << "the edit was not saved; " << editorLog();
    xClickInWindow(ed, 290 + 45, 50 + 12);   // "Exit": nothing left to save
    ASSERT_TRUE(xWaitShownWindow(kDemoTitle, 900, 600, &back)) << editorLog();
    xSendDeleteWindow(back.id);
    ASSERT_TRUE(waitExit(kEditorXDeadlineMs)) << editorLog();

    ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
    // The release point is one crop pixel right of the press (399, not 400,
    // is where the mapping starts): the pointer's edge is that point + 1.
    const int right = hx + 40 - 399 + kCropX + 1, bottom = hy + 30 + kCropY + 2;
    for (int k : {0, 2}) {
        EXPECT_EQ(gInstrData[k].left, box0.left) << k;
        EXPECT_EQ(gInstrData[k].top, box0.top) << k;
        EXPECT_EQ(gInstrData[k].right, right) << k;
        EXPECT_EQ(gInstrData[k].bottom, bottom) << k;
    }
    EXPECT_EQ(gInstrData[1].right, box1.right) << "another box stays";
    EXPECT_EQ(demoCheckFolder(dir, "Desk"), std::vector<std::string>{});
    EXPECT_EQ(editorAlerts(), "");
}

}  // namespace
