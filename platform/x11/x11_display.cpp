// The X connections: XInitThreads before anything else, the window thread's
// own connection, connections for other threads, atoms, and error handlers
// that report instead of ending the program (a foreign window may vanish
// between two requests).
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <X11/Xatom.h>

#include "platform/x11/x11_internal.h"

static std::once_flag sInitOnce;
static std::once_flag sMainOnce;
static Display* sMainDisplay = nullptr;
static thread_local int tTrapping = 0;
static thread_local int tTrapped = 0;
static thread_local int tInPrev = 0;
static XErrorHandler sPrevHandler = nullptr;   // a handler installed before ours, if any

static int onXError(Display* d, XErrorEvent* e) {
    if (tTrapping) {
        tTrapped = 1;
        return 0;
    }
    if (d != sMainDisplay && sPrevHandler && !tInPrev) {
        // Another part of the binding owns that connection.
        tInPrev = 1;
        int r = sPrevHandler(d, e);
        tInPrev = 0;
        return r;
    }
    // BadWindow and BadMatch come from windows that vanished under us.
    if (e->error_code == BadWindow || e->error_code == BadMatch || e->error_code == BadDrawable)
        return 0;
    char text[160];
    XGetErrorText(d, e->error_code, text, (int)sizeof text);
    fprintf(stderr, "X error: %s (request %d.%d)\n", text, e->request_code, e->minor_code);
    return 0;
}

static int onXIOError(Display*) {
    fprintf(stderr, "Vantorile: the connection to the X display was lost\n");
    exit(1);
}

static void initOnce() {
    std::call_once(sInitOnce, [] {
        XInitThreads();
        // Keep a handler someone installed before us, but never Xlib's
        // default one, which ends the program.
        XErrorHandler before = XSetErrorHandler(nullptr);
        XErrorHandler xlibDefault = XSetErrorHandler(nullptr);
        sPrevHandler = before != xlibDefault ? before : nullptr;
        XSetErrorHandler(onXError);
        XSetIOErrorHandler(onXIOError);
    });
}

Display* palx_OpenDisplay() {
    initOnce();
    return XOpenDisplay(nullptr);
}

Display* palx_Display() {
    std::call_once(sMainOnce, [] { sMainDisplay = palx_OpenDisplay(); });
    return sMainDisplay;
}

Atom palx_Atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

int palx_HaveWindowManager(Display* d) {
    Atom check = palx_Atom(d, "_NET_SUPPORTING_WM_CHECK");
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    int found = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32) {
        Window wm = *(Window*)data;
        palx_TrapErrors();
        XWindowAttributes attrs;
        int ok = XGetWindowAttributes(d, wm, &attrs);
        found = !palx_UntrapErrors(d) && ok;
    }
    if (data) XFree(data);
    return found;
}

void palx_TrapErrors() {
    tTrapping = 1;
    tTrapped = 0;
}

int palx_UntrapErrors(Display* d) {
    XSync(d, False);
    return palx_UntrapErrorsAfterReply();
}

int palx_UntrapErrorsAfterReply() {
    tTrapping = 0;
    return tTrapped;
}
