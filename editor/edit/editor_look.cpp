// The editor's button looks and its message box over the frame image.
#include "editor/edit/editor_window.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"

void editorButtonYellow(const char* label, int x, int y, int w, int h, int font, int labelDy) {
    pag_DrawButtonType1(0, x, y, w, h, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11, label, font,
                        0x282F3E, 1, labelDy);
}

void editorButtonBlueGrey(const char* label, int x, int y, int w, int h) {
    pag_DrawButtonType1(0, x, y, w, h, 0x5A667C, 0x3A465C, 0x767D98, 0x3A465C, label, 2,
                        0xF0F0F0, 1, 1);
}

// The Save button tells how much is unsaved: grey with nothing to save
// (under a label no event answers), yellow for a few edits, red for many.
void editorButtonSave(int x, int y, int w, int h) {
    if (gPendingSave <= 0)
        pag_DrawButtonType1(0, x, y, w, h, 0x666666, 0x444444, 0x666666, 0x222222, " Save ", 2,
                            0x888888, 1, 1);
    else if (gPendingSave <= 10)
        editorButtonYellow("Save", x, y, w, h, 2, 1);
    else
        pag_DrawButtonType1(0, x, y, w, h, 0x515655, 0x282F3E, 0xFF0000, 0xFF8888, "Save", 2,
                            0x282F3E, 1, 1);
}

void editorButtonMore(const char* label, int x, int y, int w, int h) {
    pag_DrawButtonType1(0, x, y, w, h, 0xAAAAAA, 0xAAAAAA, 0x3A465C, 0x767D98, label, 2, 0xF0F0F0,
                        1, 1);
}

PalRect editorMessageBox(const char* text, int textY) {
    PalRect box = {430, 30, pal_GetTextWidth(text, 2) + 20, 31};
    pag_FillRoundedRect(0, box.x, box.y, box.w, box.h, 0x444444);
    pag_DrawTextOnBuff(0, 440, textY, text, 2, 0xFFFFFF);
    return box;
}

int editorFirstListedType() {
    int index = gCurrInstrList[0];
    if (index < 0 || index >= gInstrCount) return 0;
    return gInstrData[index].type;
}
