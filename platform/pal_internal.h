// What the platform layer's shared files and a system binding call in each
// other: the reset functions that start-up runs, the decoded-event record
// that the binding hands to the shared dispatch, and the binding's hooks
// (prefix palsys_). No system header is included here.
#pragma once

#include <cstdint>

#include "platform/pal.h"

// ---------------------------------------------------------------- resets run by pal_InitPAL

void pal_ResetBuffers();      // buffers 0..8 absent (buffers)
void pal_ResetClickables();   // all clickable rectangles free (clickable rectangles)
void pal_ResetFontTable();    // entries 1..6 filled, the others nameless (fonts)
void pal_ResetTextEdit();     // slots free, no field current, selection {-1,-1}, not selecting
void pal_ResetTimers();       // timers 1..5 off, no pending ticks (timers)

// ---------------------------------------------------------------- keys

// The key event {203, character, modifier, code} of a key code in the
// virtual-key numbering (code 0: the event of a key without a code), from the
// Shift (or Caps Lock), Control and Command/Alt flags; each binding's
// pal_MapKeyToEventCode turns its own key into the code and ends here.
void pal_KeyEventFromCode(int code, int shift, int control, int command, PalEvent* event);

// ---------------------------------------------------------------- alerts

// One line of an alert's body: its bytes at body + start, len of them;
// start -1 stands for the "..." line that ends a body too long to show.
struct PalAlertLine {
    int start, len;
};

// Lays the body out in lines at most width pixels wide in font; fills at
// most maxLines lines and answers how many. When the body needs more, the
// last of them is the "..." line.
int pal_LayOutAlertBody(const char* body, int width, int font, PalAlertLine* lines,
                        int maxLines);

// ---------------------------------------------------------------- decoded events

// One system event after the binding decoded it, before the shared dispatch
// routes it (text fields, the secondary-click rule, the handler).
enum {
    PALSYS_NONE = 0,     // nothing for the handler (also: wait timed out)
    PALSYS_PRESS,        // x, y content pixels; control/command held at the press
    PALSYS_RELEASE,      // x, y
    PALSYS_MOVE,         // x, y
    PALSYS_KEY,          // key: the mapped key event (code 203 or 0)
    PALSYS_EXPOSE,       // the window needs buffer 0 again
    PALSYS_CLOSED,       // the user closed the window, or asked to (palsys_WindowOpen tells)
    PALSYS_TIMER,        // timer: 1..5
    PALSYS_USER,         // user: a posted event delivered as it stands
    PALSYS_FAILED,       // receiving events failed
};

struct PalSysEvent {
    int kind;
    int x, y;
    int control, command;   // PALSYS_PRESS only
    int timer;              // PALSYS_TIMER only
    PalEvent key;           // PALSYS_KEY: already through pal_MapKeyToEventCode
    PalEvent user;          // PALSYS_USER
};

// The one dispatch shared by the real loop and the test hooks. Fills rec and
// name as the handler sees them; answers the handler's result, or
// PAL_NOT_DELIVERED when the handler was not called.
enum { PAL_NOT_DELIVERED = -32768 };
int pal_DispatchSysEvent(const PalSysEvent* se, PalEvent* rec, char* name);

// Opens a screen in the window just made: gpal_WinSize, buffer 0, the
// handler current with nothing marked, its init event, show (may be null),
// and the copy when init answered 11.
void pal_StartScreen(int width, int height, int mode, ScreenHandler handler, void (*show)());

// Ends the window after a handler answered 99 (trace, close, buffer 0 freed);
// returns code when it is 0 or more, ends the program otherwise.
int pal_LeaveWindow(int code);

// The user closed the window and the handler answered: ends the program.
[[noreturn]] void pal_WindowClosedByUser(int answer);
// The handler's answer to a close keeps the window: it answered
// PAL_STAY_OPEN and the window still exists (windowOpen).
bool pal_CloseDeclined(int answer, bool windowOpen);

// Turns a posted PalEvent into a decoded event (101/102/115 become press,
// release and move at x, y; 32 a tick of timer x; anything else is delivered
// as it stands).
void pal_PostedToSysEvent(const PalEvent* posted, PalSysEvent* out);

// gpal_ExePath, gpal_ProgPath, gpal_AppPath and gpal_PlatformFlag (20, or 25
// inside a ".app/Contents/MacOS/" folder) from the program's full path.
void pal_SetProgramPaths(const char* exePath);

// Where the content's top left corner goes for pal_RunWindow, given the
// usable desktop area: the Mac places a given y at the title bar's top, the
// content 22 pixels lower; -1 centres on that axis.
void pal_PlaceWindow(int mode, int x, int y, int width, int height, const PalBounds* area,
                     int* left, int* top);

// ---------------------------------------------------------------- timer bookkeeping

int64_t pal_TimerNowMs();                    // the timers' clock (monotonic, or the test clock)
int pal_TimerMsToNextDeadline();             // -1 when no timer is armed; 0 when one is due
int pal_TimerCollectDue();                   // marks due timers pending (one tick each); count
int pal_TimerTakePendingTick();              // a timer number with a pending tick (cleared), or 0
int pal_TimerHasPendingTick();               // 1 when a tick is owed to the loop

// ---------------------------------------------------------------- window state

extern int gpal_WinMode;                     // mode of the open window
extern int gpal_TestMode;                    // 1 while a test drives a windowless screen
extern int gpal_TestModifierHeld;            // test stand-in for Control/Command at a press
extern std::atomic<int> gpal_TestThreadStartFailures;  // pal_BeginThread calls still to refuse
extern std::atomic<long> gpal_TestSyncs;  // pal_SyncStream and pal_SyncPath calls that synced
bool pal_TestThreadStartRefused();           // takes one of them: true when this start must fail

// Called by the binding's new thread before it runs its function: waits while
// a test holds the workers (pal_TestHoldWorkers).
void pal_WorkerStartGate();

// ---------------------------------------------------------------- binding hooks

// Full path of the running program into out (size bytes); 0, or -1 when it
// cannot be read or does not fit.
int palsys_GetExePath(char* out, int size);

// Opens the window with its content at (left, top) in screen pixels; returns
// a non-zero id, or 0 on failure. Not shown yet.
intptr_t palsys_OpenWindow(int mode, int left, int top, int width, int height,
                           const char* title);
void palsys_ShowWindow();                    // map, raise and focus
void palsys_CloseWindow();                   // destroy if it still exists
bool palsys_WindowOpen();                    // the window exists (a close was only asked for)
// Waits at most timeoutMs (-1: no limit) for one event and decodes it.
void palsys_WaitNextEvent(PalSysEvent* out, int timeoutMs);
// How many events wait for the loop right now (read from the connection
// without blocking, posted ones included); decoding may merge some of them.
int palsys_QueuedEventCount();
// Thread-safe: queues an event for the window's loop and wakes it.
void palsys_PostEvent(const PalEvent& ev);
// Shows the alert window on the calling thread; returns when answered (0).
int palsys_ShowAlertWindow(const char* header, const char* body);
