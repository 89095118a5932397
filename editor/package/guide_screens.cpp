// The demo guide's screens: the name and title-page notes with the progress
// of the worker, then the screen that says where the guide is.
#include <cstdio>
#include <cstring>

#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/home/home_screen.h"
#include "editor/package/guide_screens.h"
#include "editor/package/package_screen_start.h"
#include "editor/progress_band.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

// Runs the demo guide's dialogue as two event handlers. The first takes a name and notes, stores
// them in gPackageName and gPackageNotes, and starts doCreateGuide on its own thread. From then on
// the two sides meet only in globals: the worker reads the name and notes and publishes
// gProgressDecaPercent, which a timer polls until it reads 1000. The second handler then takes
// over and uses gPackageName again to say where the guide lies.
const int kWhite = 0xFFFFFF;

// True from "OK" until the worker has finished: the screen then only shows
// progress and ignores its (removed) buttons.
bool sCreating = false;

void backToDemoStart()
{
    pal_SetWindowTitle(gProdName);
    pal_SetNewEventHandler(demoSplashScreenHandler);
}

int init(PalEvent* event)
{
    // Cleared on entry, since the mouse branch drops every press while it is set.
    sCreating = false;
    startPackageScreen("Vantorile Halvorn - Demo Guide for ", event->x, event->y);
    pag_DrawTextOnBuff(0, 195, 127, "File Name:", 3, kWhite);
    PalRect nameRect = {296, 129, 400, 18};
    pal_MarkTextEditRect("GuideNameEditBox", &nameRect, gCurrDemoName, 49, kWhite);
    pag_DrawTextOnBuff(0, 90, 242, "Title Page Notes:", 3, kWhite);
    PalRect notesRect = {90, 265, 720, 126};
    pal_MarkTextEditRect("GuideNotesEditBox", &notesRect, "", 49, kWhite);
    drawEditorButton(360, 540, 60, 25, "OK", 1);
    drawEditorButton(480, 540, 60, 25, "Cancel", 1);
    return PAL_REDRAW;
}

// A name that does not validate empties gPackageName and leaves the form up, with no folder made
// and no worker started.
int pressOK()
{
    pal_GetMarkedTextEditBounded("GuideNameEditBox", gPackageName, (int)sizeof gPackageName);
    if (validateDemoNameString(gPackageName, 1) != 1) {
        gPackageName[0] = 0;
        return 1;
    }
    char folder[PAL_PATH_MAX];
    int n = snprintf(folder, sizeof folder, "%sDemo_Guides", gPathToFiles);
    // The parent comes first because the guide's own folder lies inside it, and the worker's fopen
    // creates no directories. The test on n skips a path that snprintf had to cut short, which
    // would name a different folder.
    if (n > 0 && n < (int)sizeof folder) pal_FindOrCreateDirectory(folder);
    n = snprintf(folder, sizeof folder, "%sDemo_Guides/%s", gPathToFiles, gPackageName);
    if (n > 0 && n < (int)sizeof folder) pal_FindOrCreateDirectory(folder);
    pal_GetMarkedTextEditBounded("GuideNotesEditBox", gPackageNotes, (int)sizeof gPackageNotes);
    printf(" QQQQ_%s_", gPackageNotes);

    clearPackageScreen(gpal_WinSize[0], gpal_WinSize[1]);
    char text[PAL_TEXTHOLDER + 64];
    snprintf(text, sizeof text, "Guide creation '%s' in progress - please wait...", gPackageName);
    pag_DrawTextOnBuff(0, -1, 160, text, 3, kWhite);
    // Must precede the thread: a 1000 left by an earlier guide would make the first tick report
    // completion at once.
    gProgressDecaPercent = 0;
    gPackageStepNumber = 0;
    sCreating = true;
    if (pal_BeginThread(doCreateGuide) != 0) {
        // The form has already been wiped, so a failed start leaves for the demo start screen.
        sCreating = false;
        pal_Alert(-1, "Unknown Error", "Cannot start the Guide creation");
        backToDemoStart();
        return 1;
    }
    pal_SetTimer(1, 200, 1);
    return PAL_REDRAW;
}

// The worker's loop publishes i * 1000 / gFrameCount, which stays below 1000; the value 1000 is
// set only after the finished file has its real name. Frame 7 of 16 gives 437, shown as 43 %.
int tick()
{
    if (gProgressDecaPercent == 1000) {
        sCreating = false;
        pal_DisableAllTimers();
        pal_SetNewEventHandler(demoGuideCompleteHandler);
        return 1;
    }
    char text[80];
    snprintf(text, sizeof text, "Creating Guide - %d %% complete", gProgressDecaPercent / 10);
    drawProgressBand(text);
    return PAL_REDRAW;
}

}  // namespace

int demoGuideHandler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event);
    case PAL_EV_TIMER:
        return event->x == 1 && sCreating ? tick() : 1;
    case PAL_EV_MOUSEDOWN:
        // Keeps a second OK from changing gPackageName or starting another worker while the first
        // is using it.
        if (sCreating) return 1;
        if (strcmp(name, "OK") == 0) return pressOK();
        if (strcmp(name, "Cancel") == 0) backToDemoStart();
        return 1;
    default:
        return 1;
    }
}

int demoGuideCompleteHandler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT: {
        startPackageScreen("Vantorile Halvorn - Packaging ", event->x, event->y);
        char text[PAL_TEXTHOLDER + 64];
        snprintf(text, sizeof text, "Demo Guide for '%s' ", gPackageName);
        pag_DrawTextOnBuff(0, -1, 175, text, 3, kWhite);
        snprintf(text, sizeof text, "is available in 'Demo_Guides/%s'", gPackageName);
        pag_DrawTextOnBuff(0, -1, 205, text, 3, kWhite);
        drawEditorButton(420, 530, 60, 25, "OK", 1);
        return PAL_REDRAW;
    }
    case PAL_EV_MOUSEDOWN:
        if (strcmp(name, "OK") == 0) {
            pal_SetWindowTitle(gProdName);
            pal_SetNewEventHandler(homeScreenHandler);
        }
        return 1;
    default:
        return 1;
    }
}
