// The self-running loop: the demo plays itself, step after step, and starts
// over before its last frame, until someone moves the mouse.
#include <cstdlib>

#include "engine/demo_model.h"
#include "engine/glide.h"
#include "engine/match.h"
#include "engine/presenting.h"
#include "presenter/presenter.h"

namespace {

// The tick values count runs of the 100 ms timer 3 since the frame was shown. The count starts at
// 0, so 19 is reached on the 20th tick, after about 2 seconds, and 27 after about 2.8.
enum { CURSOR_READ = 0, MOVE_TOLERANCE = 4, CLICK_GLIDE_TICK = 19, CLICK_SHOW_TICK = 27 };

void rememberCursor() {
    int p[2] = {0, 0};
    gDemoGlideCursor(CURSOR_READ, p);
    gEdSizes[3] = p[0];
    gEdSizes[4] = p[1];
}

bool cursorMoved() {
    // Starts from the remembered position, so a read that fills in nothing counts as no movement.
    int p[2] = {gEdSizes[3], gEdSizes[4]};
    gDemoGlideCursor(CURSOR_READ, p);
    // Either axis alone is enough: a shift of 4 is tolerated, 5 stops the loop.
    return std::abs((long)p[0] - gEdSizes[3]) > MOVE_TOLERANCE ||
           std::abs((long)p[1] - gEdSizes[4]) > MOVE_TOLERANCE;
}

int showAndRestartCount(int frame) {
    loadDemoFrame(frame, nullptr);
    gEdSizes[5] = 0;
    return PAL_REDRAW;
}

int stop() {
    pal_Alert(0, "Mouse Moved", "Self-Run has been stopped");
    pal_DisableAllTimers();
    pal_SetNewEventHandler(runDemoHandler);
    return 1;
}

int glide() {
    int frame = demoSmoothMouseMoveToDefaultLoc();
    // With no frame to show, the count runs on, and a click step still reaches its target at
    // CLICK_SHOW_TICK.
    if (frame >= 0) showAndRestartCount(frame);
    // The glide's own movement is not a person's.
    rememberCursor();
    return PAL_REDRAW;
}

int stepTick() {
    if (cursorMoved()) return stop();
    int index = gCurrInstrList[0];
    if (index < 0 || index >= gInstrCount || index >= DEMO_MAX_INSTRS) return 1;
    const InstrRecord* first = &gInstrData[index];
    int target = demoResolveTarget(first, gCurrShownFrame);
    int type = first->type;
    // The step into the last frame starts the demo over instead, so the last
    // frame is never shown.
    if (target >= gFrameCount - 1) {
        // With 10 frames, a target of 9 becomes 0. The type is forced to 'L' so that the restart
        // goes by the click timing, whatever the frame waits for.
        target = 0;
        type = 'L';
    }
    int count = gEdSizes[5];
    switch (type) {
    case 'K':
        // A key step has no pointer to move, so it goes on at the first tick.
        return showAndRestartCount(target);
    case 'L':
    case 'R':
        gEdSizes[5] = count + 1;
        // Comes 8 ticks after the glide, which leaves the pointer resting on its spot for about
        // 0.8 seconds.
        if (count == CLICK_SHOW_TICK) return showAndRestartCount(target);
        if (count == CLICK_GLIDE_TICK) return glide();
        return 1;
    case 'M':
        gEdSizes[5] = count + 1;
        // From tick 19 on, every tick glides again until a frame is shown and the count restarts.
        return count < CLICK_GLIDE_TICK ? 1 : glide();
    default:
        // Timed frames land here; timer 1 moves them on through waitTick.
        return 1;
    }
}

int waitTick() {
    const InstrRecord* wait = demoFirstListedWait();
    if (wait && wait->frame == gCurrShownFrame)
        showAndRestartCount(demoResolveTarget(wait, gCurrShownFrame));
    return cursorMoved() ? stop() : PAL_REDRAW;
}

}  // namespace

int selfLoopHandler(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT:
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        pal_Alert(1, "Self Loop",
                  "The demo will now self-run and loop.  To stop the self-run, move the mouse.");
        pal_SetTimer(3, 100, 1);
        // The starting position is taken after the alert, so earlier pointer movement does not
        // stop the loop.
        rememberCursor();
        gEdSizes[5] = 0;
        return PAL_REDRAW;
    case PAL_EV_TIMER:
        if (event->x == 3) return stepTick();
        if (event->x == 1) return waitTick();
        return 1;
    default:
        return 1;
    }
}
