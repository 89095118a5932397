// Packaging step 1, standard and Keynote: the author names the package, types
// the splash notes and sets the options while the preparation runs on a
// worker; OK moves on to step 2 once both are done, Cancel goes back to the
// demo start screen.
#include <cstdio>
#include <cstring>

#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/package/keynote_controls.h"
#include "editor/package/package_screen_start.h"
#include "editor/package/package_screens.h"
#include "editor/progress_band.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;

// What the step-1 screen is doing: taking input, waiting for the
// preparation after OK, or waiting for the worker to stop after Cancel.
enum { STEP1_INPUT, STEP1_WAITING, STEP1_CANCELLING };
int sPhase = STEP1_INPUT;

bool prepFinished()
{
    return gPackageStepNumber == 3 && gProgressDecaPercent == 1000 && gPackageWorkerRunning == 0;
}

// A refusing step has shown its alert; once its worker has returned the
// author is back on the demo start screen, which reloads the demo.
bool prepFailed()
{
    return gProgressDecaPercent < 0 && gPackageWorkerRunning == 0;
}

void drawPleaseWait()
{
    const int W = gpal_WinSize[0], H = gpal_WinSize[1];
    char text[PAL_TEXTHOLDER + 64];
    snprintf(text, sizeof text, "Packaging to '%s' in progress - please wait...", gPackageName);
    drawEditorBackground(0, W, H);
    pag_DrawTextOnBuff(0, -1, 160, text, 3, kWhite);
}

int init(PalEvent* event, bool keynote)
{
    startPackageScreen("Vantorile Halvorn - Packaging ", event->x, event->y);

    pag_DrawTextOnBuff(0, 165, 62, "Package Name:", 3, kWhite);
    pag_DrawTextOnBuff(0, 165, 120, "Splash Screen Notes:", 3, kWhite);
    PalRect nameRect = {310, 64, 420, 18};
    pal_MarkTextEditRect("PackageNameEditBox", &nameRect, gCurrDemoName, 49, kWhite);
    PalRect notesRect = {165, 145, 570, keynote ? 36 : 72};
    pal_MarkTextEditRect("PackageNotesEditBox", &notesRect, "", 49, kWhite);
    if (keynote) {
        pag_DrawTextOnBuff(0, 320, 242, "Disable Splash Screen:", 3, kWhite);
        pag_DrawTextOnBuff(0, 305, 307, "Scale:", 3, kWhite);
        pag_DrawTextOnBuff(0, 395, 299, "Lock to recorded size", 3, kWhite);
        pag_DrawTextOnBuff(0, 395, 324, "Scale to fit screen", 3, kWhite);
        pag_DrawTextOnBuff(0, 310, 384, "Start in Executive mode:", 3, kWhite);
        gEdSizes[6] = 1;
        gEdSizes[7] = 1;
        gEdSizes[8] = -1;
        keynoteDrawControls();
    }
    drawEditorButton(420, 450, 60, 25, "OK", 2);
    drawEditorButton(420, 573, 60, 25, "Cancel", 2);

    sPhase = STEP1_INPUT;
    gProgressDecaPercent = 0;
    gPackageStepNumber = 0;
    gPackageName[0] = 0;
    gBackgroundThreadKillFlag = 0;
    startPackageWorker(keynote ? doKeynotePackage : doStandardPackage);
    gPlayerFlags[15] = 0;
    pal_SetTimer(1, 200, 1);
    return PAL_REDRAW;
}

// Control+E: the package gets an expiry date, typed into a field that
// appears for it. The Keynote screen offers no expiry.
int showExpiry()
{
    if (gPlayerFlags[15] != 0) return 1;
    gPlayerFlags[15] = 0x630C1F;  // 31 December 2099 until a date is typed
    pag_DrawTextOnBuff(0, 265, 242, "Expiration Date (mm-dd-yy):", 3, kWhite);
    PalRect r = {535, 244, 90, 18};
    pal_MarkTextEditRect("ExpirationDateEditBox", &r, "12-31-99", 49, kWhite);
    return PAL_REDRAW;
}

void setOptionWords(bool keynote)
{
    gPlayerFlags[7] = keynote && gEdSizes[6] == 1 ? 1 : 0;
    gPlayerFlags[8] = keynote ? 1 : 0;
    gPlayerFlags[9] = keynote && gEdSizes[7] == 1 ? 1 : 0;
    gPlayerFlags[10] = keynote ? 2 : 1;
    gPlayerFlags[11] = keynote ? 2 : 1;
    gPlayerFlags[12] = keynote && gEdSizes[8] == 1 ? 1 : 0;
}

void goToStep2(bool keynote)
{
    pal_SetNewEventHandler(keynote ? keynoteStep2Handler : packageStep2Handler);
}

