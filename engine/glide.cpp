// The gliding cursor. It busy-waits on the window's thread by design: the
// cursor is re-posted for the whole of each step so the system sees a steady
// real pointer movement.
#include "engine/glide.h"

#include <time.h>

#include "engine/demo_model.h"
#include "engine/match.h"
#include "platform/pal.h"

namespace {

// A monotonic clock: a time-of-day change during a glide must not stretch a
// 40 ms step.
int64_t monotonicMicros() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

void systemWindowRect(int out[4]) {
    PalRect r;
    pal_GetPalWindowRect(&r);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.w;
    out[3] = r.h;
}

const int kStepWaitMs = 40;
const int kNearStepWaitMs = 15;
const int kNearDistance = 4;

// One axis of one step: the last few pixels go one at a time.
int64_t stepAxis(int64_t current, int64_t target, bool* near) {
    int64_t d = target - current;
    if (d == 0) return current;
    if (d >= -kNearDistance && d <= kNearDistance) {
        *near = true;
        return current + (d > 0 ? 1 : -1);
    }
    return current + d / 5;
}

int clampInt(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int)v;
}

const InstrRecord* firstListed() {
    if (gCurrInstrList[0] < 0 || gCurrInstrList[0] >= gInstrCount) return nullptr;
    return &gInstrData[gCurrInstrList[0]];
}

}  // namespace

DemoGlideClock gDemoGlideClock = monotonicMicros;
DemoGlideCursor gDemoGlideCursor = pal_GetOrSetCursorPos;
DemoGlideWindowRect gDemoGlideWindowRect = systemWindowRect;

void demoGlideUseSystemHooks() {
    gDemoGlideClock = monotonicMicros;
    gDemoGlideCursor = pal_GetOrSetCursorPos;
    gDemoGlideWindowRect = systemWindowRect;
}

int demoSmoothMouseMoveToDefaultLoc() {
    const InstrRecord* first = firstListed();
    if (!first) return -1;
    if (first->type != 'L' && first->type != 'M' && first->type != 'R' && first->type != 'U')
        return -1;

    // Coordinates times the scale can pass 32 bits on large screens.
    int64_t cx = ((int64_t)first->left + first->right) / 2;
    int64_t cy = ((int64_t)first->top + first->bottom) / 2;
    int win[4];
    gDemoGlideWindowRect(win);
    int64_t tx = (int64_t)win[0] + gEdSizes[0] + (cx - gCropSize[0]) * gDemoScale / 1000 + 1;
    int64_t ty = (int64_t)win[1] + gEdSizes[1] + (cy - gCropSize[1]) * gDemoScale / 1000;
    if (gEdSizes[0] > 0) ty += 22;

    int point[2];
    gDemoGlideCursor(0, point);
    int64_t x = point[0], y = point[1];
    int waitMs = kStepWaitMs;
    while (x != tx || y != ty) {
        bool near = false;
        x = stepAxis(x, tx, &near);
        y = stepAxis(y, ty, &near);
        if (near) waitMs = kNearStepWaitMs;
        int64_t start = gDemoGlideClock();
        do {
            point[0] = clampInt(x);
            point[1] = clampInt(y);
            gDemoGlideCursor('S', point);
        } while (gDemoGlideClock() - start < (int64_t)waitMs * 1000);
    }

    for (int i = 0; i < DEMO_INSTR_LIST && gCurrInstrList[i] != -1; i++) {
        int index = gCurrInstrList[i];
        if (index < 0 || index >= gInstrCount) continue;
        const InstrRecord* instr = &gInstrData[index];
        if (instr->type == 'M' && demoInstrHoldsPoint(instr, cx, cy))
            return demoResolveTarget(instr, instr->frame);
    }
    return -1;
}
