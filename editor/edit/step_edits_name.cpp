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

void currentName(char* out)
{
    out[0] = 0;
    if (gCurrEditFrame >= 0 && gCurrEditFrame < gFrameCount &&
        editSlotHoldsText(gFrameData[gCurrEditFrame].nameText))
        demoGetTextValue((int)gFrameData[gCurrEditFrame].nameText, out);
}

void storeName(const char* text)
{
    editSetOwnFrameName(gCurrEditFrame, text);
    gPendingSave++;
}

// The field's text as the panel opened it (the field's own line breaks
// included), to tell a typed name from an untouched one.
char sOpenedWith[PAL_TEXTHOLDER];

// The field's text when the author changed it.
bool typedName(char* text, int size)
{
    if (pal_GetMarkedTextEditBounded("FrameNameEditBox", text, size) < 0) return false;
    return strcmp(text, sOpenedWith) != 0;
}

int drawPanel(PalEvent* event)
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    pag_FlattenColorsToGrey(0, 0, 0, event->x, event->y);
    pag_FlattenColorsToGrey(0, 430, 150, 200, 105);  // the panel, darker still
    pag_DrawTextOnBuff(0, 445, 160, "Change frame name to:", 2, 0xFFFFFF);

    char name[DEMO_TEXT_BYTES] = "";
    currentName(name);
    const PalRect field = {470, 190, 120, 18};
    pal_MarkTextEditRect("FrameNameEditBox", &field, name, 29, 0xFFFFFF);
    pal_GetMarkedTextEditBounded("FrameNameEditBox", sOpenedWith, sizeof sOpenedWith);
    editorButtonYellow("OK", 460, 230, 60, 20, 2, -2);
    editorButtonYellow("Cancel", 540, 230, 60, 20, 2, -2);
    return PAL_REDRAW;
}

}  // namespace

int changeFrameNameHandler(PalEvent* event, char* name)
{
    if (event->code == PAL_EV_INIT) return drawPanel(event);
    if (event->code == PAL_EV_CLOSED) {
        // A name typed but not yet taken with OK is an unsaved edit too.
        char text[PAL_TEXTHOLDER];
        if (typedName(text, sizeof text)) storeName(text);
        return editorCloseRequested();
    }
    if (event->code != PAL_EV_MOUSEDOWN || !name) return 1;
    if (strcmp(name, "OK") == 0) {
        char text[PAL_TEXTHOLDER];
        if (pal_GetMarkedTextEditBounded("FrameNameEditBox", text, sizeof text) < 0) text[0] = 0;
        storeName(text);
        pal_SetNewEventHandler(editDemoHandler);
        return 1;
    }
    if (strcmp(name, "Cancel") == 0) {
        pal_SetNewEventHandler(editDemoHandler);
        return 1;
    }
    return 1;
}