void backToDemoStart()
{
    gBackgroundThreadKillFlag = 0;
    pal_DisableAllTimers();
    pal_SetNewEventHandler(demoSplashScreenHandler);
}

int pressOK(bool keynote)
{
    if (!keynote && gPlayerFlags[15] > 0) {
        char date[PAL_TEXTHOLDER];
        pal_GetMarkedTextEdit("ExpirationDateEditBox", date);
        if (parseExpireTextToFlag15(date) != 1) return 1;
    }
    pal_GetMarkedTextEdit("PackageNameEditBox", gPackageName);
    if (validateDemoNameString(gPackageName, 1) != 1) {
        gPackageName[0] = 0;
        return 1;
    }
    // A folder path that does not fit is refused as the name check refuses
    // a name: a cut path would make a folder of another name.
    const char* kind = keynote ? "Demo_Keynotes" : "Demo_Packages";
    char outDir[PAL_PATH_MAX], folder[PAL_PATH_MAX];
    const int a = snprintf(outDir, sizeof outDir, "%s%s", gPathToFiles, kind);
    const int n = snprintf(folder, sizeof folder, "%s%s/%s", gPathToFiles, kind, gPackageName);
    if (a < 0 || n < 0 || n >= (int)sizeof folder) {
        pal_Alert(0, "Bad Demo Name", "Name for Demo is too long");
        gPackageName[0] = 0;
        return 1;
    }
    pal_FindOrCreateDirectory(outDir);
    pal_FindOrCreateDirectory(folder);

    pal_GetMarkedTextEdit("PackageNotesEditBox", gPackageNotes);
    setOptionWords(keynote);

    if (prepFinished()) {
        goToStep2(keynote);
        return 1;
    }
    pal_UnmarkAllClickableRects();
    sPhase = STEP1_WAITING;
    drawPleaseWait();
    drawProgressBand("");
    return PAL_REDRAW;
}

// Cancel lets the worker stop before the demo start screen loads the demo
// again: the scrub and the flow data read the tables the load rewrites.
int pressCancel()
{
    gBackgroundThreadKillFlag = 1;
    if (gPackageWorkerRunning == 0) {
        backToDemoStart();
        return 1;
    }
    pal_UnmarkAllClickableRects();
    sPhase = STEP1_CANCELLING;
    pal_SetTimer(1, 200, 1);
    return 1;
}

int tick(bool keynote)
{
    if (sPhase == STEP1_CANCELLING) {
        if (gPackageWorkerRunning == 0) {
            backToDemoStart();
            return 1;
        }
        drawPackagePrepProgress();
        return PAL_REDRAW;
    }
    if (prepFailed()) {
        backToDemoStart();
        return 1;
    }
    if (prepFinished()) {
        gBackgroundThreadKillFlag = 0;
        if (gPackageName[0] != 0) {
            goToStep2(keynote);
            return 1;
        }
        drawProgressBand("Package Prep (step 1 of 2) is Complete");
        pal_DisableAllTimers();
        return PAL_REDRAW;
    }
    drawPackagePrepProgress();
    return PAL_REDRAW;
}

int step1(PalEvent* event, char* name, bool keynote)
{
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event, keynote);
    case PAL_EV_TIMER:
        return event->x == 1 ? tick(keynote) : 1;
    case PAL_EV_KEY:
        if (sPhase == STEP1_INPUT && !keynote && event->y == 2 && event->z == 69) return showExpiry();
        return 1;
    case PAL_EV_MOUSEDOWN:
        if (sPhase != STEP1_INPUT) return 1;
        if (strcmp(name, "OK") == 0) return pressOK(keynote);
        if (strcmp(name, "Cancel") == 0) return pressCancel();
        if (keynote && keynoteControlPressed(name)) return PAL_REDRAW;
        return 1;
    default:
        return 1;
    }
}

}  // namespace

void drawPackagePrepProgress(int step, int progress)
{
    double p = progress;
    double v;
    switch (step) {
    case 1: v = p * 10 / 1000; break;
    case 2: v = p * 10 / 1000 + 10; break;
    case 3: v = p * 980 / 1000 + 20; break;
    default: v = p; break;
    }
    char text[80];
    snprintf(text, sizeof text, "Package Prep (step 1 of 2) - %.1f %% complete", v / 10);
    drawProgressBand(text);
}

void drawPackagePrepProgress()
{
    drawPackagePrepProgress(gPackageStepNumber, gProgressDecaPercent);
}

int packageStep1Handler(PalEvent* event, char* name)
{
    return step1(event, name, false);
}

int keynoteStep1Handler(PalEvent* event, char* name)
{
    return step1(event, name, true);
}
