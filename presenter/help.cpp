// The help overlay in the splash window: the presenting keys, over the
// greyed splash; any click or Escape goes back.
#include "engine/demo_model.h"
#include "presenter/presenter.h"

namespace {

const int kText = 0xDFDFDF;
const int kHighlight = 0xDADF11;

}  // namespace

int helpScreenHandler(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT: {
        // Clickable areas and timers set up by the earlier screen would otherwise stay live under
        // the overlay.
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        // The init event carries the window's width and height in x and y.
        const int w = event->x, h = event->y;
        // Greys what is already in the window buffer, so it must run before the panel and the text
        // are drawn.
        pag_FlattenColorsToGrey(0, 0, 0, w, h);
        // The panel follows the window size: 900 by 600 gives 700 by 440.
        pag_FillGradientRoundedRect(0, 100, 80, w - 200, h - 160, 0x3D455C, 0x282F3E);
        pag_DrawTextOnBuff(0, -1, 100, "Settings for Vantorile are controlled by special keystrokes.",
                           4, kText);
        pag_DrawTextOnBuff(0, -1, 140, "While presenting the demo, use these keys to navigate...", 4,
                           kText);
        const int x = w / 2 - 180;
        pag_DrawTextOnBuff(0, x, 210, "TAB - Moves the mouse to the next step", 3, kHighlight);
        // With the flag at 2, specialKey ignores F1, so the line is left out. The rows have fixed
        // heights, so its place stays empty.
        if (gPlayerFlags[0] != 2)
            pag_DrawTextOnBuff(0, x, 240, "F1 - Toggles red boxes and yellow notes", 3, kHighlight);
        pag_DrawTextOnBuff(0, x, 270, "Left Arrow - Step backward through demo", 3, kText);
        pag_DrawTextOnBuff(0, x, 300, "Right Arrow - Step forward through demo", 3, kText);
        pag_DrawTextOnBuff(0, x, 330, "Shift + LeftArrow - Return to start", 3, kText);
        pag_DrawTextOnBuff(0, x, 360, "CTRL + L - Self-run and Loop the demo", 3, kText);
        // The same test decides in specialKey whether Escape needs Shift; change the two together.
        pag_DrawTextOnBuff(0, x, 390,
                           gPlayerFlags[8] == 1 ? "SHIFT + ESC - Quit the demo" : "ESC - Quit the demo",
                           3, kHighlight);
        // The button needs no hit test, because a mouse press anywhere leaves this screen.
        pag_DrawButtonType1(0, 430, 490, 40, 24, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11, "OK", 2,
                            0x282F3E, 1, 1);
        return PAL_REDRAW;
    }
    case PAL_EV_MOUSEDOWN:
        pal_SetNewEventHandler(splashScreenHandler);
        return 1;
    case PAL_EV_KEY:
        if (event->z == 27) pal_SetNewEventHandler(splashScreenHandler);
        return 1;
    default:
        return 1;
    }
}
