// The program window: creation in modes 1, 15 and 16 (frameless through
// _MOTIF_WM_HINTS, fixed size through WM_NORMAL_HINTS, the cut top corners
// through the Shape extension), showing, closing, and the drag by the top
// rows with or without a window manager.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>

#include "platform/x11/x11_internal.h"

// Holds the program's one top-level window: sWindow is its id, or 0 when there is none, and the
// open, show, close and drag functions all work on it. Opening creates the window unmapped and
// gives it size hints, close protocol, frame hints, shape and title before recording it; showing
// maps it and asks for the focus. A window ends either through palsys_CloseWindow, which destroys
// it, or through palx_WindowGone, which only forgets it. Both also release the window copy, so the
// next window starts with a fresh image.
static Window sWindow = 0;

Window palx_Window() { return sWindow; }

// A close box only asks; the window is gone once its DestroyNotify came.
bool palsys_WindowOpen() { return sWindow != 0; }

// Sends no destroy request, unlike palsys_CloseWindow. sWindow is cleared first, so palx_Window
// already answers 0 while the two calls after it run.
void palx_WindowGone() {
    sWindow = 0;
    palx_ForgetCaptureBar();
    palx_ReleaseWindowCopy();
}

// Motif hints: flags, functions, decorations, input mode, status.
struct MotifHints {
    // Xlib takes format 32 property data as an array of long, even where long has 64 bits. The
    // fields must therefore stay long-sized and in this order.
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
};

static void setMotifHints(Display* d, Window w, int frameless) {
    MotifHints h;
    memset(&h, 0, sizeof h);
    if (frameless) {
        h.flags = 2;                      // decorations
        // Flagged as given but zero, which asks for no decorations at all. The functions field is
        // not flagged here, so the window manager keeps its own choice for it.
        h.decorations = 0;
    } else {
        h.flags = 1 | 2;                  // functions and decorations
        h.functions = 4 | 8 | 32;         // move, minimise, close
        h.decorations = 2 | 8 | 16 | 32;  // border, title, menu, minimise
    }
    Atom a = palx_Atom(d, "_MOTIF_WM_HINTS");
    XChangeProperty(d, w, a, a, 32, PropModeReplace, (unsigned char*)&h, 5);
}

// The two top corners cut as a whole-window copy clears them: a 2 x 2 square
// and 4 pixels along the top row and the outer column at each corner.
static void cutTopCorners(Display* d, Window w, int width, int height) {
    // The list holds what stays visible, not what is cut. At width 100, row 0 keeps x 4 to 95, row
    // 1 keeps 2 to 97, rows 2 and 3 keep 1 to 98, and from row 4 down the rows are whole.
    XRectangle r[4];
    int n = 0;
    auto add = [&](int x, int y, int rw, int rh) {
        // A tiny window makes some spans empty or negative: width 8 leaves nothing of row 0.
        // Skipping them keeps a negative size from wrapping to a huge unsigned short.
        if (rw <= 0 || rh <= 0) return;
        r[n].x = (short)x;
        r[n].y = (short)y;
        r[n].width = (unsigned short)rw;
        r[n].height = (unsigned short)rh;
        n++;
    };
    add(4, 0, width - 8, 1);
    add(2, 1, width - 4, 1);
    add(1, 2, width - 2, 2);
    add(0, 4, width, height - 4);
    XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, r, n, ShapeSet, Unsorted);
}

