// The system alert's window: its own small window on its own connection (so
// it can run on any thread while the program window's loop goes on), one
// "OK" button; Return, Esc, the close box and the button answer it. The
// header is drawn inside the window as well as given as its title, since
// without a window manager no title is shown; header and body are drawn in
// the interface's font by the same text drawing as the screens, the body
// wrapped to the window and ended by "..." where the screen cannot hold it.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pixel_access.h"
#include "platform/x11/x11_internal.h"

enum {
    ALERT_W = 460,
    MARGIN = 16,
    BUTTON_W = 80,
    BUTTON_H = 26,
    HEADER_FONT = 3,
    HEADER_LINE_H = 26,
    HEADER_MAX_LINES = 4,
    BODY_FONT = 2,
    BODY_LINE_H = 22,
    GAP = 8,
};

// Lines of the body the screen has room for beside everything else.
static int bodyLinesRoom(int screenH, int headerLines) {
    int fixed = MARGIN + headerLines * HEADER_LINE_H + GAP + MARGIN + BUTTON_H + MARGIN;
    int room = (screenH * 9 / 10 - fixed) / BODY_LINE_H;
    return room < 1 ? 1 : room;
}

static void fillRect(unsigned char* px, int w, int h, int x, int y, int rw, int rh, int colour) {
    for (int row = y; row < y + rh; row++)
        palx_Span(px, w, h, row, x, (int64_t)x + rw, palx_Red(colour), palx_Green(colour),
                  palx_Blue(colour));
}

static void drawLines(unsigned char* px, int w, int h, const char* text, const PalAlertLine* lines,
                      int count, int top, int lineH, int font, int colour) {
    char line[PAL_ALERTBODY];
    for (int i = 0; i < count; i++) {
        if (lines[i].start < 0) {
            snprintf(line, sizeof line, "%s", "...");
        } else {
            int n = lines[i].len < (int)sizeof line - 1 ? lines[i].len : (int)sizeof line - 1;
            memcpy(line, text + lines[i].start, (size_t)n);
            line[n] = 0;
        }
        palx_DrawTextInPixels(px, w, h, MARGIN, top + i * lineH, line, font, colour);
    }
}

int palsys_ShowAlertWindow(const char* header, const char* body) {
    Display* d = palx_OpenDisplay();
    if (!d) {
        fprintf(stderr, "%s: %s\n", header, body);
        return 0;
    }
    int screen = DefaultScreen(d);
    int textW = ALERT_W - 2 * MARGIN;
    PalAlertLine headerLines[HEADER_MAX_LINES];
    int nHeader = pal_LayOutAlertBody(header, textW, HEADER_FONT, headerLines, HEADER_MAX_LINES);
    int room = bodyLinesRoom(DisplayHeight(d, screen), nHeader);
    PalAlertLine* lines = new PalAlertLine[room];
    int nBody = pal_LayOutAlertBody(body, textW, BODY_FONT, lines, room);
    int bodyTop = MARGIN + nHeader * HEADER_LINE_H + (nHeader ? GAP : 0);
    int h = bodyTop + nBody * BODY_LINE_H + MARGIN + BUTTON_H + MARGIN;
    int x = (DisplayWidth(d, screen) - ALERT_W) / 2;
    int y = (DisplayHeight(d, screen) - h) / 3;
    if (y < 0) y = 0;
    int bx = ALERT_W - MARGIN - BUTTON_W, by = h - MARGIN - BUTTON_H;

    // The whole alert is drawn once into pixels of its own; exposures copy it.
    unsigned char* px = (unsigned char*)calloc((size_t)ALERT_W * (size_t)h, 4);
    XImage* img = nullptr;
    if (px) {
        fillRect(px, ALERT_W, h, 0, 0, ALERT_W, h, 0xFFFFFF);
        drawLines(px, ALERT_W, h, header, headerLines, nHeader, MARGIN, HEADER_LINE_H,
                  HEADER_FONT, 0x000000);
        drawLines(px, ALERT_W, h, body, lines, nBody, bodyTop, BODY_LINE_H, BODY_FONT,
                  0x202020);
        fillRect(px, ALERT_W, h, bx, by, BUTTON_W, BUTTON_H, 0x404040);
        fillRect(px, ALERT_W, h, bx + 1, by + 1, BUTTON_W - 2, BUTTON_H - 2, 0xE8E8E8);
        palx_DrawTextInPixels(px, ALERT_W, h, bx + (BUTTON_W - pal_GetTextWidth("OK", BODY_FONT)) / 2,
                              by + (BUTTON_H - BODY_LINE_H) / 2, "OK", BODY_FONT, 0x000000);
        img = XCreateImage(d, DefaultVisual(d, screen), (unsigned)DefaultDepth(d, screen),
                           ZPixmap, 0, nullptr, ALERT_W, (unsigned)h, 32, 0);
        if (img) {
            img->data = (char*)malloc((size_t)img->bytes_per_line * (size_t)h);
            if (img->data) {
                palx_ConvertPixels(img, px, ALERT_W, 0, 0, ALERT_W, h);
            } else {
                XDestroyImage(img);
                img = nullptr;
            }
        }
        free(px);
    }
    delete[] lines;
    if (!img) {
        fprintf(stderr, "%s: %s\n", header, body);
        XCloseDisplay(d);
        return 0;
    }
    GC gc = XCreateGC(d, RootWindow(d, screen), 0, nullptr);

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
            XPutImage(d, w, gc, img, 0, 0, 0, 0, ALERT_W, (unsigned)h);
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
    XDestroyImage(img);   // frees the pixels made with malloc
    XFreeGC(d, gc);
    XCloseDisplay(d);
    return 0;
}
