// The capture prompt and the capture screen in a windowless screen, over a
// still scripted display: the buttons and where they lie, the tips, leaving
// with the right screen codes, starting a run on the timer tick, pausing,
// capturing more into the same recording, and a start put off while the
// workers of the run before have not ended.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/capture/capture.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/recording.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"

namespace fs = std::filesystem;

namespace {

// The grab hook accepts only this size, so a grab is 32 * 16 * 3 = 1536 bytes.
const int kW = 32, kH = 16;
// Kept apart from kW so that a test can report a width the prompt refuses; SetUp puts it back.
int gDisplayWidth = kW;
// Milliseconds for the screens' timers. During a test only tick() moves it, so a timer falls due
// at an exact step and not with the machine's speed.
int64_t gNowMs = 0;
std::atomic<int> gMinimised{0};
std::mutex gTitleLock;
std::vector<std::string> gTitles;

int64_t fakeNow() { return gNowMs; }
// Gives the same picture at every call, so a run finds no change after its first record; the exact
// record counts in the tests rest on this. Any size but kW x kH is answered with -1.
int stillGrab(unsigned char* dst, const int size[2]) {
    if (size[0] != kW || size[1] != kH) return -1;
    // Not the bytes 0, 1, 2, ... : an optimiser keeps such a run as a
    // constant, and a program holding the payload marker is refused.
    for (int i = 0; i < kW * kH * 3; i++) dst[i] = (unsigned char)(i * 5 + 1);
    // Holds each grab for at least a millisecond, so that a worker grabbing in a loop does not
    // take a whole processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}
int noButtons() { return 0; }
void pointerAt(int p[2]) { p[0] = p[1] = 7; }
void noWindow(PalBounds* b) { *b = {0, 0, 0, 0}; }
void display(int size[2]) {
    size[0] = gDisplayWidth;
    size[1] = kH;
}
void title(const char* t) {
    std::lock_guard<std::mutex> g(gTitleLock);
    gTitles.push_back(t);
}
void minimise() { gMinimised.fetch_add(1); }
// Splits the microseconds since the epoch into whole seconds and the rest: 1500000 becomes 1 and
// 500000. This clock runs on while gNowMs stands still.
void realTime(int64_t out[2]) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    out[0] = us / 1000000;
    out[1] = us % 1000000;
}

// Polls every 2 ms, for work done on other threads. The condition is tested before the deadline,
// so one that already holds returns true at once; after 60 seconds the answer is false.
bool waitFor(const std::function<bool()>& cond) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class CaptureScreens : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        alertLogStart();
        pal_InitPAL();
        dir = demoTestDir("capture_screens");
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        gDisplayWidth = kW;
        gNowMs = 1000;
        gMinimised.store(0);
        gTitles.clear();
        // The clock and the system hooks are in place before any test attaches a screen, so the
        // timers a screen sets count from 1000 and its workers see the scripted display.
        pal_TimerSetClock(fakeNow);
        gCaptureSys = {stillGrab, noButtons, pointerAt, noWindow, display,
                       realTime,  title,     minimise,  nullptr,  nullptr};
        gCaptureOn.store(0);
    }
    // The order matters: the capture is switched off and its workers have ended before the hooks
    // they call are put back and the folder they write in is removed.
    void TearDown() override {
        gCaptureOn.store(0);
        waitFor([] { return gCaptureThreadsRunning.load() == 0; });
        pal_TestDetach();
        pal_DisableAllTimers();
        pal_TimerSetClock(nullptr);
        captureUsePlatformSystem();
        alertLogStop();
        fs::remove_all(dir);
    }
    // Name of the button at a point, or an empty string where there is none.
    std::string hit(int x, int y) {
        char name[PAL_NAME_MAX];
        pal_FindClickableRectAtLocation(name, x, y);
        return name;
    }
    int press(int x, int y) { return pal_TestSendEvent({101, x, y, 0}); }
    // Time moves first, then the due timers fire, so a timer set for 200 ms fires in the call that
    // reaches 200 and not in the one that reaches 199.
    void tick(int ms) {
        gNowMs += ms;
        pal_TestFireDueTimers();
    }
    // With no buffer and room for 0 entries the call only counts. It reads the file itself, so
    // waiting on this count waits until the worker's record can be read back.
    int64_t recordCount() { return recIndexFile(gCurrRecName, nullptr, 0); }
    std::string lastTitle() {
        std::lock_guard<std::mutex> g(gTitleLock);
        return gTitles.empty() ? "" : gTitles.back();
    }
    // Ends on the capture screen with the timer set but nothing running yet; the run starts in the
    // tick that brings the clock 200 ms on.
    void startCapture() {
        pal_TestAttachHandler(400, 120, captureScreenHandler);
        press(200, 100);
    }
    // Needs the "Pause Capture" page: once paused, the same point is "Abstract Demo...". Waiting
    // for the count to reach 0 means no worker adds a record behind the checks that follow.
    void pauseAndWait() {
        ASSERT_EQ(press(200, 100), PAL_REDRAW);
        ASSERT_TRUE(waitFor([] { return gCaptureThreadsRunning.load() == 0; }));
    }
};

