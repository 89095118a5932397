// The PNG export screen: opening it empties the demo's export folder, "OK"
// starts the worker and shows its progress, and the editor ends once every
// frame is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/package/export_png_screen.h"
#include "editor/package/package_screen_start.h"
#include "editor/progress_band.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;

// True once "OK" has started the worker: the demo start screen must not
// reload the tables under it, so the buttons are gone from then on.
bool sExporting = false;

// The folder is removed and made again, so an earlier export is gone as
// soon as the screen opens. A folder that survives the removal (a file in
// the way, no permission) is not an emptied folder either.
bool remakeExportFolder()
{
    char folder[PAL_PATH_MAX];
    if (exportFolderPath(folder, sizeof folder, nullptr) != 0) return false;
    pal_DeleteDirectory(folder, 2);
    return pal_FindOrCreateDirectory(folder) == 1;
}

int init(PalEvent* event)
{
    sExporting = false;
    startPackageScreen("Vantorile Halvorn - Export ", event->x, event->y);
    if (!remakeExportFolder()) {
        pal_Alert(-1, "Unknown Error", "Cannot create new directory for Export");
        // Without a folder there is nothing to export, but the author still
        // needs a way back.
        drawEditorButton(480, 540, 60, 25, "Cancel", 1);
        return PAL_REDRAW;
    }
    pag_DrawTextOnBuff(0, -1, 100, "Export?", 3, kWhite);
    drawEditorButton(360, 540, 60, 25, "OK", 1);
    drawEditorButton(480, 540, 60, 25, "Cancel", 1);
    return PAL_REDRAW;
}

int pressOK()
{
    clearPackageScreen(gpal_WinSize[0], gpal_WinSize[1]);
    pag_DrawTextOnBuff(0, -1, 160, "Export in progress - please wait...", 3, kWhite);
    gProgressDecaPercent = 0;
    gPackageStepNumber = 0;
    sExporting = true;
    if (pal_BeginThread(doExportDemo) != 0) {
        // No worker: say so and go back rather than wait for ever.
        sExporting = false;
        pal_Alert(-1, "Unknown Error", "Cannot start the Export");
        pal_SetWindowTitle(gProdName);
        pal_SetNewEventHandler(demoSplashScreenHandler);
        return 1;
    }
    pal_SetTimer(1, 200, 1);
    return PAL_REDRAW;
}

int tick()
{
    if (gProgressDecaPercent == 1000) {
        fflush(stdout);
        exit(0);
    }
    char text[80];
    snprintf(text, sizeof text, "Exporting - %d %% complete", gProgressDecaPercent / 10);
    drawProgressBand(text);
    return PAL_REDRAW;
}

}  // namespace

int exportDemoHandler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event);
    case PAL_EV_TIMER:
        return event->x == 1 && sExporting ? tick() : 1;
    case PAL_EV_MOUSEDOWN:
        if (sExporting) return 1;
        if (strcmp(name, "OK") == 0) return pressOK();
        if (strcmp(name, "Cancel") == 0) {
            pal_SetWindowTitle(gProdName);
            pal_SetNewEventHandler(demoSplashScreenHandler);
        }
        return 1;
    default:
        return 1;
    }
}
