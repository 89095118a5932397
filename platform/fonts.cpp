// The font table: six sizes of the interface font in entries 1..6; an entry
// without a name stands for entry 1 wherever text is drawn or measured.
#include <cstdio>
#include <cstring>

#include "platform/pal.h"
#include "platform/pal_internal.h"

char gpal_FontList[PAL_FONTS][3][PAL_FONTFIELD];

void pal_ResetFontTable()
{
    static const int lineHeights[6] = {18, 22, 26, 30, 34, 38};
    static const int sizeColumns[6] = {11, 15, 19, 23, 27, 31};
    memset(gpal_FontList, 0, sizeof gpal_FontList);
    for (int i = 0; i < 6; i++) {
        snprintf(gpal_FontList[i + 1][0], PAL_FONTFIELD, "%s", "Trebuchet MS");
        snprintf(gpal_FontList[i + 1][1], PAL_FONTFIELD, "%d", lineHeights[i]);
        snprintf(gpal_FontList[i + 1][2], PAL_FONTFIELD, "%d", sizeColumns[i]);
    }
}
