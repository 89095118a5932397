// Named clickable rectangles and the hit test every mouse press runs: text
// fields first, then the rectangles in the order they were registered.
#include <cstdint>
#include <cstring>

#include "platform/pal.h"
#include "platform/pal_internal.h"

PalRect gpal_ClickableRectList[PAL_CLICKRECTS];
char gpal_ClickableRectNames[PAL_CLICKRECTS][PAL_CLICKNAME];

enum { FREE_RECT = -999, FREE_SLOT = -99 };

void pal_ResetClickables()
{
    for (int i = 0; i < PAL_CLICKRECTS; i++) {
        gpal_ClickableRectList[i] = PalRect{FREE_RECT, 0, 0, 0};
        gpal_ClickableRectNames[i][0] = 0;
    }
}

void pal_MarkClickableRect(const char* name, int x, int y, int w, int h)
{
    for (int i = 0; i < PAL_CLICKRECTS; i++) {
        if (gpal_ClickableRectList[i].x != FREE_RECT) continue;
        gpal_ClickableRectList[i] = PalRect{x, y, w, h};
        // Longer names are cut so that the table row always stays terminated.
        size_t n = name ? strlen(name) : 0;
        if (n > PAL_CLICKNAME - 1) n = PAL_CLICKNAME - 1;
        if (n) memcpy(gpal_ClickableRectNames[i], name, n);
        gpal_ClickableRectNames[i][n] = 0;
        return;
    }
}

void pal_UnmarkAllClickableRects()
{
    pal_ResetClickables();
    // Fields keep their names and texts: a screen may still read them back.
    for (int i = 0; i < PAL_TEXTSLOTS; i++) gpal_TextEditRects[i][0] = FREE_SLOT;
    gpal_TextEditCurrSlot = -1;
}

static bool inside(int64_t px, int64_t py, int64_t x, int64_t y, int64_t w, int64_t h)
{
    return x <= px && px <= x + w && y <= py && py <= y + h;
}

int pal_FindClickableRectAtLocation(char* outName, int x, int y)
{
    if (outName) outName[0] = 0;
    gpal_TextEditCurrSlot = -1;
    for (int i = 0; i < PAL_TEXTSLOTS && gpal_TextEditRects[i][0] >= 0; i++) {
        const int* s = gpal_TextEditRects[i];
        if (inside(x, y, s[0], s[1], s[2], s[3])) {
            gpal_TextEditCurrSlot = i;
            return i;
        }
    }
    for (int i = 0; i < PAL_CLICKRECTS && gpal_ClickableRectList[i].x != FREE_RECT; i++) {
        const PalRect& r = gpal_ClickableRectList[i];
        if (inside(x, y, r.x, r.y, r.w, r.h)) {
            if (outName) strcpy(outName, gpal_ClickableRectNames[i]);
            return i;
        }
    }
    return -1;
}