// Writes at most size bytes including the closing zero, and cuts a text that is too long between
// characters, never inside one. Nothing is written when size is 0.
void palx_MacRomanToUtf8(const char* in, char* out, int size) {
    static const unsigned short kHigh[128] = {
        0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7,
        0xE9, 0xE8, 0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5,
        0xFA, 0xF9, 0xFB, 0xFC, 0x2020, 0xB0, 0xA2, 0xA3, 0xA7, 0x2022, 0xB6, 0xDF, 0xAE,
        0xA9, 0x2122, 0xB4, 0xA8, 0x2260, 0xC6, 0xD8, 0x221E, 0xB1, 0x2264, 0x2265, 0xA5,
        0xB5, 0x2202, 0x2211, 0x220F, 0x3C0, 0x222B, 0xAA, 0xBA, 0x3A9, 0xE6, 0xF8, 0xBF,
        0xA1, 0xAC, 0x221A, 0x192, 0x2248, 0x2206, 0xAB, 0xBB, 0x2026, 0xA0, 0xC0, 0xC3,
        0xD5, 0x152, 0x153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xF7, 0x25CA,
        0xFF, 0x178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0xB7, 0x201A,
        0x201E, 0x2030, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
        0xF8FF, 0xD2, 0xDA, 0xDB, 0xD9, 0x131, 0x2C6, 0x2DC, 0xAF, 0x2D8, 0x2D9, 0x2DA,
        0xB8, 0x2DD, 0x2DB, 0x2C7,
    };
    int o = 0;
    for (const unsigned char* p = (const unsigned char*)in; *p; p++) {
        // Bytes below 0x80 are the same in both encodings; the upper half is looked up by its
        // distance from 0x80.
        unsigned c = *p < 0x80 ? *p : kHigh[*p - 0x80];
        char buf[3];
        int n;
        if (c < 0x80) {
            buf[0] = (char)c;
            n = 1;
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: 0xE9 becomes 0xC3 0xA9.
            buf[0] = (char)(0xC0 | (c >> 6));
            buf[1] = (char)(0x80 | (c & 0x3F));
            n = 2;
        } else {
            // Three bytes carry 4, 6 and 6 bits: 0x2022 becomes 0xE2 0x80 0xA2. This reaches
            // 0xFFFF, enough for table entries of 16 bits.
            buf[0] = (char)(0xE0 | (c >> 12));
            buf[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            buf[2] = (char)(0x80 | (c & 0x3F));
            n = 3;
        }
        // With >= rather than >, one byte is always left for the closing zero.
        if (o + n >= size) break;
        memcpy(out + o, buf, (size_t)n);
        o += n;
    }
    if (size > 0) out[o] = 0;
}

void palx_SetTitle(Display* d, Window w, const char* title) {
    // A character takes at most 3 bytes, so 499 characters fit whatever they are; a longer title
    // may be cut. The title must not be null, as it is read up to its zero byte.
    char utf8[1500];
    palx_MacRomanToUtf8(title, utf8, (int)sizeof utf8);
    XStoreName(d, w, title);
    XChangeProperty(d, w, palx_Atom(d, "_NET_WM_NAME"), palx_Atom(d, "UTF8_STRING"), 8,
                    PropModeReplace, (unsigned char*)utf8, (int)strlen(utf8));
}

intptr_t palsys_OpenWindow(int mode, int left, int top, int width, int height,
                           const char* title) {
    Display* d = palx_Display();
    if (!d) return 0;
    // There is one sWindow, so an older window is destroyed before its id would be overwritten.
    if (sWindow) palsys_CloseWindow();
    palx_MarkWindowThread();
    // X refuses zero sizes; the loop then runs without buffer 0.
    int w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    int screen = DefaultScreen(d);
    XSetWindowAttributes attrs;
    memset(&attrs, 0, sizeof attrs);
    attrs.background_pixel = BlackPixel(d, screen);
    attrs.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    attrs.bit_gravity = NorthWestGravity;
    Window win = XCreateWindow(d, RootWindow(d, screen), left, top, (unsigned)w, (unsigned)h,
                               0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask | CWBitGravity, &attrs);
    if (!win) return 0;

    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
    hints->x = left;
    hints->y = top;
    // Equal minimum and maximum sizes are what tells the window manager that the window cannot be
    // resized.
    hints->min_width = hints->max_width = w;
    hints->min_height = hints->max_height = h;
    hints->win_gravity = StaticGravity;   // the content stays where it was placed
    XSetWMNormalHints(d, win, hints);
    XFree(hints);

    XClassHint cls;
    cls.res_name = (char*)"Vantorile";
    cls.res_class = (char*)"Vantorile";
    XSetClassHint(d, win, &cls);
    Atom del = palx_Atom(d, "WM_DELETE_WINDOW");
    // With this protocol set, the close box sends a message to the program; without it, a window
    // manager may cut the program's connection instead.
    XSetWMProtocols(d, win, &del, 1);
    setMotifHints(d, win, mode > 14);
    // Modes 15 and 16 are both frameless, but only 16 has its corners cut. The shape uses w and h,
    // the sizes the window really got.
    if (mode == 16) cutTopCorners(d, win, w, h);
    palx_SetTitle(d, win, title);
    sWindow = win;
    return (intptr_t)win;
}

void palsys_ShowWindow() {
    Display* d = palx_Display();
    if (!d || !sWindow) return;
    XMapRaised(d, sWindow);
    XSync(d, False);
    if (palx_HaveWindowManager(d)) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = sWindow;
        e.xclient.message_type = palx_Atom(d, "_NET_ACTIVE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;
        e.xclient.data.l[1] = CurrentTime;
        // Sent to the root window with these masks, the request reaches the window manager, which
        // decides about activation; data.l[0] = 1 marks it as coming from an application.
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        // The server refuses the focus to a window that is not viewable, so the error is trapped.
        palx_TrapErrors();
        XSetInputFocus(d, sWindow, RevertToParent, CurrentTime);
        palx_UntrapErrors(d);
    }
    XFlush(d);
}

void palsys_CloseWindow() {
    Display* d = palx_Display();
    if (!d || !sWindow) return;
    palx_ReleaseWindowCopy();
    // The window may already be gone on the server, which makes the destroy request an X error.
    palx_TrapErrors();
    XDestroyWindow(d, sWindow);
    palx_UntrapErrors(d);
    // Cleared at once, without waiting for DestroyNotify, so palsys_WindowOpen answers false from
    // here on.
    sWindow = 0;
    palx_ForgetCaptureBar();
}

void palx_DragWindow(XButtonEvent* press) {
    Display* d = palx_Display();
    if (!d || !sWindow) return;
    if (palx_HaveWindowManager(d)) {
        // The window manager moves its frame; it needs the pointer free.
        XUngrabPointer(d, CurrentTime);
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = sWindow;
        e.xclient.message_type = palx_Atom(d, "_NET_WM_MOVERESIZE");
        e.xclient.format = 32;
        e.xclient.data.l[0] = press->x_root;
        e.xclient.data.l[1] = press->y_root;
        e.xclient.data.l[2] = 8;   // move
        e.xclient.data.l[3] = (long)press->button;
        e.xclient.data.l[4] = 1;
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(d);
        return;
    }
    // Without a window manager the drag runs here and returns only when the button is released.
    // The new place is the window's starting origin plus the pointer's travel: origin (100, 50),
    // press at (130, 60) and pointer at (150, 75) give (120, 65).
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(d, sWindow, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
    XGrabPointer(d, sWindow, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, press->time);
    for (;;) {
        XEvent m;
        // Takes only releases and motion from the queue; other events wait there until the drag is
        // over.
        XMaskEvent(d, ButtonReleaseMask | PointerMotionMask, &m);
        if (m.type == MotionNotify) {
            // Only the newest position matters.
            while (XCheckMaskEvent(d, PointerMotionMask, &m)) {
            }
            XMoveWindow(d, sWindow, wx + m.xmotion.x_root - press->x_root,
                        wy + m.xmotion.y_root - press->y_root);
        } else if (m.type == ButtonRelease && m.xbutton.button == press->button) {
            // The release carries its own position, so the window ends where the button came up
            // even if the last motion was elsewhere. Releases of other buttons do not end the
            // drag.
            XMoveWindow(d, sWindow, wx + m.xbutton.x_root - press->x_root,
                        wy + m.xbutton.y_root - press->y_root);
            break;
        }
    }
    XUngrabPointer(d, CurrentTime);
    XFlush(d);
}
