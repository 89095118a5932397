// The built presenter under a French keyboard: a step that waits for key 65
// (A) is met by the key labelled A, as in the Windows presenter, and the key
// labelled Q (where a US keyboard has its A) meets the step for 81 (Q)
// instead. Runs on the layout server (VT_LAYOUT_DISPLAY), read back before
// any key counts.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, ...) clash with its names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "support/layout_display.h"
#include "support/present_x.h"

namespace {

class PresenterLayouts : public PresenterXTest {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(xUseLayoutDisplay(&why)) << why;
        PresenterXTest::SetUp();
    }
    void TearDown() override {
        PresenterXTest::TearDown();
        // The next program on this server finds the US layout.
        int r = system(("setxkbmap -display " + xLayoutDisplay() + " -rules evdev -layout us").c_str());
        (void)r;
    }
};

TEST_F(PresenterLayouts, KeyStepsFollowTheLettersOnAFrenchKeyboard) {
    WrittenDemo demo;
    ASSERT_TRUE(writeDemo(4, &demo));
    // Frame 0: A goes to frame 1, Q to frame 2; frame 2: A to frame 3, Q to 1.
    // Each frame keeps its click, so none is a dead end.
    demoKeepClicksOnly();
    std::vector<InstrRecord> clicks(gInstrData, gInstrData + gInstrCount);
    gInstrCount = 0;
    for (const InstrRecord& click : clicks) {
        if (click.frame == 0) {
            gInstrData[gInstrCount++] = demoInstr(0, 'K', 1, 65);
            gInstrData[gInstrCount++] = demoInstr(0, 'K', 2, 81);
        } else if (click.frame == 2) {
            gInstrData[gInstrCount++] = demoInstr(2, 'K', 3, 65);
            gInstrData[gInstrCount++] = demoInstr(2, 'K', 1, 81);
        }
        gInstrData[gInstrCount++] = click;
    }
    ASSERT_TRUE(writePackage());

    Display* d = XOpenDisplay(xLayoutDisplay().c_str());
    ASSERT_NE(d, nullptr);
    std::string why;
    const bool took = xSetLayout(d, "-rules evdev -layout fr", {{"AD01", XK_a}, {"AC01", XK_q}}, &why);
    XCloseDisplay(d);
    ASSERT_TRUE(took) << why;

    startPresenter();
    unsigned long show = 0;
    XWinGeometry g;
    ASSERT_TRUE(openPresentation(&show, &g)) << diagnostics();
    long off = 0;
    ASSERT_TRUE(waitFrame(demo, g, 0, &off)) << "frame 0: " << off << " pixels off" << diagnostics();
    ASSERT_EQ(xdo("windowfocus --sync " + std::to_string(show)), 0);

    // xdotool finds each key by the letter on it.
    ASSERT_EQ(xdo("key q"), 0);
    ASSERT_TRUE(waitFrame(demo, g, 2, &off))
        << "the key labelled Q meets the step for Q (frame 2): " << off << " pixels off" << diagnostics();
    ASSERT_EQ(xdo("key a"), 0);
    ASSERT_TRUE(waitFrame(demo, g, 3, &off))
        << "the key labelled A meets the step for A (frame 3): " << off << " pixels off" << diagnostics();

    xdo("key Escape");
    int status = -1;
    ASSERT_TRUE(exited(&status, kXDeadlineMs)) << "Escape ends the presenter" << diagnostics();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
