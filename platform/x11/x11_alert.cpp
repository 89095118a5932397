// The system alert's window: its own small window on its own connection (so
// it can run on any thread while the program window's loop goes on), the
// header as title, the body wrapped to the window, one "OK" button. Return,
// Esc, the close box and the button answer it.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/x11/x11_internal.h"

enum { ALERT_W = 460, MARGIN = 16, BUTTON_W = 80, BUTTON_H = 26, MAX_LINES = 40 };

struct AlertLine {
    const char* text;
    int len;
};

// Splits the body at line feeds and wraps each paragraph at blanks to width.
static void wrapBody(XFontStruct* font, const char* body, int width,
                     std::vector<AlertLine>* lines) {
    const char* p = body;
    while (*p && (int)lines->size() < MAX_LINES) {
        const char* end = strchr(p, '\n');
        int paraLen = end ? (int)(end - p) : (int)strlen(p);
        int start = 0;
        do {
            int len = paraLen - start, lastBlank = -1;
            for (int n = 1; n <= paraLen - start; n++) {
                if (p[start + n - 1] == ' ') lastBlank = n;
                if (XTextWidth(font, p + start, n) > width) {
                    len = lastBlank > 0 ? lastBlank : (n > 1 ? n - 1 : 1);
                    break;
                }
            }
            lines->push_back({p + start, len});
            start += len;
            while (start < paraLen && p[start] == ' ') start++;
        } while (start < paraLen && (int)lines->size() < MAX_LINES);
        if (!end) break;
        p = end + 1;
        if (!*p) break;
    }
}

int palsys_ShowAlertWindow(const char* header, const char* body) {
    Display* d = palx_OpenDisplay();
    if (!d) {
        fprintf(stderr, "%s: %s\n", header, body);
        return 0;
    }
    int screen = DefaultScreen(d);
    XFontStruct* font = XLoadQueryFont(d, "fixed");
    int loaded = font != nullptr;
    GC gc = XCreateGC(d, RootWindow(d, screen), 0, nullptr);
    if (!font) font = XQueryFont(d, XGContextFromGC(gc));
    if (!font) {
        fprintf(stderr, "%s: %s\n", header, body);
        XFreeGC(d, gc);
        XCloseDisplay(d);
        return 0;
    }
    if (loaded) XSetFont(d, gc, font->fid);
    int lineH = font->ascent + font->descent + 3;
    std::vector<AlertLine> lines;
    wrapBody(font, body, ALERT_W - 2 * MARGIN, &lines);
    int textH = (int)lines.size() * lineH;
    int h = MARGIN + textH + MARGIN + BUTTON_H + MARGIN;
    int x = (DisplayWidth(d, screen) - ALERT_W) / 2;
    int y = (DisplayHeight(d, screen) - h) / 3;
    int bx = ALERT_W - MARGIN - BUTTON_W, by = h - MARGIN - BUTTON_H;

    XSetWindowAttributes attrs;
    memset(&attrs, 0, sizeof attrs);
    attrs.background_pixel = WhitePixel(d, screen);
    attrs.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
    Window w = XCreateWindow(d, RootWindow(d, screen), x, y, ALERT_W, (unsigned)h, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attrs);
    palx_SetTitle(d, w, header);
    XClassHint cls;
    cls.res_name = (char*)"VantorileAlert";
    cls.res_class = (char*)"Vantorile";
    XSetClassHint(d, w, &cls);
    Atom del = palx_Atom(d, "WM_DELETE_WINDOW");
    XSetWMProtocols(d, w, &del, 1);
    Atom dialog = palx_Atom(d, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(d, w, palx_Atom(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    (unsigned char*)&dialog, 1);
    Window owner = (Window)gpal_WinID;
    if (owner && !gpal_TestMode) XSetTransientForHint(d, w, owner);
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | PMinSize | PMaxSize;
    hints->x = x;
    hints->y = y;
    hints->min_width = hints->max_width = ALERT_W;
    hints->min_height = hints->max_height = h;
    XSetWMNormalHints(d, w, hints);
    XFree(hints);
    XMapRaised(d, w);

    int wm = palx_HaveWindowManager(d);
    int done = 0;
    while (!done) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
        case MapNotify:
            if (!wm) {
                palx_TrapErrors();
                XSetInputFocus(d, w, RevertToParent, CurrentTime);
                palx_UntrapErrors(d);
            }
            break;
        case Expose:
            if (e.xexpose.count) break;
            XSetForeground(d, gc, BlackPixel(d, screen));
            for (size_t i = 0; i < lines.size(); i++)
                XDrawString(d, w, gc, MARGIN, MARGIN + font->ascent + (int)i * lineH,
                            lines[i].text, lines[i].len);
            XDrawRectangle(d, w, gc, bx, by, BUTTON_W, BUTTON_H);
            XDrawString(d, w, gc, bx + (BUTTON_W - XTextWidth(font, "OK", 2)) / 2,
                        by + (BUTTON_H + font->ascent - font->descent) / 2, "OK", 2);
            break;
        case KeyPress: {
            KeySym sym = XLookupKeysym(&e.xkey, 0);
            if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape) done = 1;
            break;
        }
        case ButtonPress:
            if (e.xbutton.x >= bx && e.xbutton.x <= bx + BUTTON_W && e.xbutton.y >= by &&
                e.xbutton.y <= by + BUTTON_H)
                done = 1;
            break;
        case ClientMessage:
            if ((Atom)e.xclient.data.l[0] == del) done = 1;
            break;
        case DestroyNotify:
            done = 1;
            break;
        }
    }
    // Without a window manager nobody hands the keyboard back.
    if (!wm && owner && !gpal_TestMode) {
        palx_TrapErrors();
        XSetInputFocus(d, owner, RevertToParent, CurrentTime);
        palx_UntrapErrors(d);
    }
    palx_TrapErrors();
    XDestroyWindow(d, w);
    palx_UntrapErrors(d);
    if (loaded) XFreeFont(d, font);
    else XFreeFontInfo(nullptr, font, 1);
    XFreeGC(d, gc);
    XCloseDisplay(d);
    return 0;
}
