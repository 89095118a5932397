// The home screen's events: paging through the demo list, opening a demo or
// its actions, starting a new recording, and the front-window readout that
// helps the author place the application about to be recorded.
#include "editor/home/home_screen.h"

#include <cstdio>
#include <cstring>

#include "editor/home/home_draw.h"
#include "editor/library/library.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/frame_image.h"

namespace {

// Init paints page 0 and starts timer 1; after that, clicks arrive as the names registered by
// drawHomeScreen. Choosing a demo stores its name in gCurrDemoName before the handler is switched,
// because the actions screen builds its captions and fields from it. Starting a recording switches
// no handler but returns PAL_LEAVE.
const char kBadWidthText[] =
    "The primary display is set to an unsupported width.  The width must be an even multiple of "
    "4 (1024, 1280, 1440, 1680, 1920 etc.). Please change the screen resolution and try again.";

int newDemo(PalEvent* event) {
    PalBounds display;
    pal_GetAvailableScreenPixels(0, &display);
    // A width of 1366 leaves 2 and is refused; 1440 passes.
    if (display.right % 4 != 0) {
        pal_Alert(0, "Change the Screen Resolution", kBadWidthText);
        return 1;
    }
    // Only a warning: the recording still starts afterwards.
    if (isMouseCaptureOn() == 1)
        pal_Alert(0, "Error: Mouse Buffer (Powerpoint)",
                  "Mouse buffering is enabled and will cause Vantorile to capture the mouse in the "
                  "recording.  This problem is caused by a bug in another application (usually "
                  "PowerPoint).  To fix the problem, please reboot your Mac before capturing your "
                  "demo.");
    // The caller's own event carries the code out along with PAL_LEAVE.
    event->code = 20;
    return PAL_LEAVE;
}

// The row's name as the demo's name: plain bytes only, never longer than the
// name buffer.
void takeDemoName(const char* text) {
    size_t n = 0;
    // Stops at the terminator or the first byte outside 16..127, keeping what came before; the
    // bound leaves room for the final zero. Without the unsigned cast, bytes above 127 could
    // compare as negative.
    while (n + 1 < sizeof gCurrDemoName && (unsigned char)text[n] >= 16 &&
           (unsigned char)text[n] <= 127)
        n++;
    memcpy(gCurrDemoName, text, n);
    gCurrDemoName[n] = 0;
}

void showFrontWindow() {
    // Clears the last readout, since the rest of the screen is not repainted between ticks.
    pag_FillRect(0, 0, 550, 150, 50, 0x282F3E);
    PalBounds front;
    pal_GetForegroundWinRect(&front);
    char line[64];
    snprintf(line, sizeof line, "L=%d  T=%d", front.left, front.top);
    pag_DrawTextOnBuff(0, 3, 555, line, 2, 0x999999);
    snprintf(line, sizeof line, "W,H: %d,%d", front.right - front.left, front.bottom - front.top);
    pag_DrawTextOnBuff(0, 3, 579, line, 2, 0x999999);
}

}  // namespace

int homeScreenHandler(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT:
        pal_DisableAllTimers();
        drawHomeScreen(0);
        pal_SetTimer(1, 200, 1);
        return PAL_REDRAW;
    case PAL_EV_MOUSEDOWN:
        if (name[0] == ':' && name[1] >= 'A' && name[1] <= 'Z') {
            drawHomeScreen(name[1] - 'A');
            return PAL_REDRAW;
        }
        // A bare marker is ignored, as it would make the demo name empty.
        if (name[0] == '!' && name[1]) {
            takeDemoName(name + 1);
            pal_SetNewEventHandler(listRightArrowHandler);
            return 1;
        }
        if (name[0] == '&' && name[1]) {
            takeDemoName(name + 1);
            printf("_%s_", gCurrDemoName);
            fflush(stdout);
            // The '!' path needs no such stop: the actions screen disables all timers in its init.
            pal_DisableTimer(1);
            pal_SetNewEventHandler(demoSplashScreenHandler);
            return 1;
        }
        if (strcmp(name, "New Demo...") == 0) return newDemo(event);
        return PAL_REDRAW;
    case PAL_EV_TIMER:
        // The readout changes only while another application's window is in front.
        if (event->x == 1 && pal_IsPwinForegroundWin() == 0) {
            showFrontWindow();
            return PAL_REDRAW;
        }
        return 1;
    default:
        return 1;
    }
}
