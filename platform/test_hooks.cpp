// Test hooks: a windowless screen driven through the same dispatch as the
// real event loop.
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "platform/pal_test.h"

// Lets a test stand in for the event loop: a PalEvent is decoded into a PalSysEvent, goes through
// pal_DispatchSysEvent, and the handler's answer is acted on in dispatch. All dispatches share
// sRecord, which stays readable between them through pal_TestLastEvent. A test attaches a handler
// first and detaches at the end. Apart from this, a gate with its own lock holds worker threads at
// their start.
static PalEvent sRecord = {1, 0, 0, 0};

std::atomic<int> gpal_TestThreadStartFailures{0};
long pal_TestSyncCount() { return gpal_TestSyncs.load(); }

void pal_TestFailThreadStarts(int count) { gpal_TestThreadStartFailures = count > 0 ? count : 0; }

bool pal_TestThreadStartRefused() {
    int left = gpal_TestThreadStartFailures.load();
    // A failed exchange reloads left, so racing threads try again until one start is taken or none
    // remain: with a count of 2, exactly two calls answer true.
    while (left > 0)
        if (gpal_TestThreadStartFailures.compare_exchange_weak(left, left - 1)) return true;
    return false;
}

void pal_TestAttachHandler(int width, int height, ScreenHandler handler) {
    gpal_TestMode = 1;
    gpal_TestModifierHeld = 0;
    gpal_WinID = 0x7e57;
    sRecord = {1, width, height, 0};
    pal_StartScreen(width, height, 1, handler, nullptr);
}

void pal_TestSetModifierHeld(int held) { gpal_TestModifierHeld = held; }

PalEvent pal_TestLastEvent() { return sRecord; }

static int dispatch(const PalSysEvent* se) {
    char name[PAL_NAME_MAX];
    int answer = pal_DispatchSysEvent(se, &sRecord, name);
    // There is no real window that could be gone, hence the fixed true: the handler's answer alone
    // decides whether the program goes on.
    if (se->kind == PALSYS_CLOSED && !pal_CloseDeclined(answer, true)) pal_WindowClosedByUser(answer);
    if (answer == PAL_NOT_DELIVERED) return PAL_TEST_NOT_DELIVERED;
    if (answer == 99) {
        pal_LeaveWindow(sRecord.code);
    } else if (answer == 11) {
        pal_UpdateWindowFromBuffer(nullptr);
    }
    return answer;
}

int pal_TestSendEvent(PalEvent ev) {
    PalSysEvent se;
    memset(&se, 0, sizeof se);
    if (ev.code == 203 || ev.code == 0) {
        se.kind = PALSYS_KEY;
        se.key = ev;
    } else if (ev.code == -1) {
        se.kind = PALSYS_CLOSED;
    } else {
        pal_PostedToSysEvent(&ev, &se);
        if (se.kind == PALSYS_PRESS) se.control = gpal_TestModifierHeld;
    }
    return dispatch(&se);
}

int pal_TestFireDueTimers() {
    pal_TimerCollectDue();
    int count = 0;
    // Due timers are collected once, before the loop; each take clears one tick, and the tick
    // counts even when no handler was called.
    for (int n; (n = pal_TimerTakePendingTick()) != 0; count++) {
        PalSysEvent se;
        memset(&se, 0, sizeof se);
        se.kind = PALSYS_TIMER;
        se.timer = n;
        dispatch(&se);
    }
    return count;
}

void pal_TestDetach() {
    // An answer of 99 has already freed buffer 0 and zeroed gpal_WinID, so this test keeps the
    // buffer from being destroyed twice.
    if (gpal_WinID != 0) pal_DestroyWinBuff(0);
    gpal_WinID = 0;
    gpal_CurrentEventHandler = nullptr;
    gpal_TestMode = 0;
    gpal_TestModifierHeld = 0;
}

namespace {
std::mutex sGateLock;
std::condition_variable sGateOpened;
bool sGateHeld = false;
int sGateWaiting = 0;
}  // namespace

void pal_TestHoldWorkers(int hold) {
    {
        std::lock_guard<std::mutex> lock(sGateLock);
        sGateHeld = hold != 0;
    }
    if (!hold) sGateOpened.notify_all();
}

int pal_TestHeldWorkers() {
    std::lock_guard<std::mutex> lock(sGateLock);
    return sGateWaiting;
}

void pal_WorkerStartGate() {
    std::unique_lock<std::mutex> lock(sGateLock);
    if (!sGateHeld) return;
    sGateWaiting++;
    // Waiting releases sGateLock, so a test can still count the waiting workers or open the gate.
    // A worker that wakes after the gate was closed again goes back to waiting.
    sGateOpened.wait(lock, [] { return !sGateHeld; });
    sGateWaiting--;
}
