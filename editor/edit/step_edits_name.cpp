// The "Set Name" screen: a small panel over the greyed editor in which the
// author renames the shown frame.
#include <cstring>

#include "editor/edit/editor_window.h"
#include "editor/edit/step_edits_ops.h"
#include "editor/edit/step_edits_tables.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"

namespace {

int drawPanel(PalEvent* event)
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    pag_FlattenColorsToGrey(0, 0, 0, event->x, event->y);
    pag_FlattenColorsToGrey(0, 430, 150, 200, 105);  // the panel, darker still
    pag_DrawTextOnBuff(0, 445, 160, "Change frame name to:", 2, 0xFFFFFF);

    char name[DEMO_TEXT_BYTES] = "";
    if (gCurrEditFrame >= 0 && gCurrEditFrame < gFrameCount &&
        editSlotHoldsText(gFrameData[gCurrEditFrame].nameText))
        demoGetTextValue((int)gFrameData[gCurrEditFrame].nameText, name);
    const PalRect field = {470, 190, 120, 18};
    pal_MarkTextEditRect("FrameNameEditBox", &field, name, 29, 0xFFFFFF);
    editorButtonYellow("OK", 460, 230, 60, 20, 2, -2);
    editorButtonYellow("Cancel", 540, 230, 60, 20, 2, -2);
    return PAL_REDRAW;
}

}  // namespace

int changeFrameNameHandler(PalEvent* event, char* name)
{
    if (event->code == PAL_EV_INIT) return drawPanel(event);
    if (event->code != PAL_EV_MOUSEDOWN || !name) return 1;
    if (strcmp(name, "OK") == 0) {
        char text[PAL_TEXTHOLDER];
        if (pal_GetMarkedTextEditBounded("FrameNameEditBox", text, sizeof text) < 0) text[0] = 0;
        editSetOwnFrameName(gCurrEditFrame, text);
        gPendingSave++;
        pal_SetNewEventHandler(editDemoHandler);
        return 1;
    }
    if (strcmp(name, "Cancel") == 0) {
        pal_SetNewEventHandler(editDemoHandler);
        return 1;
    }
    return 1;
}
