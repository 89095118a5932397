// Test support for the built presenter on a real X server, laid out as the
// unwrapper leaves it (an application bundle with the package beside the
// program folder): a fixture that runs it as a child in a fresh folder and
// never leaves it running, a demo whose frames tell apart on screen, its
// package, the way past the splash, and the screen read back with xwd.
//
//   class Show : public PresenterXTest {};
//   WrittenDemo demo;
//   ASSERT_TRUE(writeDemo(4, &demo));          // then set the instructions
//   ASSERT_TRUE(writePackage());
//   startPresenter();
//   unsigned long show; XWinGeometry g;
//   ASSERT_TRUE(openPresentation(&show, &g)) << diagnostics();
//   ASSERT_TRUE(waitFrame(demo, g, 0)) << diagnostics();
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/demo_writer.h"
#include "support/present_pkg.h"
#include "support/xhelpers.h"

// The whole screen as read by xwd: 0xRRGGBB per pixel.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[(size_t)y * width + x]; }
};
bool presentXScreenshot(Shot* out);

class PresenterXTest : public ::testing::Test {
protected:
    // The demo's screen and its crop: the presentation window's content.
    static const int kW = 400, kH = 300;
    static const int kCropX = 50, kCropY = 40, kCropW = 300, kCropH = 220;
    static const char kTitle[];

    // Skips without a display or xdotool and xwd; copies the built presenter
    // (from VT_WORKDIR) into a bundle in a fresh folder, dir.
    void SetUp() override;
    // A presenter still running is killed.
    void TearDown() override;

    // A demo of that many frames in dir, every two of whose frames differ
    // in more than 5000 pixels of the crop; the tables are in memory.
    bool writeDemo(int frames, WrittenDemo* demo);
    // Branding (the splash picture of brand), the package named "Show Demo"
    // without notes or red boxes, from the tables in memory, into the bundle.
    bool writePackage();

    void startPresenter();
    std::string diagnostics();
    // The presenter's window of that content size.
    bool waitWindow(int w, int h, unsigned long* id, XWinGeometry* g);
    // Waits for the splash and its picture, presses "Present Demo" and waits
    // for the presentation window; the pointer then leaves it.
    bool openPresentation(unsigned long* show, XWinGeometry* g);
    // Window pixels that differ from frame f of the recording.
    long frameOff(const Shot& s, const XWinGeometry& g, const WrittenDemo& demo, int f);
    long framesDiffer(const WrittenDemo& demo, int a, int b);
    // Waits until the window shows frame f exactly; *off, when given, is how
    // many pixels were off in the last look.
    bool waitFrame(const WrittenDemo& demo, const XWinGeometry& g, int f, long* off = nullptr);
    bool exited(int* status, int ms);

    pid_t kry = 0;
    std::string dir, app;
    BrandingSpec brand;
};