TEST_F(CaptureScreens, PromptOnAnOddDisplayWidthEndsTheProgram) {
    // The fast style forks the child at EXPECT_EXIT, with the fixture and the width 1366 already
    // set, instead of running the test program again.
    GTEST_FLAG_SET(death_test_style, "fast");
    gDisplayWidth = 1366;
    EXPECT_EXIT(pal_TestAttachHandler(400, 120, captureScreenHandler), testing::ExitedWithCode(0), "");
    // The alert was raised in the child and is read here in the parent, so the log has to outlast
    // the process that wrote it. Searching back from position 0 makes this a test of how the text
    // begins.
    EXPECT_EQ(alertLogText().rfind("Fatal Error\tThe primary display is set to an unsupported width.", 0), 0u);
}

TEST_F(CaptureScreens, PromptButtonsTipsAndCancel) {
    pal_TestAttachHandler(400, 120, captureScreenHandler);
    // Points close to the ends of each button, then two misses: the gap between "Help" and "Start
    // Capture", and the space above the row.
    const struct {
        int x, y;
        const char* name;
    } hits[] = {{50, 90, "Help"},           {110, 114, "Help"},   {140, 100, "Start Capture"},
                {260, 114, "Start Capture"}, {290, 90, "Cancel"}, {350, 114, "Cancel"},
                {120, 100, ""},              {200, 80, ""}};
    for (const auto& h : hits) EXPECT_EQ(hit(h.x, h.y), h.name) << h.x << "," << h.y;

    EXPECT_EQ(press(80, 100), PAL_REDRAW);
    EXPECT_EQ(alertLogText(),
              "Tips for Capturing...\tClick 'Start Capture' and walk through your demo.  Vantorile will "
              "capture the steps in your demo and then use proprietary Abstraction Technology to "
              "automatically build a fully interactive demo.  For best Abstraction results..."
              "\\n\\n1.  A smaller screen resolution (fewer pixels) is usually better"
              "\\n2.  Make sure the main window is not maximized and is fully on-screen"
              "\\n3.  When possible, hide timestamps before capturing"
              "\\n4.  During capture, avoid dragging objects and using drag/drop"
              "\\n5.  Do not hurry through clicks and typing - take your time"
              "\\n6.  Try to click near the middle of buttons and links\\n\n");
    // A press on no button is answered with 1 and the prompt stays, as the Cancel press after it
    // shows.
    EXPECT_EQ(press(10, 10), 1);
    EXPECT_EQ(press(320, 100), PAL_LEAVE);
    EXPECT_EQ(pal_TestLastEvent().code, 10);
}

TEST_F(CaptureScreens, CaptureRunsPauseAndCaptureMoreIntoOneRecording) {
    // The count runs on from whatever was synced before, so the checks below compare against this
    // start.
    const long syncsBefore = pal_TestSyncCount();
    startCapture();
    EXPECT_EQ(gpal_CurrentEventHandler, duringCaptureHandler);
    EXPECT_EQ(lastTitle(), "Capturing - Vantorile");
    EXPECT_EQ(hit(200, 100), "Pause Capture");
    EXPECT_EQ(gpal_TimerStat[1][0], 1);   // one tick ...
    EXPECT_EQ(gpal_TimerStat[1][1], 200); // ... 200 ms on
    // One millisecond short of the timer: the capture must still be off here and start with the
    // next millisecond.
    tick(199);
    EXPECT_EQ(gCaptureOn.load(), 0);
    tick(1);
    EXPECT_EQ(gMinimised.load(), 1);
    EXPECT_EQ(gCaptureOn.load(), 1);
    ASSERT_TRUE(waitFor([this] { return recordCount() == 1; }));
    pauseAndWait();
    EXPECT_EQ(gCaptureOn.load(), 0);
    EXPECT_EQ(hit(60, 100), "Start Over");
    EXPECT_EQ(hit(200, 100), "Abstract Demo...");
    EXPECT_EQ(hit(340, 100), "Capture More");
    EXPECT_EQ(recordCount(), 1);   // a still screen: the run's first record only

    EXPECT_EQ(press(340, 100), PAL_REDRAW);
    EXPECT_EQ(hit(200, 100), "Pause Capture");
    // Capture More waits on timer 2, where the first start used timer 1.
    EXPECT_EQ(gpal_TimerStat[2][0], 1);
    tick(200);
    EXPECT_EQ(gMinimised.load(), 2);
    ASSERT_TRUE(waitFor([this] { return recordCount() == 2; }));
    pauseAndWait();
    std::vector<RecIndexEntry> index(2);
    ASSERT_EQ(recIndexFile(gCurrRecName, index.data(), 2), 2);
    // The second run opens with a full record although the screen has not changed, so it does not
    // build on the last picture of the run before.
    EXPECT_EQ(index[1].full, 1);
    EXPECT_EQ(index[1].click, 0);
    // Equal times are allowed, since both records may fall in the same millisecond.
    EXPECT_GE(index[1].timeMs, index[0].timeMs);

    // The files go to the disk once, as the capture ends: not record by
    // record, and then the recording, the window file and their folder.
    EXPECT_EQ(pal_TestSyncCount(), syncsBefore);
    EXPECT_EQ(press(200, 100), PAL_LEAVE);
    EXPECT_EQ(pal_TestLastEvent().code, 30);
    // Two syncs for the recording and the folder, and a third only if a window file was made.
    EXPECT_EQ(pal_TestSyncCount(), syncsBefore + 2 + (std::filesystem::exists(gCurrWinName) ? 1 : 0));
}

