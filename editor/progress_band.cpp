// The worker screens' progress line (see progress_band.h).
#include "editor/progress_band.h"

#include "platform/pal.h"

void drawProgressBand(const char* text)
{
    pag_FillRect(0, 0, 520, gpal_WinSize[0], 38, 0x444444);
    pag_DrawTextOnBuff(0, -1, 525, text, 3, 0xFFFFFF);
}
