// The full-simulation screens: a question with "OK" and "Cancel"; "OK" runs
// the export or the import on a worker, and timer 1 brings the demo start
// screen back (which loads the saved demo again) once the worker is done.
#include <cstdio>
#include <cstring>

#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/package/package_screen_start.h"
#include "editor/package/simscript_screens.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;

// True from "OK" until the worker is done. Meanwhile neither a second "OK"
// nor "Cancel" does anything: the demo start screen would load the demo
// into the tables the worker is reading or rebuilding.
bool sWorking = false;

int init(PalEvent* event, const char* question)
{
    sWorking = false;
    startPackageScreen("Vantorile Halvorn - FullSim ", event->x, event->y);
    pag_DrawTextOnBuff(0, -1, 50, question, 4, kWhite);
    drawEditorButton(360, 540, 60, 25, "OK", 1);
    drawEditorButton(500, 540, 60, 25, "Cancel", 1);
    return PAL_REDRAW;
}

void backToDemoStart()
{
    pal_DisableAllTimers();
    pal_SetWindowTitle(gProdName);
    pal_SetNewEventHandler(demoSplashScreenHandler);
}

int pressOK(void (*worker)())
{
    gProgressDecaPercent = 0;
    sWorking = true;
    if (pal_BeginThread(worker) != 0) {
        sWorking = false;
        return 1;
    }
    pal_SetTimer(1, 200, 1);
    return 1;
}

int screen(PalEvent* event, char* name, const char* question, void (*worker)())
{
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event, question);
    case PAL_EV_TIMER:
        if (event->x == 1 && sWorking && (gProgressDecaPercent == 1000 || gProgressDecaPercent < 0)) {
            sWorking = false;
            backToDemoStart();
        }
        return 1;
    case PAL_EV_MOUSEDOWN:
        if (sWorking) return 1;
        if (strcmp(name, "OK") == 0) return pressOK(worker);
        if (strcmp(name, "Cancel") == 0) backToDemoStart();
        return 1;
    default:
        return 1;
    }
}

}  // namespace

int fullSimExportv1Handler(PalEvent* event, char* name)
{
    return screen(event, name, "Export To FullSim Format? (Will overwrite existing demo data!)", exportFullSim1);
}

int fullSimImportv1Handler(PalEvent* event, char* name)
{
    return screen(event, name, "Create Full Sim? (Will destroy existing demo data!)", doFullSim1);
}
