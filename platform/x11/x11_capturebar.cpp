// The capture bar: where no window manager runs there is no Dock or task bar
// to give a minimised window back, so minimising shrinks the program window
// to a small bar in the bottom right corner of the screen instead, and a
// click on the bar brings the window back where it was. The screen grab
// leaves the bar out of its pictures and the front-window query looks past
// it, so that a capture records the application alone.
#include <X11/Xutil.h>

#include <atomic>
#include <cstring>

#include "platform/x11/x11_internal.h"

namespace {

enum { BAR_W = 260, BAR_H = 26 };

const char kBarText[] = "Capturing - click here to return";

// The window that is a bar now (0: none), and where it was before. The
// rectangle is written before the window is published, and read by the
// grabber's thread after it.
std::atomic<unsigned long> sBarWindow{0};
std::atomic<int> sBarX{0}, sBarY{0};
int sSavedX = 0, sSavedY = 0;
unsigned sSavedW = 1, sSavedH = 1;

bool barIsOurWindow() {
    Window win = palx_Window();
    return win != 0 && sBarWindow.load() == win;
}

void drawBar(Display* d, Window win) {
    GC gc = XCreateGC(d, win, 0, nullptr);
    XSetForeground(d, gc, 0x3D455C);
    XFillRectangle(d, win, gc, 0, 0, BAR_W, BAR_H);
    XSetForeground(d, gc, 0xDADF11);
    XDrawRectangle(d, win, gc, 0, 0, BAR_W - 1, BAR_H - 1);
    XSetForeground(d, gc, 0xFFFFFF);
    XDrawString(d, win, gc, 12, BAR_H / 2 + 5, kBarText, (int)strlen(kBarText));
    XFreeGC(d, gc);
    XFlush(d);
}

void restoreWindow(Display* d, Window win) {
    XMoveResizeWindow(d, win, sSavedX, sSavedY, sSavedW, sSavedH);
    XRaiseWindow(d, win);
    palx_TrapErrors();
    XSetInputFocus(d, win, RevertToParent, CurrentTime);
    palx_UntrapErrors(d);
    XSync(d, False);
    // Only now: until the window is back the grab still hides the bar.
    sBarWindow.store(0);
    pal_UpdateWindowFromBuffer(nullptr);
}

}  // namespace

void palx_ShowCaptureBar(Display* d, Window win) {
    int screen = DefaultScreen(d);
    int sw = DisplayWidth(d, screen), sh = DisplayHeight(d, screen);
    Window root, child;
    int x = 0, y = 0;
    unsigned w = 1, h = 1, border = 0, depth = 0;
    XGetGeometry(d, win, &root, &x, &y, &w, &h, &border, &depth);
    XTranslateCoordinates(d, win, root, 0, 0, &x, &y, &child);
    sSavedX = x;
    sSavedY = y;
    sSavedW = w;
    sSavedH = h;
    sBarX.store(sw > BAR_W ? sw - BAR_W : 0);
    sBarY.store(sh > BAR_H ? sh - BAR_H : 0);
    sBarWindow.store(win);
    XMoveResizeWindow(d, win, sBarX.load(), sBarY.load(), BAR_W, BAR_H);
    XMapRaised(d, win);
    // Keys go to the window under the pointer, as they did before the
    // window took the focus: the author types into the application.
    palx_TrapErrors();
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    palx_UntrapErrors(d);
    XSync(d, False);
    drawBar(d, win);
}

int palx_CaptureBarTakesEvent(Display* d, XEvent* e) {
    if (!barIsOurWindow()) return 0;
    Window win = palx_Window();
    switch (e->type) {
    case ButtonPress:
        if (e->xbutton.button <= 3) restoreWindow(d, win);
        return 1;
    case Expose:
        if (e->xexpose.count == 0) drawBar(d, win);
        return 1;
    case ButtonRelease:
    case MotionNotify:
    case KeyPress:
        return 1;   // meant for the bar, not for the screen behind it
    default:
        return 0;
    }
}

int palx_CaptureBarShown() { return barIsOurWindow() ? 1 : 0; }

void palx_ForgetCaptureBar() { sBarWindow.store(0); }

unsigned long palx_CaptureBarWindow() { return sBarWindow.load(); }

void palx_HideCaptureBarInGrab(unsigned char* bgr, int width, int height) {
    if (sBarWindow.load() == 0) return;
    int x0 = sBarX.load(), y0 = sBarY.load();
    int x1 = x0 + BAR_W < width ? x0 + BAR_W : width;
    int y1 = y0 + BAR_H < height ? y0 + BAR_H : height;
    if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0) return;
    // The bar's place takes the colour just left of it on each row, as if
    // the background went on under it.
    for (int y = y0; y < y1; y++) {
        unsigned char* row = bgr + (size_t)y * width * 3;
        unsigned char fill[3] = {0, 0, 0};
        if (x0 > 0) memcpy(fill, row + (size_t)(x0 - 1) * 3, 3);
        for (int x = x0; x < x1; x++) memcpy(row + (size_t)x * 3, fill, 3);
    }
}
