// The click watcher over the X server's own report of button changes: a
// press the server took just before the run stopped, which the watcher's
// loop never saw, still becomes the run's last click record through the
// watcher's last look. The grabber runs on a scripted screen; the press is
// real, sent with XTest.
#include "grabber_fixture.h"
#include "support/xhelpers.h"

// After GoogleTest's headers: Xlib's macros (None, Bool) would break them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/time.h>

namespace {

using namespace grabfix;

Display* gPresser = nullptr;            // the test's own connection, for XTest
std::atomic<int> gAtGate{0};            // the watcher's loop is held at the gate
std::atomic<int> gLastLooks{0};         // waits of no time passed on to the server
bool gGateTimedOut = false;

// The capture's clock runs well behind the server's, so that the server's
// coarse stamp of the press can never put it before the run's start.
void behindTime(int64_t out[2]) {
    timeval now;
    gettimeofday(&now, nullptr);
    out[0] = now.tv_sec - 10;
    out[1] = now.tv_usec;
}

// The watcher's waits while the run lasts are held until it stops, and
// meet nothing: only its last look after the stop reaches the server.
int gatedWaitButton(int ms, PalButtonChange* out) {
    if (ms > 0) {
        gAtGate.store(1);
        xWaitUntil([] { return gCaptureOn.load() != 1; }, kXDeadlineMs);
        return 0;
    }
    gLastLooks.fetch_add(1);
    return pal_WaitForMouseButtonChange(0, out);
}

// The first pass of the run: once the watcher is held, the left button goes
// down at (37, 21) and the server has taken it before the run stops (the
// script stops it after this grab).
int pressThenStopGrab(unsigned char* dst, const int size[2]) {
    if (gScript->grabs == 1) {
        if (!xWaitUntil([] { return gAtGate.load() == 1; }, kXDeadlineMs)) gGateTimedOut = true;
        XTestFakeMotionEvent(gPresser, -1, 37, 21, CurrentTime);
        XTestFakeButtonEvent(gPresser, 1, True, CurrentTime);
        XSync(gPresser, False);
    }
    return scriptGrab(dst, size);
}

class ClickWatcherX : public Grabber {
protected:
    void SetUp() override {
        Grabber::SetUp();
        if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
        PalButtonChange c;
        if (pal_WaitForMouseButtonChange(0, &c) < 0) GTEST_SKIP() << "the server reports no button changes";
        while (pal_WaitForMouseButtonChange(0, &c) == 1) {
        }
        gPresser = XOpenDisplay(nullptr);
        ASSERT_NE(gPresser, nullptr);
        int event, error, major, minor;
        if (!XTestQueryExtension(gPresser, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest";
    }
    void TearDown() override {
        if (gPresser) {
            XTestFakeButtonEvent(gPresser, 1, False, CurrentTime);
            XSync(gPresser, False);
            XCloseDisplay(gPresser);
            gPresser = nullptr;
        }
        Grabber::TearDown();
    }
};

TEST_F(ClickWatcherX, APressTheServerTookBeforeTheStopIsTheLastClickRecord) {
    script.pictures = {base(script, 4)};
    script.stopAfter = 1;
    gAtGate.store(0);
    gLastLooks.store(0);
    gGateTimedOut = false;
    gCaptureSys.grab = pressThenStopGrab;
    gCaptureSys.timeOfDay = behindTime;
    gCaptureSys.waitButton = gatedWaitButton;
    runWithWatcher();
    EXPECT_FALSE(gGateTimedOut) << "the watcher never waited for a change";
    EXPECT_GE(gLastLooks.load(), 1) << "the watcher took no last look";

    std::vector<ReadRecord> recs = records();
    ASSERT_FALSE(recs.empty());
    std::vector<size_t> clickAt;
    for (size_t i = 0; i < recs.size(); i++)
        if (recs[i].h.click) clickAt.push_back(i);
    ASSERT_EQ(clickAt.size(), 1u) << "one click record for the press before the stop";
    const CaptureRecord& click = recs[clickAt[0]].h;
    EXPECT_EQ(clickAt[0], recs.size() - 1);
    EXPECT_EQ(click.mouseX, 37);
    EXPECT_EQ(click.mouseY, 21);
}

}  // namespace
