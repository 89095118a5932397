// The capture prompt: the small window that asks the author to prepare the
// desktop, offers capture tips and hands the same window over to the
// capture screen.
#include <cstdlib>
#include <cstring>

#include "editor/capture/capture.h"
#include "editor/home/home_draw.h"

namespace {

const int kWhite = 0xFFFFFF;

const char kBadWidthText[] =
    "The primary display is set to an unsupported width.  The width must be an even multiple of "
    "4 (1024, 1280, 1440, 1680, 1920 etc.). Please change the screen resolution and try again.";

const char kTipsText[] =
    "Click 'Start Capture' and walk through your demo.  Vantorile will capture the steps in your "
    "demo and then use proprietary Abstraction Technology to automatically build a fully "
    "interactive demo.  For best Abstraction results...\n"
    "\n"
    "1.  A smaller screen resolution (fewer pixels) is usually better\n"
    "2.  Make sure the main window is not maximized and is fully on-screen\n"
    "3.  When possible, hide timestamps before capturing\n"
    "4.  During capture, avoid dragging objects and using drag/drop\n"
    "5.  Do not hurry through clicks and typing - take your time\n"
    "6.  Try to click near the middle of buttons and links\n";

// The labels given to the buttons here are the same strings captureScreenHandler compares with the
// clicked name, so a label changed in one place must change in the other.
void drawPrompt() {
    pal_UnmarkAllClickableRects();
    drawEditorBackground(0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1]);
    pag_DrawTextOnBuff(0, -1, 10, "Prepare your desktop for Capture", 3, kWhite);
    pag_DrawTextOnBuff(0, -1, 50, "Minimize all windows except the one to capture", 2, kWhite);
    // The buttons span 50 to 110, 140 to 260 and 290 to 350 across, which leaves gaps of 30
    // between them.
    drawEditorButton(50, 90, 60, 24, "Help", 1);
    drawEditorButton(140, 90, 120, 24, "Start Capture", 1);
    drawEditorButton(290, 90, 60, 24, "Cancel", 1);
}

}  // namespace

int captureScreenHandler(PalEvent* event, char* name) {
    if (event->code == PAL_EV_INIT) {
        drawPrompt();
        int display[2];
        gCaptureSys.displaySize(display);
        // Only the width is tested: 1440 leaves no remainder and passes, while 1366 leaves 2 and
        // falls through to the alert and the exit.
        if (display[0] % 4 == 0) return PAL_REDRAW;
        // The screen grab cannot take such a display.
        pal_Alert(1, "Fatal Error", kBadWidthText);
        exit(0);
    }
    if (event->code != PAL_EV_MOUSEDOWN) return 1;
    if (strcmp(name, "Help") == 0) {
        pal_Alert(0, "Tips for Capturing...", kTipsText);
        return PAL_REDRAW;
    }
    if (strcmp(name, "Start Capture") == 0) {
        // Timers are cleared before the handler changes because duringCaptureHandler acts on the
        // timer number alone: 1 starts a fresh recording, 2 adds to the existing one and 3 leaves
        // for the abstraction. A leftover tick could trigger the wrong one.
        pal_DisableAllTimers();
        pal_UnmarkAllClickableRects();
        pal_SetNewEventHandler(duringCaptureHandler);
        // The capture screen begins recording on this tick.
        pal_SetTimer(1, 200, 0);
        return 1;
    }
    if (strcmp(name, "Cancel") == 0) {
        // With PAL_LEAVE, the event code carries the number of the next screen, just as "Start
        // Over" sets 20 to come back to this prompt.
        event->code = 10;
        return PAL_LEAVE;
    }
    return 1;
}
