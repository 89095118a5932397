// Start-up and the window's event loop for the bindings that run over the
// palsys_ hooks (the POSIX side, playing the Mac): paths and platform code
// from the program's path, the window placed with the Mac's title-bar rule,
// timers kept by the shared bookkeeping. The Windows binding has its own
// (platform/win/), built on the same dispatch and screen start.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pal.h"
#include "platform/pal_internal.h"

void pal_InitPAL() {
    pal_ResetTimers();
    pal_ResetBuffers();
    pal_ResetClickables();
    pal_ResetTextEdit();
    pal_ResetFontTable();
    gpal_WinID = 0;
    gpal_WinSize[0] = gpal_WinSize[1] = gpal_WinSize[2] = 0;
    gpal_CurrentEventHandler = nullptr;
    gpal_AlertShowing = 0;

    char path[PAL_PATH_MAX];
    if (palsys_GetExePath(path, (int)sizeof path) != 0) {
        fprintf(stderr, "The program's path cannot be read or is longer than %d characters\n",
                PAL_PATH_MAX - 1);
        pal_Alert(1, "Path Too Long",
                  "The folder holding the program has a path too long to be used. Please move "
                  "the program to a folder with a shorter path.");
        exit(0);
    }
    pal_SetProgramPaths(path);
}

int pal_RunWindow(int mode, int x, int y, int width, int height, const char* title,
                  ScreenHandler handler) {
    if (gpal_PlatformFlag == 0) {
        pal_Alert(1, "Need Init", "Please run 'pal_InitPAL' first");
        exit(0);
    }
    PalBounds area;
    pal_GetAvailableScreenPixels(1, &area);
    int left, top;
    pal_PlaceWindow(mode, x, y, width, height, &area, &left, &top);
    intptr_t id = palsys_OpenWindow(mode, left, top, width, height, title ? title : "");
    if (id == 0) {
        fprintf(stderr, "Vantorile: cannot open a window (is DISPLAY set?)\n");
        exit(1);
    }
    gpal_WinID = id;
    pal_StartScreen(width, height, mode, handler, palsys_ShowWindow);

    PalEvent rec = {1, width, height, 0};
    char name[PAL_NAME_MAX] = "";
    // Events that were already queued when a tick came due go first, as they
    // would in a queue where the tick is posted behind them; a screen whose
    // repeating timer keeps it busy for a whole interval still gets every
    // click, key and repaint, one tick apart at most.
    int queuedAhead = 0;
    for (;;) {
        PalSysEvent se;
        memset(&se, 0, sizeof se);
        pal_TimerCollectDue();
        if (queuedAhead == 0 && pal_TimerHasPendingTick()) queuedAhead = palsys_QueuedEventCount();
        if (queuedAhead > 0) {
            queuedAhead--;
            palsys_WaitNextEvent(&se, 0);
        } else if (int tick = pal_TimerTakePendingTick()) {
            se.kind = PALSYS_TIMER;
            se.timer = tick;
        } else {
            palsys_WaitNextEvent(&se, pal_TimerMsToNextDeadline());
        }
        if (se.kind == PALSYS_NONE) continue;
        if (se.kind == PALSYS_FAILED) {
            pal_DestroyWinBuff(0);
            gpal_WinID = 0;
            if (rec.code < 0) exit(0);
            return rec.code;
        }
        int answer = pal_DispatchSysEvent(&se, &rec, name);
        if (se.kind == PALSYS_CLOSED) {
            // The handler may have drawn why the window stays (an error report).
            if (pal_CloseDeclined(answer, palsys_WindowOpen())) {
                pal_UpdateWindowFromBuffer(nullptr);
                continue;
            }
            pal_WindowClosedByUser(answer);
        }
        if (answer == 99) return pal_LeaveWindow(rec.code);
        if (answer == 11) pal_UpdateWindowFromBuffer(nullptr);
    }
}
