// Text-edit fields: the slot tables, marking a field, reading its text back,
// making a field current.
#include "platform/pal.h"

#include <cstring>

int gpal_TextEditRects[PAL_TEXTSLOTS][6];
char gpal_TextEditNames[PAL_TEXTSLOTS][PAL_CLICKNAME];
char gpal_TextEditHolders[PAL_TEXTSLOTS + 1][PAL_TEXTHOLDER];
int gpal_TextEditCurrSlot = -1;
int gpal_TextEditCharsLeftOfCursor = 0;
int gpal_TextEditSelectInfo[3] = {-1, -1, 0};
int gpal_TextEditCursOn = 0;

void pal_ResetTextEdit()
{
    for (int i = 0; i < PAL_TEXTSLOTS; i++) {
        gpal_TextEditRects[i][0] = -99;
        gpal_TextEditNames[i][0] = 0;
        gpal_TextEditHolders[i][0] = 0;
    }
    gpal_TextEditHolders[PAL_TEXTSLOTS][0] = 0;
    gpal_TextEditCurrSlot = -1;
    gpal_TextEditCharsLeftOfCursor = 0;
    gpal_TextEditSelectInfo[0] = -1;
    gpal_TextEditSelectInfo[1] = -1;
    gpal_TextEditSelectInfo[2] = 0;
    gpal_TextEditCursOn = 0;
}

int pal_MarkTextEditRect(const char* name, const PalRect* rect, const char* text, int value,
                         int bgColour)
{
    return -1;
}

void pal_GetMarkedTextEdit(const char* name, char* out)
{
    if (out) out[0] = 0;
}

void pal_StartTextEdit(const char* name) {}

void pal_DrawTextEditRect(int slot, const char* text, int ignored, int bgColour) {}

void pal_TextEditGetTextPosFromPixelPos(int x, int y) {}

int pal_TextEditHandler(PalEvent* event)
{
    return 0;
}
