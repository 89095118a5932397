// The Tolvex output screens: step 1 runs the packaging preparation and shows
// its progress, step 2 writes the script and its row stack; the editor ends
// once the author has been told where the two files are.
#include <cstdio>
#include <cstdlib>

#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/package/package_screen_start.h"
#include "editor/package/package_screens.h"
#include "editor/package/tolvex.h"
#include "editor/progress_band.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;

void drawScreen(PalEvent* event, const char* line)
{
    startPackageScreen("Vantorile - Tolvex Output for ", event->x, event->y);
    pag_DrawTextOnBuff(0, -1, 160, line, 3, kWhite);
}

// Both steps start their worker the same way; a worker that never ran has
// left no step behind (every worker sets its step before it returns).
bool startWorker(void (*worker)())
{
    gProgressDecaPercent = 0;
    gPackageStepNumber = 0;
    gPackageName[0] = 0;
    startPackageWorker(worker);
    if (gPackageWorkerRunning == 0 && gPackageStepNumber == 0 && gProgressDecaPercent == 0) return false;
    pal_SetTimer(1, 200, 1);
    return true;
}

void backToDemoStart()
{
    pal_DisableAllTimers();
    pal_SetWindowTitle(gProdName);
    pal_SetNewEventHandler(demoSplashScreenHandler);
}

int notStarted()
{
    pal_Alert(-1, "Unknown Error", "Cannot start the Tolvex Output");
    backToDemoStart();
    return 1;
}

int step1Tick()
{
    if (gPackageWorkerRunning != 0) {
        drawPackagePrepProgress();
        return PAL_REDRAW;
    }
    if (gPackageStepNumber == 3 && gProgressDecaPercent == 1000) {
        pal_DisableAllTimers();
        drawProgressBand("Package Prep (step 1 of 2) is Complete");
        pal_SetNewEventHandler(tolvexOut2Handler);
        return PAL_REDRAW;
    }
    // The preparation refused the demo and has said why; the demo start
    // screen loads the saved demo again over the half-scrubbed tables.
    backToDemoStart();
    return 1;
}

int step2Tick()
{
    if (gProgressDecaPercent == 1000 && gPackageWorkerRunning == 0) {
        char body[DEMO_PATH_BYTES + 80];
        snprintf(body, sizeof body, "DemoFlow.txt and DemoStack.qtk are in the 'Demos/%s' folder", gCurrDemoName);
        pal_Alert(1, "Done", body);
        fflush(stdout);
        exit(0);
    }
    char text[80];
    snprintf(text, sizeof text, "Tolvex Write (step 2 of 2) - %.1f %% complete", gProgressDecaPercent / 10.0);
    drawProgressBand(text);
    return PAL_REDRAW;
}

}  // namespace

int tolvexOutHandler(PalEvent* event, char* name)
{
    (void)name;
    switch (event->code) {
    case PAL_EV_INIT:
        drawScreen(event, "Please Wait - step 1 of 2...");
        gBackgroundThreadKillFlag = 0;
        if (!startWorker(doStandardPackage)) return notStarted();
        return PAL_REDRAW;
    case PAL_EV_TIMER:
        return event->x == 1 ? step1Tick() : 1;
    default:
        return 1;
    }
}

int tolvexOut2Handler(PalEvent* event, char* name)
{
    (void)name;
    switch (event->code) {
    case PAL_EV_INIT:
        drawScreen(event, "Writing Tolvex...");
        if (!startWorker(writeTolvexFrames)) return notStarted();
        return PAL_REDRAW;
    case PAL_EV_TIMER:
        return event->x == 1 ? step2Tick() : 1;
    default:
        return 1;
    }
}
