// The presenting screen: the presenter drives the demo with clicks, pointer
// moves and keys. The key rules and the wait timer are shared with
// executive mode.
#include <cstdio>

#include "engine/demo_model.h"
#include "engine/glide.h"
#include "engine/match.h"
#include "engine/presenting.h"
#include "presenter/presenter.h"

namespace {

enum { KEY_CONTROL = 2, KEY_SHIFT = 1 };

// Asks for a redraw even when loadDemoFrame refuses the frame number; the old picture is then
// simply shown again.
int show(int frame) {
    loadDemoFrame(frame, nullptr);
    return PAL_REDRAW;
}

// Boxes, notes and status line are drawn into the frame's own pixels, so changing a flag takes
// effect only by reading the frame afresh.
int reload() { return show(gCurrShownFrame); }

// Kind 1 carries a frame number in value. Anything else leaves the screen as it is.
int showMatch(const MatchResult& m) { return m.kind == 1 ? show(m.value) : 1; }

int specialKey(PalEvent* event, int key) {
    switch (key) {
    case DEMO_KEY_TAB: {
        int frame = demoSmoothMouseMoveToDefaultLoc();
        // A negative result means the glide led to no new frame.
        return frame >= 0 ? show(frame) : 1;
    }
    case DEMO_KEY_HOME: {
        int home = gDemoPackageVals[11];
        // loadMetaData stores the home index unchecked, so it is checked here. Index 12 in a demo
        // of 10 frames becomes 0, and stays 0 for later presses.
        if (home < 0 || home >= gFrameCount) {
            gDemoPackageVals[11] = 0;
            home = 0;
        }
        return show(home);
    }
    case DEMO_KEY_ESC:
        if (gPlayerFlags[8] == 1 && event->y != KEY_SHIFT) return 1;
        pal_DestroyWinBuff(1);
        event->code = 35;
        // Does not return, so control cannot run on into the F1 case.
        presenterEndProgram();
    case DEMO_KEY_F1:
        if (gPlayerFlags[0] == 2) return 1;
        demoToggleBoxesAndNotes();
        return reload();
    case DEMO_KEY_F5:
        // The sign is the switch: 1 draws the boxes and -1 does not. A flag of 0 stays 0, so the
        // key has no effect on it.
        gPlayerFlags[0] = -gPlayerFlags[0];
        return reload();
    case DEMO_KEY_F4:
        gPlayerFlags[4] = -gPlayerFlags[4];
        return reload();
    default:
        return 1;
    }
}

}  // namespace

// A match of kind 1 names a frame and kind 2 a special key. PRESENT_KEY_UNMATCHED differs from the
// plain answer 1, so a caller can tell an unused key from one that was handled without a redraw.
int presenterPlayKey(PalEvent* event) {
    MatchResult m = {0, 0};
    demoCheckMatchingKeyboardInstruction(event, &m);
    if (m.kind == 1) return show(m.value);
    if (m.kind == 2) return specialKey(event, m.value);
    return PRESENT_KEY_UNMATCHED;
}

int presenterWaitTick() {
    const InstrRecord* wait = demoFirstListedWait();
    if (!wait) return 1;
    // The listed wait belongs to another frame, so it must not move the demo on.
    if (wait->frame != gCurrShownFrame) return PAL_REDRAW;
    // Loading the target arms timer 1 again if that frame waits too, so a row of timed frames
    // plays through by itself.
    return show(demoResolveTarget(wait, gCurrShownFrame));
}

int runDemoHandler(PalEvent* event, char* name) {
    MatchResult m = {0, 0};
    switch (event->code) {
    case PAL_EV_INIT:
        demoBeginPresentation();
        loadDemoFrame(0, nullptr);
        if (gPlayerFlags[10] == 1) {
            // Cleared before the timer is set, so the switch to executive mode through timer 2
            // happens once and not on each later init.
            gPlayerFlags[10] = 0;
            pal_SetTimer(2, 250, 0);
        }
        return PAL_REDRAW;
    case PAL_EV_MOUSEDOWN:
        printf(" CLICK ");
        demoCheckMatchingLeftClickInstruction(event, &m);
        return showMatch(m);
    case PAL_EV_RIGHTCLICK:
        printf(" RightCLICK ");
        demoCheckMatchingRightClickInstruction(event, &m);
        return showMatch(m);
    case PAL_EV_MOUSEMOVE:
        demoCheckMatchingMouseMoveInstruction(event, &m);
        return showMatch(m);
    case PAL_EV_KEY: {
        // The Control keys are taken before presenterPlayKey, so an instruction in the demo cannot
        // claim them.
        if (event->y == KEY_CONTROL && event->z == 'E') {
            pal_SetNewEventHandler(execPresentHandler);
            return 1;
        }
        if (event->y == KEY_CONTROL && event->z == 'L') {
            pal_SetNewEventHandler(selfLoopHandler);
            return 1;
        }
        if (event->y == KEY_CONTROL && event->z == 'T') {
            // loadMetaData sets this flag to -1, so the first press turns the status line on.
            gPlayerFlags[2] = -gPlayerFlags[2];
            return reload();
        }
        int answer = presenterPlayKey(event);
        return answer == PRESENT_KEY_UNMATCHED ? 1 : answer;
    }
    case PAL_EV_TIMER:
        if (event->x == 2) {
            pal_SetNewEventHandler(execPresentHandler);
            return 1;
        }
        return event->x == 1 ? presenterWaitTick() : 1;
    default:
        return 1;
    }
}
