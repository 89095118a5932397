// The grabber of a capture run: it copies the main display over and over,
// writes a full record first, a full click record at every press the watcher
// noticed, and a record of the changed rectangle whenever the screen changed,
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

// How long a pass waits for drawing before it counts as a still pass: long
// on a quiet screen, short while a button is held, so that its release is
// taken up promptly; a pending click is not waited for at all.
const int kIdleSliceMs = 20;
const int kHeldSliceMs = 5;

int stillSliceMs() {
    int flag = gClickDuringRecFlag.load();
    return flag == 0 ? kIdleSliceMs : flag == 2 ? kHeldSliceMs : 0;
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
    int64_t timeMs;
    int pointer[2];
};

void takeTimeAndPointer(GrabRun* run) {
    run->timeMs = captureElapsedMs();
    gCaptureSys.pointer(run->pointer);
}

CaptureRecord headerOf(const GrabRun* run, const PalRect& r, int click) {
    return CaptureRecord{0, run->pointer[0], run->pointer[1], gFrameSize[0], gFrameSize[1],
                         r.x, r.y, r.w, r.h, run->timeMs, click};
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

void writeClickRecord(GrabRun* run, bool retitle) {
    if (run->warningsLeft > 0) run->warningsLeft--;
    const PalRect whole = {0, 0, gFrameSize[0], gFrameSize[1]};
    CaptureRecord h = headerOf(run, whole, 1);
    captureAppendRecord(&run->rec, &h, run->reference);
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
    takeTimeAndPointer(run);
    gClickDuringRecFlag.store(2);
    run->settle = 1;
    run->share = REC_SHARE_START;
}

void onePass(GrabRun* run) {
    // Where the system tells when something was drawn, a still screen is
    // not grabbed over and over: after a pass that found nothing the next
    // one waits for drawing, and a pass without drawing is a still pass, as
    // a grab without a difference would be. A screen that keeps changing is
    // grabbed pass after pass, as fast as without the wait.
    bool drawn = true;
    if (gCaptureSys.waitScreenChange && run->still)
        drawn = gCaptureSys.waitScreenChange(stillSliceMs()) != 0;
    else
        pal_ForfeitThreadExecution();
    if (gClickDuringRecFlag.load() == 2 && (gCaptureSys.buttons() & 3) == 0)
        gClickDuringRecFlag.store(0);
    takeTimeAndPointer(run);
    if (gClickDuringRecFlag.load() == 1) {
        writeClickRecord(run, true);
        drawn = true;
    }
    if (!drawn) {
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
    PalRect r;
    getBuffDeltaRect(run->share, &r);
    run->still = r.w < 1;
    if (r.w < 1) {
        if (run->settle >= 1) checkFrontWindow(run, true, "Unexpected RecErr008_Wb");
        return;
    }
    CaptureRecord h = headerOf(run, r, 0);
    captureAppendRecord(&run->rec, &h, next);
    run->reference = next;
    bool full = recIsFull(&h, gFrameSize[0], gFrameSize[1]);
    run->share = recShareAfterRecord(run->share, full, false);
    if (run->settle > 0) {
        run->settle++;
        if (run->settle >= 10) checkFrontWindow(run, false, "Unexpected RecErr008_Wa");
    }
}

// The press that stopped the run may still be pending, or not yet seen by
// the watcher: once the watcher took its last look, a pending press becomes
// the run's last click record (the title already belongs to the paused screen).
void recordStoppingPress(GrabRun* run) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (gClickWatcherRunning.load() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (gClickDuringRecFlag.load() != 1) return;
    takeTimeAndPointer(run);
    writeClickRecord(run, false);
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

    takeTimeAndPointer(&run);
    const PalRect whole = {0, 0, gFrameSize[0], gFrameSize[1]};
    CaptureRecord first = headerOf(&run, whole, 0);
    captureAppendRecord(&run.rec, &first, gRecBuff1);

    gClickDuringRecFlag.store(0);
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
