// The capture screen: it minimises the window and starts the watcher and the
// grabber for each capture run, stops them on "Pause Capture", and from the
// paused picture starts over, captures more into the same recording or goes
// on to the abstraction.
#include <chrono>
#include <cstring>
#include <thread>

#include "editor/capture/capture.h"
#include "editor/capture/capture_write.h"
#include "editor/home/home_draw.h"

namespace {

const int kWhite = 0xFFFFFF;
const int kStartTick = 200;

void drawBackground() {
    drawEditorBackground(0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1]);
}

void drawCapturing() {
    drawBackground();
    pag_DrawTextOnBuff(0, -1, 10, "Capturing the Demo...", 3, kWhite);
    pag_DrawTextOnBuff(0, -1, 46, "Walk through the demo at a steady pace", 2, kWhite);
    drawEditorButton(140, 90, 120, 24, "Pause Capture", 1);
}

void drawPaused() {
    drawBackground();
    pag_DrawTextOnBuff(0, -1, 10, "Capture is Paused", 3, kWhite);
    pag_DrawTextOnBuff(0, -1, 46, "Create the Simulation or Capture More", 2, kWhite);
    drawEditorButton(10, 90, 100, 24, "Start Over", 1);
    drawEditorButton(130, 90, 140, 24, "Abstract Demo...", 1);
    drawEditorButton(290, 90, 100, 24, "Capture More", 1);
}

void doCaptureClickWatch() {
    checkForClicksDuringCapture();
    gCaptureThreadsRunning.fetch_sub(1);
}

void doCaptureGrab() {
    captureTheScreen();
    gCaptureThreadsRunning.fetch_sub(1);
}

bool startWorker(void (*worker)()) {
    gCaptureThreadsRunning.fetch_add(1);
    if (pal_BeginThread(worker) == 0) return true;
    gCaptureThreadsRunning.fetch_sub(1);
    return false;
}

void waitForWorkersToEnd();

// A run starts only once the workers of the run before it have ended (they
// end within one pass after the pause); until then the tick is put off.
int startRun(int timer, bool freshRecording) {
    if (gCaptureThreadsRunning.load() > 0) {
        pal_SetTimer(timer, kStartTick, 0);
        return 1;
    }
    gCaptureSys.minimize();
    captureClearPresses();
    // "Capture More" before any run began has no recording to add to yet.
    if (freshRecording || gRecBuff1 == nullptr) initCapture();
    gCaptureOn.store(1);
    gClickWatcherRunning.store(1);
    bool started = startWorker(doCaptureClickWatch);
    if (!started) gClickWatcherRunning.store(0);
    started = startWorker(doCaptureGrab) && started;
    if (!started) {
        // A run without its grabber or its click watcher would record
        // nothing, or frames without their clicks, behind a minimised
        // window: the run is stopped where the author can see it.
        gCaptureOn.store(0);
        waitForWorkersToEnd();
        pal_UnmarkAllClickableRects();
        drawPaused();
        pal_Alert(0, "Capture Not Started",
                  "The capture could not be started; nothing was recorded in this run.");
        return PAL_REDRAW;
    }
    return 1;
}

// The workers of a run that could not start in full end at once; the
// screen waits for them before it shows the paused picture (bounded).
void waitForWorkersToEnd() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (gCaptureThreadsRunning.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The grabber closes the recording at the end of its pass and the
// abstraction reads and moves it: the screen is left only once the workers
// have ended, however long a pass takes on a busy machine; until then a
// tick of timer 3 looks again. The capture's files go to the disk here, once.
int leaveForAbstraction(PalEvent* event) {
    if (gCaptureThreadsRunning.load() > 0) {
        pal_SetTimer(3, kStartTick, 0);
        return 1;
    }
    captureSyncRecording();
    event->code = 30;
    return PAL_LEAVE;
}

}  // namespace

int duringCaptureHandler(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT:
        pal_UnmarkAllClickableRects();
        gCaptureSys.setTitle("Capturing - Vantorile");
        drawCapturing();
        return PAL_REDRAW;
    case PAL_EV_TIMER:
        if (event->x == 1) return startRun(1, true);
        if (event->x == 2) return startRun(2, false);
        if (event->x == 3) return leaveForAbstraction(event);
        return 1;
    case PAL_EV_MOUSEDOWN:
        if (strcmp(name, "Pause Capture") == 0) {
            gCaptureOn.store(0);
            pal_DisableAllTimers();
            pal_UnmarkAllClickableRects();
            gCaptureSys.setTitle("Capturing - Vantorile");
            drawPaused();
            return PAL_REDRAW;
        }
        if (strcmp(name, "Start Over") == 0) {
            pal_DisableAllTimers();
            event->code = 20;
            return PAL_LEAVE;
        }
        if (strcmp(name, "Abstract Demo...") == 0) {
            pal_DisableAllTimers();
            return leaveForAbstraction(event);
        }
        if (strcmp(name, "Capture More") == 0) {
            pal_UnmarkAllClickableRects();
            pal_DisableAllTimers();
            gCaptureSys.setTitle("Capturing - Vantorile");
            drawCapturing();
            pal_SetTimer(2, kStartTick, 0);
            return PAL_REDRAW;
        }
        return 1;
    default:
        return 1;
    }
}