TEST_F(CaptureScreens, AbstractWaitsForTheWorkersOfTheRun) {
    startCapture();
    tick(200);
    ASSERT_TRUE(waitFor([this] { return recordCount() == 1; }));
    pauseAndWait();
    // The real workers have ended by now; raising the count by hand stands for one that has not,
    // for as long as the test needs.
    gCaptureThreadsRunning.fetch_add(1);   // a grabber still writing its last record
    EXPECT_EQ(press(200, 100), 1);         // "Abstract Demo..."
    EXPECT_EQ(gpal_TimerStat[3][0], 1);    // asked again a tick later
    for (int k = 0; k < 3; k++) {
        tick(200);
        EXPECT_EQ(pal_TestLastEvent().code, PAL_EV_TIMER) << "left while the grabber writes";
        EXPECT_NE(gpal_WinID, 0);
    }
    gCaptureThreadsRunning.fetch_sub(1);
    // No second press is needed: the request was kept, and the first tick that finds the count at
    // 0 leaves with code 30.
    tick(200);
    EXPECT_EQ(pal_TestLastEvent().code, 30);
    EXPECT_EQ(gpal_WinID, 0);
}

TEST_F(CaptureScreens, StartOverLeadsBackToThePrompt) {
    startCapture();
    tick(200);
    pauseAndWait();
    EXPECT_EQ(press(60, 100), PAL_LEAVE);
    EXPECT_EQ(pal_TestLastEvent().code, 20);
}

TEST_F(CaptureScreens, StartWaitsForTheWorkersOfTheRunBefore) {
    startCapture();
    // Raised before the first tick, so the start itself is what has to wait: no minimised window
    // and no capture until the count drops.
    gCaptureThreadsRunning.fetch_add(1);   // a grabber still finishing its pass
    tick(200);
    EXPECT_EQ(gMinimised.load(), 0);
    EXPECT_EQ(gCaptureOn.load(), 0);
    EXPECT_EQ(gpal_TimerStat[1][0], 1);    // asked again a tick later
    gCaptureThreadsRunning.fetch_sub(1);
    tick(200);
    EXPECT_EQ(gMinimised.load(), 1);
    EXPECT_EQ(gCaptureOn.load(), 1);
    ASSERT_TRUE(waitFor([this] { return recordCount() == 1; }));
    pauseAndWait();
}

TEST_F(CaptureScreens, CaptureMoreBeforeAnyRunStartsARecording) {
    // An earlier test in the same process may have left buffers and a recording name. Without
    // them, the record and the name checked at the end can only come from this test's own presses.
    free(gRecBuff1);
    free(gRecBuff2);
    gRecBuff1 = gRecBuff2 = nullptr;
    gCurrRecName[0] = 0;
    startCapture();
    pauseAndWait();                         // before the first tick: nothing runs
    EXPECT_EQ(gMinimised.load(), 0);
    EXPECT_EQ(press(340, 100), PAL_REDRAW);
    tick(200);
    ASSERT_TRUE(waitFor([this] { return recordCount() == 1; }));
    pauseAndWait();
    EXPECT_EQ(std::string(gCurrRecName), dir + "/TempCapture.DMR");
}

// A run whose workers cannot all start records nothing behind a minimised
// window: it stops on the paused page with an alert, and the next run works.
TEST_F(CaptureScreens, ARunWhoseWorkersCannotStartStopsWithAnAlert) {
    for (int refused : {1, 2}) {
        SCOPED_TRACE(refused);
        // The alert text is compared whole further down, so each round needs a log without the
        // alert of the round before.
        alertLogStart();
        startCapture();
        // Refusal covers just the tick that starts the workers and is lifted right after it, so
        // the Capture More run below gets its threads.
        pal_TestFailThreadStarts(refused);
        tick(200);
        pal_TestFailThreadStarts(0);
        EXPECT_EQ(gCaptureOn.load(), 0);
        // Checked without waiting: a worker that did start must have ended by the time the tick
        // returns.
        EXPECT_EQ(gCaptureThreadsRunning.load(), 0);
        EXPECT_EQ(hit(60, 100), "Start Over");
        EXPECT_EQ(hit(340, 100), "Capture More");
        EXPECT_EQ(alertLogText(),
                  "Capture Not Started\tThe capture could not be started; nothing was recorded in this run.\n");
        EXPECT_EQ(press(340, 100), PAL_REDRAW);
        tick(200);
        EXPECT_EQ(gCaptureOn.load(), 1);
        ASSERT_TRUE(waitFor([this] { return recordCount() >= 1; }));
        pauseAndWait();
        pal_TestDetach();
    }
}

}  // namespace
