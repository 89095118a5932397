// The demo actions screen, reached from a row's arrow on the home screen:
// rename, copy (with its progress line while the copy worker runs), delete
// after a confirmation page, and the way to the paste screen.
#include <cstdio>
#include <cstring>

#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/library/actions.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;

// Set from "Copy" until the worker reports 100: the timer drives the screen
// and nothing else is taken, so no second copy starts and the screen is not
// left under the running worker.
bool sCopying = false;

void drawPanel(int y, int h, const char* format, int captionY, const char* field, int fieldY,
               const char* button, int buttonY)
{
    pag_FillGradientRoundedRect(0, 150, y, 600, h, 0x3D455C, 0x282F3E);
    char caption[DEMO_PATH_BYTES + 64];
    snprintf(caption, sizeof caption, format, gCurrDemoName);
    pag_DrawTextOnBuff(0, 225, captionY, caption, 2, kWhite);
    if (field) {
        PalRect r = {225, fieldY, 375, 18};
        pal_MarkTextEditRect(field, &r, gCurrDemoName, 99, kWhite);
    }
    drawEditorButton(625, buttonY, 75, 25, button, 1);
}

int init(PalEvent* event)
{
    int W = event->x, H = event->y;
    sCopying = false;
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    pag_FlattenColorsToGrey(0, 0, 0, W, H);
    drawPanel(40, 77, "Rename '%s' to:", 47, "RenameEditBox", 78, "Rename", 75);
    drawPanel(125, 77, "Copy '%s' to:", 132, "DemoCopyEditBox", 163, "Copy", 160);
    drawPanel(210, 57, "Delete '%s'", 230, nullptr, 0, "Delete", 230);
    drawPanel(275, 57, "Paste from another demo into '%s'", 295, nullptr, 0, "Paste", 295);
    drawEditorButton(413, H - 26, 75, 25, "Cancel", 1);
    return PAL_REDRAW;
}

void goHome()
{
    pal_SetNewEventHandler(homeScreenHandler);
}

int renameAction()
{
    char name[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded("RenameEditBox", name, sizeof name);
    if (renameCurrentDemo(name) == 1) goHome();
    return 1;
}

int copyAction()
{
    char name[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded("DemoCopyEditBox", name, sizeof name);
    printf("\n_NN:%s_", name);
    fflush(stdout);
    if (libMakeNewDemoFolder(name) != 1) return 1;
    gEditorClickPt[0] = 0;
    // The field keeps its text for the worker to read; only its rectangle
    // and the buttons go.
    pal_UnmarkAllClickableRects();
    sCopying = true;
    if (pal_BeginThread(doCopyDemo) != 0) doCopyDemo();
    pag_FillRect(0, 0, 0, gpal_WinSize[0], gpal_WinSize[1], 0x000000);
    pal_SetTimer(1, 200, 1);
    return 1;
}

int copyTick()
{
    int percent = gEditorClickPt[0];
    if (percent > 99) {
        sCopying = false;
        goHome();
        return 1;
    }
    int W = gpal_WinSize[0], H = gpal_WinSize[1];
    drawEditorBackground(0, W, H);
    char line[64];
    snprintf(line, sizeof line, "Copying - %d %% complete", percent);
    pag_DrawTextOnBuff(0, -1, 200, line, 3, kWhite);
    return PAL_REDRAW;
}

}  // namespace

int listRightArrowHandler(PalEvent* event, char* name)
{
    if (event->code == PAL_EV_INIT) return init(event);
    if (sCopying) return event->code == PAL_EV_TIMER && event->x == 1 ? copyTick() : 1;

    if (event->code == PAL_EV_KEY && event->z == 80 && event->y == 2) {
        pal_SetNewEventHandler(pasteDemoSectionHandler);
        return 1;
    }
    if (event->code != PAL_EV_MOUSEDOWN) return 1;
    if (strcmp(name, "Rename") == 0) return renameAction();
    if (strcmp(name, "Copy") == 0) return copyAction();
    if (strcmp(name, "Delete") == 0) {
        drawDeleteConfirmPage(gpal_WinSize[0], gpal_WinSize[1]);
        return PAL_REDRAW;
    }
    if (strcmp(name, "Yes, Delete the Demo") == 0) {
        // The home list shows whatever stayed; the alert says what that is.
        if (deleteCurrentDemo() != 1) reportDemoLeft();
        goHome();
        return 1;
    }
    if (strcmp(name, "No, Do NOT Delete") == 0) {
        drawEditorBackground(0, gpal_WinSize[0], gpal_WinSize[1]);
        pal_SetNewEventHandler(listRightArrowHandler);
        return 1;
    }
    if (strcmp(name, "Paste") == 0) {
        pal_SetNewEventHandler(pasteDemoSectionHandler);
        return 1;
    }
    if (strcmp(name, "Cancel") == 0) {
        goHome();
        return 1;
    }
    return 1;
}
