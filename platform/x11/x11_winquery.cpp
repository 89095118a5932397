// Queries on displays and the program window: the usable desktop area, the
// display count, the window's frame with the Mac title-bar allowance that
// shared code counts on, the foreground test, minimising and the title.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/x11/x11_internal.h"

// The Mac frame around a titled window's content: a 22-pixel title bar on
// top and 1 pixel on every other side.
enum { TITLE_ALLOWANCE = 22, SIDE_ALLOWANCE = 1 };

// Screens call these on the window's thread; a worker that calls one must not
// leave the window's events stranded in Xlib's queue.
struct WakeLoopAfter {
    ~WakeLoopAfter() { palx_WakeLoopIfForeignThread(); }
};

static long cardinalProperty(Display* d, Window w, const char* name, long* out, long count) {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    long got = 0;
    if (XGetWindowProperty(d, w, palx_Atom(d, name), 0, count, False, XA_CARDINAL, &type,
                           &format, &n, &after, &data) == Success &&
        data && format == 32) {
        for (got = 0; got < (long)n && got < count; got++) out[got] = ((long*)data)[got];
    }
    if (data) XFree(data);
    return got;
}

void pal_GetAvailableScreenPixels(int mode, PalBounds* out) {
    WakeLoopAfter wake;
    out->left = 0;
    out->top = 0;
    if (mode != 0 && mode != 1) return;
    Display* d = palx_Display();
    if (!d) {
        out->right = out->bottom = 0;
        return;
    }
    int screen = DefaultScreen(d);
    int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
    out->right = w;
    out->bottom = h;
    if (mode == 0) return;
    long desk = 0;
    cardinalProperty(d, RootWindow(d, screen), "_NET_CURRENT_DESKTOP", &desk, 1);
    if (desk < 0 || desk > 63) desk = 0;
    long area[256];
    long n = cardinalProperty(d, RootWindow(d, screen), "_NET_WORKAREA", area, 256);
    if (n < (desk + 1) * 4) return;
    long* a = area + desk * 4;
    long l = a[0], t = a[1], r = a[0] + a[2], b = a[1] + a[3];
    // Cut to the screen itself.
    if (l < 0) l = 0;
    if (t < 0) t = 0;
    if (r > w) r = w;
    if (b > h) b = h;
    if (r <= l || b <= t) return;
    out->left = (int)l;
    out->top = (int)t;
    out->right = (int)r;
    out->bottom = (int)b;
}

int pal_GetDisplayCount() {
    WakeLoopAfter wake;
    Display* d = palx_Display();
    return d ? ScreenCount(d) : 0;
}

int pal_GetWindowBorderThickness(int side) {
    return side == 1 ? TITLE_ALLOWANCE : SIDE_ALLOWANCE;
}

void pal_GetPalWindowRect(PalRect* out) {
    WakeLoopAfter wake;
    out->x = out->y = out->w = out->h = 0;
    Display* d = palx_Display();
    Window win = palx_Window();
    if (!d || !win) return;
    int cx = 0, cy = 0;
    Window child;
    palx_TrapErrors();
    XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &cx, &cy, &child);
    if (palx_UntrapErrors(d)) return;
    out->x = cx;
    out->y = cy;
    out->w = gpal_WinSize[0];
    out->h = gpal_WinSize[1];
    if (gpal_WinMode <= 14) {   // a titled window on the Mac
        out->x -= SIDE_ALLOWANCE;
        out->y -= TITLE_ALLOWANCE;
        out->w += 2 * SIDE_ALLOWANCE;
        out->h += TITLE_ALLOWANCE + SIDE_ALLOWANCE;
    }
}

int pal_IsPwinForegroundWin() {
    WakeLoopAfter wake;
    Display* d = palx_Display();
    Window win = palx_Window();
    if (!d || !win) return 0;
    if (palx_HaveWindowManager(d)) {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        int active = 0;
        if (XGetWindowProperty(d, DefaultRootWindow(d), palx_Atom(d, "_NET_ACTIVE_WINDOW"), 0, 1,
                               False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
            data && n == 1 && format == 32)
            active = *(Window*)data == win;
        if (data) XFree(data);
        return active;
    }
    Window focus;
    int revert;
    XGetInputFocus(d, &focus, &revert);
    return focus == win;
}

void pal_MinimizeWindow() {
    WakeLoopAfter wake;
    Display* d = palx_Display();
    Window win = palx_Window();
    if (!d || !win) return;
    // An unmapped window with nobody to map it again would leave the author
    // without a way back: the bar stands in for the Dock.
    if (palx_HaveWindowManager(d)) XIconifyWindow(d, win, DefaultScreen(d));
    else palx_ShowCaptureBar(d, win);
    XFlush(d);
}

void pal_SetWindowTitle(const char* title) {
    WakeLoopAfter wake;
    Display* d = palx_Display();
    Window win = palx_Window();
    if (!d || !win || !title) return;
    palx_SetTitle(d, win, title);
    XFlush(d);
}
