// Helpers for tests that drive real windows under an X server: a check that
// a display is there, xdotool commands, waiting for windows and conditions,
// and reading a window's place, size and shape from another connection.
#pragma once

#include <functional>
#include <string>

// Xlib's Display and GC, for the callers' own connection.
struct _XDisplay;
struct _XGC;

// True when DISPLAY is set and the server answers (xtests skip otherwise).
bool xDisplayAvailable();

// The default screen's size in pixels (false without a display).
bool xScreenSize(int* width, int* height);

// Runs "xdotool <args>" and returns its exit status.
int xdo(const std::string& args);
// Runs a shell command and returns what it printed.
std::string xRun(const std::string& command);

// A deadline for waiting on another process or the X server: generous, for
// a sanitizer build on a few cores beside other work. Only a hang reaches it.
const int kXDeadlineMs = 60000;

// Polls cond every 10 ms for at most ms milliseconds.
bool xWaitUntil(const std::function<bool()>& cond, int ms);

// The window whose WM_NAME is title, mapped and viewable; 0 after ms.
unsigned long xWaitForWindowNamed(const char* title, int ms);
// Waits until the window is viewable.
bool xWaitViewable(unsigned long window, int ms);

struct XWinGeometry {
    int x, y;           // top left corner of the window's inside on the root
    int width, height;
};
bool xWindowGeometry(unsigned long window, XWinGeometry* out);

// 1 when the point (window pixels) lies inside the window's bounding shape.
int xPointInsideShape(unsigned long window, int x, int y);

// Asks the window to close, as a window manager's close box does.
void xSendDeleteWindow(unsigned long window);

// A plain window of that background opened on dpy where an application asks
// to be placed (x, y on the root, its inside w x h), named title, mapped and
// raised; *gc draws in it. eventMask 0 selects no events. Returns its id.
unsigned long xOpenPlacedWindow(_XDisplay* dpy, int x, int y, int w, int h, unsigned long background,
                                const char* title, long eventMask, _XGC** gc);
