// The built presenter on a real X server, laid out as the unwrapper leaves it
// (an application bundle with the package beside the program folder): the
// splash appears and finishes loading, "Present Demo" opens the
// presentation, a click on the first frame's box shows the next frame on
// screen, and Escape ends the program. A person's mouse and keys are played
// by xdotool; the screen is read back with xwd.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "engine/demo_model.h"
#include "support/present_x.h"

namespace fs = std::filesystem;

namespace {

class PresenterX : public PresenterXTest {};

TEST_F(PresenterX, SplashPresentClickAndQuit) {
    WrittenDemo demo;
    ASSERT_TRUE(writeDemo(4, &demo));
    // Clicks only: every frame waits for its click alone.
    demoKeepClicksOnly();
    const InstrRecord box0 = gInstrData[0];
    ASSERT_EQ(box0.frame, 0);
    ASSERT_TRUE(writePackage());

    startPresenter();
    unsigned long show = 0;
    XWinGeometry g;
    ASSERT_TRUE(openPresentation(&show, &g)) << diagnostics();
    long off = 0;
    ASSERT_TRUE(waitFrame(demo, g, 0, &off)) << "frame 0 on screen: " << off << " pixels off" << diagnostics();

    const int cx = (box0.left + box0.right) / 2 - kCropX, cy = (box0.top + box0.bottom) / 2 - kCropY;
    ASSERT_EQ(xdo("mousemove --sync " + std::to_string(g.x + cx) + " " + std::to_string(g.y + cy) +
                  " click 1"),
              0);
    xdo("mousemove 0 0");
    EXPECT_TRUE(waitFrame(demo, g, 1, &off)) << "frame 1 on screen: " << off << " pixels off" << diagnostics();

    xdo("windowfocus --sync " + std::to_string(show));
    xdo("key Escape");
    int status = -1;
    ASSERT_TRUE(exited(&status, kXDeadlineMs)) << "Escape ends the presenter" << diagnostics();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(dir + "/alerts.log") && fs::file_size(dir + "/alerts.log") > 0)
        << diagnostics();
}

}  // namespace
