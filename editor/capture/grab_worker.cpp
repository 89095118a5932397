// The grabber of a capture run: it copies the main display over and over,
// writes a full record first, a full click record for every press the watcher
// queued (at the press's place and time, in the order of the presses), and a
// record of the changed rectangle whenever the screen changed,
// and logs the front window's bounds once the screen settled after a click.
#include <chrono>
#include <cstdio>
#include <thread>

#include "editor/capture/capture.h"
#include "editor/capture/capture_write.h"
#include "engine/demo_model.h"
#include "engine/recording.h"

namespace {

const char kNonStandardText[] =
    "Vantorile cannot capture from the primary monitor because it is set to a width that is not "
    "an even multiple of 4 pixels.  This usually happens when capturing from a virtual display.  "
    "Please set the display to one of the standard screen resolutions, re-start Vantorile, and "
    "try again.";

const char kBadWindowText[] =
    "The front window seems to be either maximized or partially offscreen.  This will cause the "
    "demo to look wrong when presented.  Please re-position and/or re-size the window and then "
    "re-start the capture.";

// How long a pass waits for drawing before it counts as a still pass; a
// press waiting for its click record is not waited for at all.
const int kIdleSliceMs = 20;

bool pressWaiting() {
    CapturePress p;
    return capturePeekPress(&p);
}

// What one run of the grabber keeps between passes.
struct GrabRun {
    CaptureRecFile rec;
    unsigned char* reference;
    int share;          // percent of the screen above which a change becomes a full record
    int warningsLeft;
    int steps;          // clicks recorded in this run
    int settle;         // passes since a click while no window line was written; 0 = none pending
    bool still;         // the last pass found nothing new
    int64_t timeMs;     // the pass's time and pointer
    int pointer[2];
    int64_t lastMs;     // the time of the last record written
};

void takeTimeAndPointer(GrabRun* run) {
    run->timeMs = captureElapsedMs();
    gCaptureSys.pointer(run->pointer);
}

// The times of a recording never go down: a record whose moment came
// before the last one written (a press the watcher read late) takes that
// one's time.
void appendRecord(GrabRun* run, int x, int y, const PalRect& r, int64_t timeMs, int click,
                  const unsigned char* picture) {
    if (timeMs < run->lastMs) timeMs = run->lastMs;
    CaptureRecord h = {0, x, y, gFrameSize[0], gFrameSize[1], r.x, r.y, r.w, r.h, timeMs, click};
    captureAppendRecord(&run->rec, &h, picture);
    run->lastMs = timeMs;
}

// Logs the front window when it is one a demo can be cut from; otherwise,
// when asked to, tells the author once per run that the window is badly placed.
void checkFrontWindow(GrabRun* run, bool warn, const char* openCode) {
    PalBounds b;
    gCaptureSys.frontWindow(&b);
    if (b.left >= 0 && b.top >= 0 && (int64_t)b.right - b.left >= 50) {
        captureAppendWinLine(&b, openCode);
        run->settle = 0;
        return;
    }
    if (warn && run->warningsLeft > 0 &&
        ((int64_t)b.bottom - b.top > 165 || (int64_t)b.right - b.left > 420)) {
        pal_Alert(0, "Vantorile - Bad Window Size", kBadWindowText);
        run->warningsLeft = 0;
    }
}

// A press's click record shows the screen as last recorded before it, at
// the press's place and time.
void writeClickRecord(GrabRun* run, const CapturePress& press, bool retitle) {
    if (run->warningsLeft > 0) run->warningsLeft--;
    const PalRect whole = {0, 0, gFrameSize[0], gFrameSize[1]};
    appendRecord(run, press.x, press.y, whole, press.timeMs, 1, run->reference);
    run->steps++;
    // Once the run was stopped the title is the paused screen's.
    if (retitle && gCaptureOn.load() == 1) {
        char title[64];
        if (run->steps == 1)
            snprintf(title, sizeof title, "1 Step Captured - Vantorile");
        else
            snprintf(title, sizeof title, "%d Steps Captured - Vantorile", run->steps);
        gCaptureSys.setTitle(title);
    }
    run->settle = 1;
    run->share = REC_SHARE_START;
}

// The click records of the waiting presses made up to upToMs, in order.
void writeClicksUpTo(GrabRun* run, int64_t upToMs, bool retitle) {
    CapturePress press;
    while (capturePeekPress(&press) && press.timeMs <= upToMs) {
        writeClickRecord(run, press, retitle);
        capturePopPress();
    }
}

void onePass(GrabRun* run) {
    // Where the system tells when something was drawn, a still screen is
    // not grabbed over and over: after a pass that found nothing the next
    // one waits for drawing, and a pass without drawing is a still pass, as
    // a grab without a difference would be. A screen that keeps changing is
    // grabbed pass after pass, as fast as without the wait.
    bool drawn = true;
    if (gCaptureSys.waitScreenChange && run->still)
        drawn = gCaptureSys.waitScreenChange(pressWaiting() ? 0 : kIdleSliceMs) != 0;
    else
        pal_ForfeitThreadExecution();
    takeTimeAndPointer(run);
    CapturePress press;
    bool clickDue = capturePeekPress(&press) && press.timeMs <= run->timeMs;
    if (!drawn && !clickDue) {
        if (run->settle >= 1) checkFrontWindow(run, true, "Unexpected RecErr008_Wb");
        return;
    }

    unsigned char* next = run->reference == gRecBuff1 ? gRecBuff2 : gRecBuff1;
    int result = gCaptureSys.grab(next, gFrameSize);
    if (result != 1) {
        char text[64];
        snprintf(text, sizeof text, "Unexpected RecErr003_L2:%d", result);
        captureFatal("Exiting...", text);
    }
    // Presses made before the pass began precede its picture; taken after
    // the grab, so that the watcher had the grab's time to bring in the
    // presses made just before it. Later presses wait for the next pass.
    writeClicksUpTo(run, run->timeMs, true);
    PalRect r;
    getBuffDeltaRect(run->share, &r);
    run->still = r.w < 1;
    if (r.w < 1) {
        if (run->settle >= 1) checkFrontWindow(run, true, "Unexpected RecErr008_Wb");
        return;
    }
    appendRecord(run, run->pointer[0], run->pointer[1], r, run->timeMs, 0, next);
    run->reference = next;
    bool full = r.w == gFrameSize[0] && r.h == gFrameSize[1];
    run->share = recShareAfterRecord(run->share, full, false);
    if (run->settle > 0) {
        run->settle++;
        if (run->settle >= 10) checkFrontWindow(run, false, "Unexpected RecErr008_Wa");
    }
}

// The press that stopped the run may still be waiting, or not yet read by
// the watcher: once the watcher took its last look, every waiting press
// gets its click record, the stopping press last (the title already
// belongs to the paused screen). The watcher ends within a slice of its
// wait once the run stops; the bound only guards against one that hangs, and
// is long enough for a watcher held up on a busy machine.
void recordStoppingPress(GrabRun* run) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (gClickWatcherRunning.load() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    writeClicksUpTo(run, INT64_MAX, false);
}

}  // namespace

void captureTheScreen() {
    int result = gCaptureSys.grab(gRecBuff1, gFrameSize);
    if (result == -2) captureFatal("Non-Standard Display", kNonStandardText);
    if (result != 1) {
        char text[64];
        snprintf(text, sizeof text, "Unexpected RecErr003_L1:%d", result);
        captureFatal("Exiting...", text);
    }
    GrabRun run;
    if (!captureOpenRecording(&run.rec)) captureFatal("Exiting...", "Unexpected RecErr007_L");

    run.lastMs = INT64_MIN;
    takeTimeAndPointer(&run);
    const PalRect whole = {0, 0, gFrameSize[0], gFrameSize[1]};
    appendRecord(&run, run.pointer[0], run.pointer[1], whole, run.timeMs, 0, gRecBuff1);

    if (gCaptureOn.load() != 1) {
        captureCloseRecording(&run.rec);
        return;
    }
    run.reference = gRecBuff1;
    run.share = REC_SHARE_START;
    run.warningsLeft = 9;
    run.steps = 0;
    run.settle = 0;
    run.still = false;
    do {
        onePass(&run);
    } while (gCaptureOn.load() == 1);
    recordStoppingPress(&run);
    captureCloseRecording(&run.rec);
}
