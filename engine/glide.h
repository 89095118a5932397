// The gliding cursor: moves the system cursor in easing steps to the centre
// of the shown frame's first pointer instruction, as a guide for the presenter.
#pragma once

#include <cstdint>

// The glide reads time and moves the cursor through these hooks so that tests
// can run it without real waiting; the defaults are a monotonic clock in
// microseconds and `pal_GetOrSetCursorPos`, `pal_GetPalWindowRect`.
typedef int64_t (*DemoGlideClock)();
typedef void (*DemoGlideCursor)(int op, int point[2]);
typedef void (*DemoGlideWindowRect)(int out[4]);

extern DemoGlideClock gDemoGlideClock;
extern DemoGlideCursor gDemoGlideCursor;
extern DemoGlideWindowRect gDemoGlideWindowRect;

void demoGlideUseSystemHooks();

int demoSmoothMouseMoveToDefaultLoc();
