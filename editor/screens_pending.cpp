// Screens the editor's loop opens but that are not built yet: each shows
// what it is and offers a way back, so the loop can be walked end to end.
// Each one goes away when its real screen arrives.
#include <cstring>

#include "editor/screens.h"
#include "engine/demo_model.h"

static const int kNavy = 0x282F3E;

// A plain screen: one line of text and one button that leaves with nextCode.
static int pendingScreen(PalEvent* event, const char* name, const char* text,
                         const char* button, int nextCode) {
    if (event->code == 1) {
        int w = event->x, h = event->y;
        pal_UnmarkAllClickableRects();
        pag_FillGradientRect(0, 0, 0, w, h, 0x3D455C, kNavy);
        pag_DrawTextOnBuff(0, -1, h / 2 - 40, text, 2, 0xFFFFFF);
        pag_DrawButtonType1(0, (w - 90) / 2, h - 40, 90, 24, 0x515655, kNavy, 0xFFFFFF, 0xDADF11,
                            button, 2, kNavy, 1, 1);
        return 11;
    }
    if (event->code == 101 && strcmp(name, button) == 0) {
        event->code = nextCode;
        return 99;
    }
    return 0;
}

int abstractChangeCropHandler0(PalEvent* event, char* name) {
    return pendingScreen(event, name, "Changing the crop is not available yet.", "Back", 30);
}
