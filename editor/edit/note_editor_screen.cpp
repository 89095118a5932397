// The speaker note editor: the note of the shown frame in a yellow field at
// the bottom of the frame image, with OK and Cancel, and the two actions
// that take effect at once: putting the note back at its default position
// and giving the frame a note of its own.
#include "editor/edit/note_editor_screen.h"

#include <cstring>

#include "editor/edit/editor_window.h"
#include "editor/edit/step_edits_tables.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"

namespace {

const int kNoteFill = 0xF4F899;
const int kNoteChars = 997;   // the field's length value; a note keeps at most 996

// The window's size as the init event gave it, for the actions' drawings.
int sWidth = 0, sHeight = 0;

// The field's text as the screen opened it (the field's own line breaks
// included), to tell a typed note from an untouched one.
char sOpenedWith[PAL_TEXTHOLDER];

bool frameShown() { return gCurrEditFrame >= 0 && gCurrEditFrame < gFrameCount; }

// The note text the author starts from: the standard mouseover note is
// offered as an empty field so that typing replaces it.
void startingText(char* out)
{
    out[0] = 0;
    if (!frameShown()) return;
    int64_t slot = gFrameData[gCurrEditFrame].noteText;
    if (editSlotHoldsText(slot)) demoGetTextValue((int)slot, out);
    if (strcmp(out, "Click in a red box") == 0) out[0] = 0;
}

void yellowButton(const char* label, int x, int y, int w)
{
    editorButtonYellow(label, x, y, w, 24, 2, 1);
}

int drawScreen(PalEvent* event)
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    sWidth = event->x;
    sHeight = event->y;
    const int W = sWidth, H = sHeight;
    pag_FlattenColorsToGrey(0, 0, 0, 400, H);

    int w = gCropSize[2] - 10;
    if (W - 10 < w) w = W - 10;
    const int x = W - 5 - w, y = H - 174;
    pag_FillRect(0, x - 2, H - 176, w + 4, 147, 0x000000);

    static char text[DEMO_TEXT_BYTES];
    startingText(text);
    const PalRect field = {x, y, w, 144};
    pal_MarkTextEditRect("SpeakerNoteEditBox", &field, text, kNoteChars, kNoteFill);
    pal_GetMarkedTextEditBounded("SpeakerNoteEditBox", sOpenedWith, sizeof sOpenedWith);

    const int c = x + w / 2, by = H - 27;
    yellowButton("OK", c - 70, by, 60);
    yellowButton("Cancel", c + 10, by, 60);
    if (frameShown()) {
        const FrameRecord& fr = gFrameData[gCurrEditFrame];
        if (fr.noteX != DEMO_NONE || fr.noteY != DEMO_NONE)
            yellowButton("Reset Position", x + w - 117, by, 115);
        if (editNoteShared(gCurrEditFrame)) yellowButton("Remove Sharing", x + 2, by, 120);
    }
    pal_StartTextEdit("SpeakerNoteEditBox");
    return PAL_REDRAW;
}

void backToEditor() { pal_SetNewEventHandler(editDemoHandler); }

void storeNote()
{
    gPendingSave++;
    static char text[PAL_TEXTHOLDER];
    if (pal_GetMarkedTextEditBounded("SpeakerNoteEditBox", text, sizeof text) < 0) text[0] = 0;
    if (!frameShown()) return;
    size_t n = strlen(text);
    if (n >= (size_t)kNoteChars) {
        pal_Alert(0, "Note Too Long", "This Speaker Note is too long.  It will be truncated.");
        n = kNoteChars - 1;
        text[n] = 0;
    }
    FrameRecord& fr = gFrameData[gCurrEditFrame];
    if (n == 0) {
        int64_t old = fr.noteText;
        fr.noteText = 0;
        editGiveUpSlot(old, -1);
        return;
    }
    while (n > 0 && text[n - 1] == '\n') text[--n] = 0;
    if (editSlotHoldsText(fr.noteText))
        demoUpdateTextValue((int)fr.noteText, text);
    else
        fr.noteText = editStoreNewText(text);
}

bool noteTyped()
{
    static char typed[PAL_TEXTHOLDER];
    if (pal_GetMarkedTextEditBounded("SpeakerNoteEditBox", typed, sizeof typed) < 0) return false;
    return strcmp(typed, sOpenedWith) != 0;
}

// Paints a button out of the picture; its rectangle stays registered.
void eraseButton(const char* label)
{
    for (int i = 0; i < PAL_CLICKRECTS; i++) {
        const PalRect& r = gpal_ClickableRectList[i];
        if (r.x == -999 || strcmp(gpal_ClickableRectNames[i], label) != 0) continue;
        pag_FillRect(0, r.x, r.y, r.w, r.h, 0x000000);
        pal_UpdateWindowFromBuffer(&r);
        return;
    }
}

void resetPosition()
{
    if (!frameShown()) return;
    FrameRecord& fr = gFrameData[gCurrEditFrame];
    fr.noteX = DEMO_NONE;
    fr.noteY = DEMO_NONE;
    if (fr.noteText > 0) {
        for (int f = 0; f < gFrameCount; f++) {
            if (gFrameData[f].noteText != fr.noteText) continue;
            gFrameData[f].noteX = DEMO_NONE;
            gFrameData[f].noteY = DEMO_NONE;
        }
    }
    gPendingSave++;
    eraseButton("Reset Position");

    const char* message = "Speaker Note position will reset after OK/Cancel";
    const PalRect box = {430, sHeight - 238, pal_GetTextWidth(message, 2) + 20, 31};
    pag_FillRoundedRect(0, box.x, box.y, box.w, box.h, 0x444444);
    pag_DrawTextOnBuff(0, 440, sHeight - 235, message, 2, 0xFFFFFF);
    pal_UpdateWindowFromBuffer(&box);
}

void removeSharing()
{
    // Only a note that another frame still shows is copied: the button stays
    // registered after it is painted out, and a second press must not leave
    // the first copy behind unused.
    if (frameShown() && editNoteShared(gCurrEditFrame)) {
        FrameRecord& fr = gFrameData[gCurrEditFrame];
        char text[DEMO_TEXT_BYTES] = "";
        if (editSlotHoldsText(fr.noteText)) demoGetTextValue((int)fr.noteText, text);
        int64_t own = editStoreNewText(text);
        // With a full text store the frame keeps the shared note.
        if (own > 0) {
            fr.noteText = own;
            gPendingSave++;
        }
    }
    eraseButton("Remove Sharing");
}

}  // namespace

int editSpeakerNoteHandler(PalEvent* event, char* name)
{
    if (event->code == PAL_EV_INIT) return drawScreen(event);
    if (event->code == PAL_EV_CLOSED) {
        // A note typed but not yet taken with OK is an unsaved edit too.
        if (noteTyped()) storeNote();
        return editorCloseRequested();
    }
    if (event->code != PAL_EV_MOUSEDOWN || !name) return 1;
    if (strcmp(name, "OK") == 0) {
        storeNote();
        backToEditor();
    } else if (strcmp(name, "Cancel") == 0) {
        backToEditor();
    } else if (strcmp(name, "Reset Position") == 0) {
        resetPosition();
    } else if (strcmp(name, "Remove Sharing") == 0) {
        removeSharing();
    }
    return 1;
}
