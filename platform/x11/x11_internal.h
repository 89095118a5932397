// What the X11 binding's files share: the connections, the program window,
// atoms, error trapping and the hooks between the event decoder and the
// window, keys, copy and clipboard files. Only platform/x11/ includes it.
#pragma once

#include <X11/Xlib.h>

#include "platform/pal_internal.h"

// The window thread's connection, opened on first use (XInitThreads first);
// null when there is no display. Other threads open their own with
// palx_OpenDisplay and close it with XCloseDisplay.
Display* palx_Display();
Display* palx_OpenDisplay();

// The program window on palx_Display(), 0 when there is none.
Window palx_Window();

// Another thread that used palx_Display() may have read the window's events
// into Xlib's queue while the loop sleeps in poll(): this wakes the loop when
// the caller is not the window's thread.
void palx_WakeLoopIfForeignThread();
void palx_MarkWindowThread();

Atom palx_Atom(Display* d, const char* name);
// 1 when a window manager that follows the EWMH conventions runs.
int palx_HaveWindowManager(Display* d);

// Errors on this thread's requests between the two calls are remembered
// instead of reported; palx_UntrapErrors syncs and answers 1 when one came.
void palx_TrapErrors();
int palx_UntrapErrors(Display* d);
// The same without the sync, when the last request trapped was answered
// with a reply: Xlib reads every error that came before a reply (and the
// request's own) while it waits for it, so nothing can be outstanding.
int palx_UntrapErrorsAfterReply();

// x11_keys.cpp: a key press into a decoded key event; 0 when it is dropped
// (modifier keys alone).
int palx_DecodeKey(XKeyEvent* ke, PalSysEvent* out);
// The keyboard's layout or key codes changed: key places and symbols are
// read again.
void palx_KeyboardChanged();
// 1 when the event is the keyboard extension's notice of such a change
// (the places are then read again at the next key).
int palx_IsKeyboardChange(const XEvent* e);

// x11_window.cpp: moves the window while button 1 stays down after a press on
// the drag rows; returns when the move is over or handed to the window manager.
void palx_DragWindow(XButtonEvent* press);
// Marks the program window as destroyed by someone else.
void palx_WindowGone();

// x11_windowcopy.cpp: drops the shadow image (the window is closing).
void palx_ReleaseWindowCopy();

// Sets a window's title (WM_NAME and the UTF-8 _NET_WM_NAME).
void palx_SetTitle(Display* d, Window w, const char* title);

// Mac Roman text to UTF-8 (bounded, always terminated).
void palx_MacRomanToUtf8(const char* in, char* out, int size);

// text_ft.cpp: text drawn as pag_DrawTextOnBuff draws it, into pixels that
// are no numbered buffer (bw x bh, 4 bytes each in the buffers' order).
void palx_DrawTextInPixels(unsigned char* bits, int bw, int bh, int x, int y, const char* text,
                           int font, int colour);

// x11_windowcopy.cpp: a rectangle of such pixels (src, srcWidth wide) into
// the same place of an image in the visual's own layout.
void palx_ConvertPixels(XImage* img, const unsigned char* src, int srcWidth, int x, int y,
                        int w, int h);

// x11_capturebar.cpp: minimising where no window manager runs shrinks the
// window to a bar in a screen corner; a click on it brings the window back.
void palx_ShowCaptureBar(Display* d, Window win);
// 1 when the event belonged to the bar (a press there restores the window).
int palx_CaptureBarTakesEvent(Display* d, XEvent* e);
// 1 while the program window is a bar.
int palx_CaptureBarShown();
// The window that is a bar now, 0 when none (any thread).
unsigned long palx_CaptureBarWindow();
// The program window is gone: no bar to hide from grabs any more.
void palx_ForgetCaptureBar();
// Paints the bar's place in a whole-screen grab (3-byte B, G, R rows) with
// the colour beside it, so that recordings never show it (any thread).
void palx_HideCaptureBarInGrab(unsigned char* bgr, int width, int height);

// The clipboard thread's wake pipe, {-1, -1} until the thread runs.
void palx_ClipboardWakePipe(int out[2]);
