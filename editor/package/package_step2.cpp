// Packaging step 2, standard and Keynote: the wrapped files are written on a
// worker while the progress shows; the done screen says where they are and
// its OK leads to the home screen.
#include <cstdio>
#include <cstring>

#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/home/home_screen.h"
#include "editor/package/package_screen_start.h"
#include "editor/package/package_screens.h"
#include "editor/progress_band.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "engine/pkg/wrapped_file.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;

// The window keeps the title step 1 gave it, since only the screen is cleared here.
int init(PalEvent* event, bool keynote)
{
    clearPackageScreen(event->x, event->y);
    char text[PAL_TEXTHOLDER + 64];
    snprintf(text, sizeof text, "Packaging to '%s' in progress - please wait...", gPackageName);
    pag_DrawTextOnBuff(0, -1, 160, text, 3, kWhite);
    // Set before the worker starts, so the new thread finds this package's kind already in place.
    gPlayerFlags[20] = keynote ? 2 : 0;
    startPackageWorker(finishStandardPackage);
    pal_SetTimer(1, 200, 1);
    return PAL_REDRAW;
}

// Maps the worker's step and its 0 to 1000 progress onto one scale in tenths of a percent. Step 1
// takes the first 940: halfway through it, 500 gives 470, shown as 47.0 %. Step 4 at 500 gives
// 970, or 97.0 %.
void drawProgress()
{
    double p = gProgressDecaPercent;
    double v = 0;
    switch (gPackageStepNumber) {
    case 1: v = p * 940 / 1000; break;
    case 2: v = p * 10 / 1000 + 940; break;
    case 3: v = p * 10 / 1000 + 950; break;
    case 4: v = p * 20 / 1000 + 960; break;
    case 5: v = p * 20 / 1000 + 980; break;
    default: break;
    }
    char text[64];
    snprintf(text, sizeof text, "Creating Package: %.1f %%", v / 10);
    drawProgressBand(text);
}

// Clearing the screen also stops timer 1, so no later tick draws over the result.
int drawDone(bool keynote)
{
    clearPackageScreen(gpal_WinSize[0], gpal_WinSize[1]);
    char text[PAL_TEXTHOLDER + 64];
    snprintf(text, sizeof text, "Packages of '%s' for Windows and Mac OSX", gPackageName);
    pag_DrawTextOnBuff(0, -1, 175, text, 3, kWhite);
    snprintf(text, sizeof text, "are available in '%s/%s'", keynote ? "Demo_Keynotes" : "Demo_Packages",
             gPackageName);
    pag_DrawTextOnBuff(0, -1, 205, text, 3, kWhite);
    drawEditorButton(430, 300, 40, 24, "OK", 1);
    return PAL_REDRAW;
}

// The running flag is tested first because it drops only after the worker function has returned. A
// progress of 1000 in step 5 while the flag is still set just redraws the band, and the done
// screen waits for a later tick.
int tick(bool keynote)
{
    if (gPackageWorkerRunning == 0) {
        if (gPackageStepNumber == 5 && gProgressDecaPercent == 1000) return drawDone(keynote);
        // The refusing step has shown its alert; nothing was delivered.
        if (gProgressDecaPercent < 0) {
            pal_DisableAllTimers();
            pal_SetNewEventHandler(demoSplashScreenHandler);
            return 1;
        }
    }
    drawProgress();
    return PAL_REDRAW;
}

// There is no Cancel in this step, and keys are ignored; OK is drawn only by drawDone.
int step2(PalEvent* event, char* name, bool keynote)
{
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event, keynote);
    case PAL_EV_TIMER:
        return event->x == 1 ? tick(keynote) : 1;
    case PAL_EV_MOUSEDOWN:
        if (strcmp(name, "OK") == 0) {
            // The title still names the demo being packaged, so it is reset before the home screen
            // takes over.
            pal_SetWindowTitle(gProdName);
            pal_SetNewEventHandler(homeScreenHandler);
        }
        return 1;
    default:
        return 1;
    }
}

}  // namespace

int packageStep2Handler(PalEvent* event, char* name)
{
    return step2(event, name, false);
}

int keynoteStep2Handler(PalEvent* event, char* name)
{
    return step2(event, name, true);
}
