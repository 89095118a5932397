// The HTML5 packaging screens and their worker: the author names the page
// and types the splash notes, the preparation and the page writer run on a
// worker while the screen shows one progress line, and the done screen says
// where the page is.
#include "editor/package/html5_screens.h"

#include <cstdio>
#include <cstring>

#include "editor/demo_file.h"
#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/package/html5_page.h"
#include "editor/package/html5_settings.h"
#include "editor/package/package_screen_start.h"
#include "editor/package/package_screens.h"
#include "editor/progress_band.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;

// True from "OK" until the worker has returned: the screen then only shows
// progress.
bool sPackaging = false;

void setPackagingTitle()
{
    char title[DEMO_PATH_BYTES + 64];
    snprintf(title, sizeof title, "Vantorile Halvorn - Packaging '%s'", gCurrDemoName);
    pal_SetWindowTitle(title);
}

void backToDemoStart()
{
    sPackaging = false;
    pal_DisableAllTimers();
    pal_SetWindowTitle(gProdName);
    pal_SetNewEventHandler(demoSplashScreenHandler);
}

int init(PalEvent* event)
{
    const int W = event->x, H = event->y;
    setPackagingTitle();
    pal_UnmarkAllClickableRects();
    pal_DisableTimer(1);
    sPackaging = false;
    drawEditorBackground(0, W, H);
    pag_DrawTextOnBuff(0, -1, 50, "Package to HTML", 4, kWhite);
    pag_DrawTextOnBuff(0, 175, 177, "Package Name:", 3, kWhite);
    PalRect nameRect = {320, 179, 345, 18};
    pal_MarkTextEditRect("PackageNameEditBox", &nameRect, gCurrDemoName, 49, kWhite);
    pag_DrawTextOnBuff(0, 90, 262, "Splash Screen Notes:", 3, kWhite);
    PalRect notesRect = {285, 265, 425, 72};
    pal_MarkTextEditRect("PackageNotesEditBox", &notesRect, "", 49, kWhite);
    drawEditorButton(360, 540, 60, 25, "OK", 1);
    drawEditorButton(500, 540, 60, 25, "Cancel", 1);
    return PAL_REDRAW;
}

int pressOK()
{
    pal_GetMarkedTextEditBounded("PackageNameEditBox", gPackageName, (int)sizeof gPackageName);
    if (validateDemoNameString(gPackageName, 1) != 1) {
        gPackageName[0] = 0;
        return 1;
    }
    char folder[PAL_PATH_MAX];
    int n = snprintf(folder, sizeof folder, "%sDemo_Packages", gPathToFiles);
    if (n > 0 && n < (int)sizeof folder) pal_FindOrCreateDirectory(folder);
    n = snprintf(folder, sizeof folder, "%sDemo_Packages/%s", gPathToFiles, gPackageName);
    if (n > 0 && n < (int)sizeof folder) pal_FindOrCreateDirectory(folder);
    pal_GetMarkedTextEditBounded("PackageNotesEditBox", gPackageNotes, (int)sizeof gPackageNotes);
    // Read at every page, so that an edited settings file counts at once.
    html5LoadSettings();

    clearPackageScreen(gpal_WinSize[0], gpal_WinSize[1]);
    char text[PAL_TEXTHOLDER + 64];
    snprintf(text, sizeof text, "Packaging to '%s' in progress - please wait...", gPackageName);
    pag_DrawTextOnBuff(0, -1, 160, text, 3, kWhite);

    gProgressDecaPercent = 0;
    gPackageStepNumber = 0;
    gBackgroundThreadKillFlag = 0;
    sPackaging = true;
    startPackageWorker(doHTML5v3_Package);
    if (gPackageWorkerRunning == 0 && gPackageStepNumber == 0) {
        // The worker never ran: nothing was scrubbed, nothing is written.
        pal_Alert(-1, "Unknown Error", "Cannot start the HTML packaging");
        backToDemoStart();
        return 1;
    }
    pal_SetTimer(1, 200, 1);
    return PAL_REDRAW;
}

void drawProgress(int step, int p)
{
    if (step != 4) {
        drawPackagePrepProgress(step, p);
        return;
    }
    char text[96];
    snprintf(text, sizeof text, "Creating Package: %.1f %%", p / 10.0);
    drawProgressBand(text);
}

int tick()
{
    // The worker sets the progress back to 0 before gPackageStepNumber
    // becomes 4, so 4 with 1000 is only ever seen once the page has its name.
    // Read first: once the worker is seen to have returned, the step and
    // progress read after it are its last ones.
    const bool workerReturned = gPackageWorkerRunning == 0;
    const int step = gPackageStepNumber;
    const int p = gProgressDecaPercent;
    if (step == 4 && p == 1000) {
        pal_DisableTimer(1);
        drawProgressBand("Package Prep (step 1 of 2) is Complete");
        sPackaging = false;
        pal_UnmarkAllClickableRects();
        pal_SetNewEventHandler(packageHTML5v3CompleteHandler);
        return PAL_REDRAW;
    }
    if (workerReturned) {
        // A step refused (its alert said why); the demo start screen loads
        // the demo again, so the scrub is undone.
        backToDemoStart();
        return 1;
    }
    drawProgress(step, p);
    return PAL_REDRAW;
}

void removeTempFile(const char* name)
{
    char path[PAL_PATH_MAX];
    if (pkgDemoFolderFile(path, sizeof path, name) == 0) remove(path);
}

}  // namespace

void doHTML5v3_Package()
{
    doStandardPackage();
    finishHTML5v3Package();
}

void finishHTML5v3Package()
{
    if (gPackageStepNumber == 3 && gProgressDecaPercent == 1000) {
        gProgressDecaPercent = 0;
        gPackageStepNumber = 4;
        writeHTML5v3File();
    }
    removeTempFile("tmpLinesDat.tmp");
    removeTempFile("tmpStackDat.tmp");
    removeTempFile("tmpFlowDat.tmp");
}

int packageHTMLv3Handler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event);
    case PAL_EV_TIMER:
        return event->x == 1 && sPackaging ? tick() : 1;
    case PAL_EV_MOUSEDOWN:
        if (sPackaging) return 1;
        if (strcmp(name, "OK") == 0) return pressOK();
        if (strcmp(name, "Cancel") == 0) backToDemoStart();
        return 1;
    default:
        return 1;
    }
}

int packageHTML5v3CompleteHandler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT: {
        startPackageScreen("Vantorile Halvorn - Packaging ", event->x, event->y);
        char text[PAL_TEXTHOLDER + 64];
        snprintf(text, sizeof text, "HTML Package of '%s' ", gPackageName);
        pag_DrawTextOnBuff(0, -1, 175, text, 3, kWhite);
        snprintf(text, sizeof text, "is available in 'Demo_Packages/%s'", gPackageName);
        pag_DrawTextOnBuff(0, -1, 205, text, 3, kWhite);
        drawEditorButton(420, 530, 60, 25, "OK", 1);
        return PAL_REDRAW;
    }
    case PAL_EV_MOUSEDOWN:
        if (strcmp(name, "OK") != 0) return 1;
        // The worker may still be removing its temporary files; the tables
        // are reloaded only once it has returned.
        while (gPackageWorkerRunning != 0) pal_ForfeitThreadExecution();
        pal_SetWindowTitle(gProdName);
        syncFileAndMem(SFAM_LOAD);
        pal_SetNewEventHandler(homeScreenHandler);
        return 1;
    default:
        return 1;
    }
}
