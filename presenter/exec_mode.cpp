// Executive mode: the cursor glides to the next step by itself every half
// second, and any key that matches nothing moves the demo on.
#include "engine/demo_model.h"
#include "engine/glide.h"
#include "engine/match.h"
#include "presenter/presenter.h"

namespace {

enum { CURSOR_MOVE = 83, KEY_CONTROL = 2 };

// Answers a repaint even when nothing is shown: the key was taken.
int advanceAlongFirstInstruction() {
    int index = gCurrInstrList[0];
    if (index < 0 || index >= gInstrCount || index >= DEMO_MAX_INSTRS) return PAL_REDRAW;
    int target = demoResolveTarget(&gInstrData[index], gCurrShownFrame);
    if (target >= 0 && target < gFrameCount) loadDemoFrame(target, nullptr);
    return PAL_REDRAW;
}

}  // namespace

int execPresentHandler(PalEvent* event, char* name) {
    MatchResult m = {0, 0};
    switch (event->code) {
    case PAL_EV_INIT: {
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        pal_SetTimer(1, 100, 1);
        pal_SetTimer(3, 500, 1);
        int corner[2] = {0, 50};
        gDemoGlideCursor(CURSOR_MOVE, corner);
        return PAL_REDRAW;
    }
    case PAL_EV_MOUSEDOWN:
        demoCheckMatchingLeftClickInstruction(event, &m);
        break;
    case PAL_EV_MOUSEMOVE:
        demoCheckMatchingMouseMoveInstruction(event, &m);
        break;
    case PAL_EV_KEY: {
        if (event->y == KEY_CONTROL && event->z == 'E') {
            pal_SetNewEventHandler(runDemoHandler);
            return 1;
        }
        int answer = presenterPlayKey(event);
        return answer == PRESENT_KEY_UNMATCHED ? advanceAlongFirstInstruction() : answer;
    }
    case PAL_EV_TIMER:
        if (event->x == 1) return presenterWaitTick();
        if (event->x == 3) demoSmoothMouseMoveToDefaultLoc();
        return 1;
    default:
        return 1;
    }
    if (m.kind != 1) return 1;
    loadDemoFrame(m.value, nullptr);
    return PAL_REDRAW;
}
