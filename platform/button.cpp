// The standard button: a gradient border, a gradient face and a centred
// label in buffer 0, registered as a clickable rectangle under its label.
#include "platform/pal.h"

void pag_DrawButtonType1(int ignored, int x, int y, int w, int h, int borderTop,
                         int borderBottom, int fillTop, int fillBottom, const char* label,
                         int font, int textColour, int clickable, int textDy)
{
    if (!label) label = "";
    pag_FillGradientRoundedRect(0, x - 1, y - 1, w + 2, h + 2, borderTop, borderBottom);
    pag_FillGradientRoundedRect(0, x, y, w, h, fillTop, fillBottom);
    pag_DrawTextOnBuff(0, x + (w - pal_GetTextWidth(label, font)) / 2 + 1, y + textDy, label,
                       font, textColour);
    if (clickable == 1) pal_MarkClickableRect(label, x, y, w, h);
}
