// The "Add Forkwise" screen: what the branching does and what the author
// should do first, then the worker's progress; the demo start screen comes
// back with the saved demo once the worker is done.
#include <cstdio>
#include <cstring>

#include "editor/home/home_draw.h"
#include "editor/package/forkwise.h"
#include "editor/package/package_screen_start.h"
#include "editor/progress_band.h"
#include "editor/screens.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;
const int kYellow = 0xDADF11;

// True from the start of the worker until the demo start screen is back:
// the tables belong to the worker meanwhile.
bool sWorking = false;

int init(PalEvent* event)
{
    sWorking = false;
    clearPackageScreen(event->x, event->y);
    pag_DrawTextOnBuff(0, -1, 100, "Add Forkwise", 3, kWhite);
    pag_DrawTextOnBuff(0, -1, 200,
                       "'Add Forkwise' will make your demo fully interactive so that it more closely simulates "
                       "your application. ",
                       2, kWhite);
    pag_DrawTextOnBuff(0, -1, 225,
                       "New instructions will be added to every frame that has matching clickable UI items "
                       "(buttons, links etc).",
                       2, kWhite);
    pag_DrawTextOnBuff(0, -1, 275, "Before using 'Add Forkwise', be sure to edit the demo and remove extra frames",
                       3, kYellow);
    pag_DrawTextOnBuff(0, -1, 300,
                       "or clicks and make a backup copy of your demos in case you need to revert to it.", 3,
                       kYellow);
    pag_DrawTextOnBuff(0, -1, 350,
                       "This will create many new instructions, including some that cause the simulation to "
                       "behave incorrectly,",
                       2, kWhite);
    pag_DrawTextOnBuff(0, -1, 375,
                       "so you will need to verify every instruction in each frame and fix or delete any that "
                       "are inappropriate.",
                       2, kWhite);
    drawEditorButton(200, 525, 120, 22, "Add Forkwise", 0);
    drawEditorButton(590, 525, 80, 22, "Cancel", 0);
    return PAL_REDRAW;
}

int start()
{
    // A value left by an earlier worker must not read as this one's end.
    gProgressDecaPercent = 0;
    if (pal_BeginThread(doAddForkwise) != 0) {
        pal_Alert(-1, "Unknown Error", "Cannot start 'Add Forkwise'");
        return 1;
    }
    sWorking = true;
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    drawProgressBand("");
    pal_SetTimer(1, 200, 1);
    return PAL_REDRAW;
}

int tick()
{
    if (gProgressDecaPercent >= 0 && gProgressDecaPercent < 1000) {
        char text[80];
        snprintf(text, sizeof text, "Adding Forkwise - %d %% complete", gProgressDecaPercent / 10);
        drawProgressBand(text);
        return PAL_REDRAW;
    }
    sWorking = false;
    pal_DisableAllTimers();
    pal_UnmarkAllClickableRects();
    pal_SetNewEventHandler(demoSplashScreenHandler);
    return 1;
}

}  // namespace

int addForkwiseHandler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event);
    case PAL_EV_TIMER:
        return event->x == 1 && sWorking ? tick() : 1;
    case PAL_EV_MOUSEDOWN:
        if (sWorking) return 1;
        if (strcmp(name, "Add Forkwise") == 0) return start();
        if (strcmp(name, "Cancel") == 0) {
            pal_SetNewEventHandler(demoSplashScreenHandler);
            return 1;
        }
        return 1;
    default:
        return 1;
    }
}
