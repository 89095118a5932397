// The first crop change screen: the guessed crop is usually right, so the
// author confirms over the dimmed preview before the drag screen opens.
// Also the button look the three crop change screens share.
#include <cstring>

#include "editor/capture/abstract.h"
#include "editor/capture/crop_change.h"
#include "platform/pal.h"

void cropChangeButton(int x, int y, int w, const char* label) {
    pag_DrawButtonType1(0, x, y, w, 26, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11, label, 2,
                        0x282F3E, 1, 2);
}

int abstractChangeCropHandler0(PalEvent* event, char* name) {
    if (event->code == PAL_EV_INIT) {
        int W = gpal_ImageBuffSize[0][0], H = gpal_ImageBuffSize[0][1];
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        pag_FlattenColorsToGrey(0, 0, 0, W, H);
        pag_FillGradientRoundedRect(0, 130, 150, W - 260, H - 365, 0x3D455C, 0x282F3E);
        pag_DrawTextOnBuff(0, -1, 190, "Vantorile sets the crop automatically and there is usually no",
                           3, 0xFFFFFF);
        pag_DrawTextOnBuff(0, -1, 230, "need to change it.  Are you sure you want to change the crop?",
                           3, 0xFFFFFF);
        cropChangeButton(250, 350, 190, "Do Not Change the Crop");
        cropChangeButton(480, 350, 130, "Change the Crop");
        return PAL_REDRAW;
    }
    if (event->code != PAL_EV_MOUSEDOWN || name == nullptr) return 1;
    if (strcmp(name, "Do Not Change the Crop") == 0) {
        pal_SetNewEventHandler(abstractScreenHandler1);
        return 1;
    }
    if (strcmp(name, "Change the Crop") == 0) {
        pal_SetNewEventHandler(abstractChangeCropHandler1);
        return 1;
    }
    return 1;
}
