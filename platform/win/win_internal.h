// What the Windows binding's files share: the program window, the buffers'
// device contexts, the six GDI fonts, the message the window procedure posts
// for a close request, and the hooks between the loop, the message decoding
// and the timers. Only platform/win/ includes it.
#pragma once

#include <windows.h>

#include "platform/pal_internal.h"

// The program window (gpal_WinID as a handle); null when there is none.
HWND palw_Window();

// Content rows 0..30 drag the window in modes 10 and above: the rows' count
// minus one (30), or 0 without a drag bar.
int palw_DragBarHeight();

// The window procedure of the class "pal_WinClass".
LRESULT CALLBACK pal_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Posted by the window procedure for a WM_CLOSE (sent by another program, or
// by the default handling of a close command), so that the loop sees the
// request instead of the default procedure destroying the window under it.
enum { PALW_MSG_CLOSE = WM_APP + 0x4C };

// win_events.cpp: decodes one message of the loop and hands it to the
// screen. Answers the handler's result, or PAL_NOT_DELIVERED; *closeRequest
// becomes 1 when the message asked the window to close.
int palw_HandleMessage(const MSG* msg, PalEvent* rec, char* name, int* closeRequest);

// win_keys.cpp: 1 when the virtual key has a character of its own on a US
// layout (letters, digits, keypad digits, Space, punctuation, F1..F8).
int palw_KeyHasCharacter(int virtualKey);

// win_timers.cpp: the timer number of a WM_TIMER identifier (one-tick timers
// are stopped here), 0 when the tick is not to be delivered.
int palw_TimerTick(UINT_PTR identifier);
// The window ended: its system timers went with it.
void palw_TimersGone();

// win_buffers.cpp: the memory device context of buffer n, null when absent.
HDC palw_BufferDC(int buffer);

// win_text.cpp: the six fonts for entries 1..6 (made again on every start-up).
void palw_CreateFonts();
