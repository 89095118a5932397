// The five timers' bookkeeping, shared by every binding: status table, the
// next deadline the loop waits for, and the ticks that are due. A timer owes
// at most one tick at a time (a loop held up for long sees one tick, not a
// burst), and disabling or re-arming it drops a tick it still owed.
#include <chrono>

#include "platform/pal.h"
#include "platform/pal_internal.h"

int gpal_TimerStat[PAL_TIMERS][2];

static int64_t sDeadline[PAL_TIMERS];   // next tick, ms on the timers' clock; -1 = none
static int sPending[PAL_TIMERS];        // 1 when a tick is owed to the loop

static int64_t monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

static int64_t (*sClock)() = monotonicMs;

void pal_TimerSetClock(int64_t (*nowMs)()) { sClock = nowMs ? nowMs : monotonicMs; }

int64_t pal_TimerNowMs() { return sClock(); }

void pal_ResetTimers() {
    for (int n = 0; n < PAL_TIMERS; n++) {
        gpal_TimerStat[n][0] = 0;
        gpal_TimerStat[n][1] = 0;
        sDeadline[n] = -1;
        sPending[n] = 0;
    }
}

int pal_SetTimer(int n, int milliseconds, int repeat) {
    if (n < 1 || n > 5) {
        pal_Alert(1, "Bad Timer Number", "Timer number must be 1 to 5");
        return -1;
    }
    if (gpal_WinID == 0) {
        pal_Alert(1, "No Window", "Cannot Set Timer with no Window Avaliable");
        return -1;
    }
    if (milliseconds < 0) milliseconds = 0;
    gpal_TimerStat[n][0] = repeat == 1 ? 2 : 1;
    gpal_TimerStat[n][1] = milliseconds;
    sDeadline[n] = pal_TimerNowMs() + milliseconds;
    sPending[n] = 0;
    return 1;
}

void pal_DisableTimer(int n) {
    if (n < 1 || n > 5) return;
    gpal_TimerStat[n][0] = 0;
    sDeadline[n] = -1;
    sPending[n] = 0;
}

void pal_DisableAllTimers() {
    for (int n = 1; n <= 5; n++) pal_DisableTimer(n);
}

int pal_TimerMsToNextDeadline() {
    int64_t now = pal_TimerNowMs();
    int64_t best = -1;
    for (int n = 1; n <= 5; n++) {
        if (sPending[n]) return 0;
        if (sDeadline[n] < 0) continue;
        int64_t wait = sDeadline[n] - now;
        if (wait < 0) wait = 0;
        if (best < 0 || wait < best) best = wait;
    }
    if (best > 0x7fffffff) best = 0x7fffffff;
    return (int)best;
}

int pal_TimerCollectDue() {
    int64_t now = pal_TimerNowMs();
    int count = 0;
    for (int n = 1; n <= 5; n++) {
        if (sDeadline[n] < 0 || sDeadline[n] > now) continue;
        sPending[n] = 1;
        count++;
        if (gpal_TimerStat[n][0] == 2) {
            // Keep the rhythm, but skip the ticks a slow loop missed.
            int64_t step = gpal_TimerStat[n][1] > 0 ? gpal_TimerStat[n][1] : 1;
            int64_t next = sDeadline[n] + step;
            if (next <= now) next = now + step - (now - sDeadline[n]) % step;
            sDeadline[n] = next;
        } else {
            // A one-tick timer stays armed but never fires again.
            sDeadline[n] = -1;
        }
    }
    return count;
}

int pal_TimerTakePendingTick() {
    for (int n = 1; n <= 5; n++) {
        if (sPending[n]) {
            sPending[n] = 0;
            return n;
        }
    }
    return 0;
}

int pal_TimerHasPendingTick() {
    for (int n = 1; n <= 5; n++)
        if (sPending[n]) return 1;
    return 0;
}
