// Hooks that let tests drive screens without a window or a person: a
// windowless screen fed with events through the real dispatch, a settable
// clock for the timers, and the timers' due ticks on demand.
#pragma once

#include <cstdint>

#include "platform/pal.h"

// The handler was not called for the event (value returned by pal_TestSendEvent).
enum { PAL_TEST_NOT_DELIVERED = -32768 };

// A windowless screen: buffer 0 of that size, gpal_WinID a non-zero stand-in,
// the handler current and sent its init event; copies to the window do
// nothing. Alerts are shown (or logged) on the calling thread.
void pal_TestAttachHandler(int width, int height, ScreenHandler handler);

// Runs the event through the loop's own dispatch (codes 101, 102, 115: press,
// release and move at x, y with the hit test and text-field routing; 32: a
// tick of timer x; 203 and 0: a key event as pal_MapKeyToEventCode made it;
// -1: the window closed, which ends the program unless the handler answers
// PAL_STAY_OPEN; anything else as it stands) and returns the
// handler's answer, or PAL_TEST_NOT_DELIVERED. An answer of 99 leaves the
// screen as the loop does (trace, buffer 0 freed, gpal_WinID 0; a negative
// code ends the program).
int pal_TestSendEvent(PalEvent ev);

// The event record as the handler last left it.
PalEvent pal_TestLastEvent();

// Control or Command held at the next presses (the secondary-click rule).
void pal_TestSetModifierHeld(int held);

// Ends the windowless screen (buffer 0 freed, gpal_WinID 0).
void pal_TestDetach();

// The timers' clock in milliseconds (null: the monotonic clock again).
void pal_TimerSetClock(int64_t (*nowMs)());

// Delivers the ticks due by the timers' clock through the dispatch; returns
// how many ticks were dispatched.
int pal_TestFireDueTimers();

// The next count pal_BeginThread calls start nothing and answer -1, as when
// the system has no thread left to give.
void pal_TestFailThreadStarts(int count);

// The syncs done so far (pal_SyncStream, pal_SyncPath and what calls them),
// for the tests that check a commit goes to the disk.
long pal_TestSyncCount();

// Holds worker threads at their start: with hold 1, every pal_BeginThread
// from then on starts a thread that waits before it runs its function; hold
// 0 lets the waiting ones and all later ones run. A test can so look at a
// screen while its worker surely has not begun, whatever the machine's load.
void pal_TestHoldWorkers(int hold);

// How many begun workers are waiting to run.
int pal_TestHeldWorkers();

// The descriptors the platform layer keeps open for the life of the program
// (the event loop's and the clipboard's wake pipes); up to max of them into
// out, their number returned.
int pal_TestKeptDescriptors(int* out, int max);

// With skip 1 the syncs of durable storage (pal_SyncStream, pal_SyncPath and
// those inside pal_CreateFileWhole) answer 1 at once without syncing: for
// benchmarks that measure what the syncs cost, never for the programs.
void pal_TestSkipSyncs(int skip);
