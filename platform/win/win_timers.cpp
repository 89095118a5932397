// The five timers on Windows: system timers 4441..4445 on the program window,
// whose WM_TIMER messages the loop turns into ticks; the status table tells
// the loop which timers repeat. Timers end with the window they belong to.
#include "platform/win/win_internal.h"

int gpal_TimerStat[PAL_TIMERS][2];

namespace {

const UINT_PTR kTimerBase = 4440;

} // namespace

void pal_ResetTimers()
{
    for (int n = 0; n < PAL_TIMERS; n++) {
        gpal_TimerStat[n][0] = 0;
        gpal_TimerStat[n][1] = 0;
    }
}

int pal_SetTimer(int n, int milliseconds, int repeat)
{
    if (n < 1 || n > 5) {
        pal_Alert(1, "Bad Timer Number", "Timer number must be 1 to 5");
        return -1;
    }
    HWND w = palw_Window();
    if (!w) {
        pal_Alert(1, "No Window", "Cannot Set Timer with no Window Avaliable");
        return -1;
    }
    if (milliseconds < 0)
        milliseconds = 0;
    // A running timer n is replaced by the new interval.
    if (SetTimer(w, kTimerBase + n, (UINT)milliseconds, nullptr) == 0) {
        gpal_TimerStat[n][0] = 0;
        return -1;
    }
    gpal_TimerStat[n][0] = repeat == 1 ? 2 : 1;
    gpal_TimerStat[n][1] = milliseconds;
    return 1;
}

void pal_DisableTimer(int n)
{
    if (n < 1 || n > 5)
        return;
    HWND w = palw_Window();
    if (w)
        KillTimer(w, kTimerBase + n);
    gpal_TimerStat[n][0] = 0;
}

void pal_DisableAllTimers()
{
    for (int n = 1; n <= 5; n++)
        pal_DisableTimer(n);
}

int palw_TimerTick(UINT_PTR identifier)
{
    if (identifier <= kTimerBase || identifier > kTimerBase + 5)
        return 0;
    int n = (int)(identifier - kTimerBase);
    int status = gpal_TimerStat[n][0];
    if (status != 2) {
        HWND w = palw_Window();
        if (w)
            KillTimer(w, identifier);
        gpal_TimerStat[n][0] = 0;
    }
    // A tick that was queued before its timer was disabled is not delivered.
    return status == 0 ? 0 : n;
}

void palw_TimersGone()
{
    for (int n = 1; n <= 5; n++)
        gpal_TimerStat[n][0] = 0;
}
