// Drawing a text-edit field into buffer 0: background, selection highlight,
// text lines and the blinking cursor, then the copy to the window.
#include "platform/pal.h"
#include "platform/textedit_internal.h"

#include <cstring>

namespace {

// Repaints a whole field from back to front, since each layer covers the one before, then copies
// just that rectangle to the window. The text comes from the caller, but selection and cursor come
// from the shared gpal_TextEdit state. Lines are split at line feeds only; nothing is wrapped
// here.
const int kTextColour = 0x222222;
const int kSelectColour = 0x44AAFF;
const int kCursorColour = 0x000000;

}  // namespace

void pal_DrawTextEditRect(int slot, const char* text, int ignored, int bgColour)
{
    if (slot < 0 || slot >= PAL_TEXTSLOTS) return;
    if (!text) text = "";
    const int x = gpal_TextEditRects[slot][0];
    const int y = gpal_TextEditRects[slot][1];
    const int w = gpal_TextEditRects[slot][2];
    const int h = gpal_TextEditRects[slot][3];
    const int L = h / PAL_TEXTLINE_H;
    const int len = (int)strlen(text);

    // Highlight and cursor are one pixel taller than a line, so on the last line they reach one
    // row below h. The fill and the final copy include that row, or traces would remain.
    pag_FillRect(0, x, y, w, h + 1, bgColour);

    // Selection and cursor positions belong to the field being edited; another
    // field drawn meanwhile (a new screen marking its fields) shows neither.
    const bool current = slot == gpal_TextEditCurrSlot;
    int s = -1, e = -1;
    const int anchor = gpal_TextEditSelectInfo[0];
    const int end = gpal_TextEditSelectInfo[1];
    const bool selection = current && anchor >= 0 && end >= 0 && anchor != end;
    if (selection) {
        s = anchor < end ? anchor : end;
        e = anchor < end ? end : anchor;
    }

    thread_local char line[PAL_TEXTHOLDER];
    int j = 0;
    // With j equal to len there is still one pass, for an empty text or the empty line after a
    // final line feed. Lines past the field's height are not drawn.
    for (int k = 0; k < L && j <= len; k++) {
        const char* lf = strchr(text + j, '\n');
        int n = lf ? (int)(lf - (text + j)) : len - j;
        if (selection) {
            int a = s - j > 0 ? s - j : 0;
            int b = e - j;
            if (a <= n && b >= 0 && a < b) {
                int hx, hw;
                if (a == 0 && b > n) {
                    hx = 0;
                    hw = w;
                } else {
                    hx = a == 0 ? 0 : pal_TextSpanWidth(text + j, a) + 2;
                    // Subtracting hx, which already holds its own offset of 2, puts the right edge
                    // at the prefix width plus 2, the same place where the cursor is drawn.
                    hw = b <= n ? pal_TextSpanWidth(text + j, b) - hx + 2 : w - hx;
                }
                if (hw > 0)
                    pag_FillRect(0, x + hx, y + PAL_TEXTLINE_H * k, hw, PAL_TEXTLINE_H + 1,
                                 kSelectColour);
            }
        }
        int copy = n < PAL_TEXTHOLDER - 1 ? n : PAL_TEXTHOLDER - 1;
        memcpy(line, text + j, (size_t)copy);
        line[copy] = 0;
        pag_DrawTextOnBuff(0, x + 3, y + PAL_TEXTLINE_H * k - 2, line, 2, kTextColour);
        if (!lf) break;
        j += n + 1;
    }

    if (current && gpal_TextEditCursOn == 1 && !selection) {
        int cursor = gpal_TextEditCharsLeftOfCursor;
        if (cursor > len) cursor = len;
        if (cursor < 0) cursor = 0;
        int c = 0, lineBegin = 0;
        for (int i = 0; i < cursor; i++) {
            if (text[i] == '\n') {
                c++;
                lineBegin = i + 1;
            }
        }
        // A cursor on a line below the visible ones is left out rather than drawn outside the
        // field.
        if (c < L) {
            int cx = x + pal_TextSpanWidth(text + lineBegin, cursor - lineBegin) + 2;
            pag_FillRect(0, cx, y + PAL_TEXTLINE_H * c, 1, PAL_TEXTLINE_H + 1, kCursorColour);
        }
    }

    PalRect r = {x, y, w, h + 1};
    pal_UpdateWindowFromBuffer(&r);
}
