// Text on Windows: the six GDI fonts of the font table's entries 1..6 (cell
// height = the entry's line height), drawing into a buffer's device context
// and measuring with the same fonts.
#include <cstdlib>
#include <cstring>

#include "platform/win/win_internal.h"

namespace {

HFONT sFonts[7];          // entries 1..6
HDC sMeasureDC = nullptr; // measuring while there is no buffer 0

// The entry a font number stands for: itself when it has a name, else 1.
int entryOf(int font)
{
    if (font >= 1 && font <= 6 && gpal_FontList[font][0][0])
        return font;
    return 1;
}

int sizeColumnOf(int entry)
{
    return atoi(gpal_FontList[entry][2]);
}

void selectFont(HDC dc, int entry)
{
    HFONT f = sFonts[entry];
    if (f && GetCurrentObject(dc, OBJ_FONT) != f)
        SelectObject(dc, f);
}

} // namespace

void palw_CreateFonts()
{
    // Start-up has freed the buffers; only the measuring context may still
    // hold one of the old fonts.
    if (sMeasureDC)
        SelectObject(sMeasureDC, GetStockObject(SYSTEM_FONT));
    for (int e = 1; e <= 6; e++) {
        if (sFonts[e])
            DeleteObject(sFonts[e]);
        int cellHeight = atoi(gpal_FontList[e][1]);
        sFonts[e] = CreateFontA(cellHeight, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, gpal_FontList[e][0]);
    }
}

int pal_GetTextWidth(const char* text, int font)
{
    if (!text || !*text)
        return 0;
    // Buffer 0's context as the screens expect; without a window a private
    // one measures the same, instead of failing.
    HDC dc = palw_BufferDC(0);
    if (!dc) {
        if (!sMeasureDC)
            sMeasureDC = CreateCompatibleDC(nullptr);
        dc = sMeasureDC;
    }
    if (!dc)
        return 0;
    selectFont(dc, entryOf(font));
    SIZE size;
    if (!GetTextExtentPoint32A(dc, text, (int)strlen(text), &size))
        return 0;
    return (int)size.cx;
}

void pag_DrawTextOnBuff(int buffer, int x, int y, const char* text, int font, int colour)
{
    HDC dc = palw_BufferDC(buffer);
    if (!dc || !text)
        return;
    int entry = entryOf(font);
    int ty = y;
    if (entry == 4)
        ty = y - 4;
    else if (entry == 5)
        ty = y - 6;
    else if (entry == 6)
        ty = y - 8;
    if (x == -1)
        x = (gpal_ImageBuffSize[buffer][0] - pal_GetTextWidth(text, font)) / 2;
    if (y == -1)
        ty = (gpal_ImageBuffSize[buffer][1] - sizeColumnOf(entry)) / 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    selectFont(dc, entry);
    TextOutA(dc, x, ty - 1, text, (int)strlen(text));
    // The shared pixel code may touch this memory next.
    GdiFlush();
}
