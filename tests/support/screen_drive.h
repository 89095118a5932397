// Test support: driving a windowless screen (pal_TestAttachHandler) as an
// author would: presses, timer ticks, typing into a text field, and waiting
// for a worker thread.
//
//   pal_TestAttachHandler(900, 600, someHandler);
//   screenPress(440, 460);                       // press and release
//   screenType(720, 70, "My Demo");              // replaces the field's text
//   screenWaitFor([] { return done; }, kScreenDeadlineMs);
#pragma once

#include <functional>
#include <string>

#include "platform/pal.h"
#include "platform/pal_test.h"

// While one lives, every worker thread begun waits at its start; release()
// or the end of its scope lets them run. A screen's state "while its worker
// runs" can so be looked at on any machine, however loaded.
//
//   WorkersHeld held;
//   screenPress(700, 248);           // starts the worker, which waits
//   EXPECT_EQ(screenHit(700, 248), "");
//   held.release();
class WorkersHeld {
public:
    WorkersHeld() { pal_TestHoldWorkers(1); }
    ~WorkersHeld() { pal_TestHoldWorkers(0); }
    WorkersHeld(const WorkersHeld&) = delete;
    WorkersHeld& operator=(const WorkersHeld&) = delete;
    void release() { pal_TestHoldWorkers(0); }
};

void screenPress(int x, int y);
// One tick of timer 1 through the dispatch; the handler's answer.
int screenTick();
// The clickable rectangle at (x, y), "" when none.
std::string screenHit(int x, int y);
// Clicks the field at (x, y) (a point right of its text, so that the cursor
// lands at the end), deletes up to 120 characters, types text (letters,
// digits, blanks, '.', '-', '\'') and clicks outside at (2, 2).
void screenType(int x, int y, const std::string& text);
// A deadline for waiting on a worker thread: generous, for a sanitizer
// build on a few cores beside other work. Only a hang reaches it.
const int kScreenDeadlineMs = 60000;

// Polls cond every 5 ms for at most ms milliseconds.
bool screenWaitFor(const std::function<bool()>& cond, int ms);
// Ticks timer 1 until h is the current handler (or the time is up).
bool screenTickUntil(ScreenHandler h, int ms);
