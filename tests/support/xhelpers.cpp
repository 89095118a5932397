// X test helpers: see xhelpers.h.
#include "support/xhelpers.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// One connection of the helpers' own, never shared with the program under test.
static Display* helperDisplay() {
    // The connection is opened on first use and kept for the process; a failed open stays null and
    // is not tried again.
    static std::once_flag once;
    static Display* d = nullptr;
    std::call_once(once, [] {
        // Has to come before the other Xlib calls, or Xlib's own locking is not set up for
        // threads.
        XInitThreads();
        d = XOpenDisplay(nullptr);
    });
    return d;
}
// Serialises requests on the shared connection. It is not recursive, so code holding it must not
// call another helper that locks; findNamed relies on its caller to hold it.
static std::mutex sLock;

bool xDisplayAvailable() {
    const char* name = getenv("DISPLAY");
    return name && *name && helperDisplay() != nullptr;
}

bool xScreenSize(int* width, int* height) {
    Display* d = helperDisplay();
    if (!d) return false;
    std::lock_guard<std::mutex> hold(sLock);
    *width = DisplayWidth(d, DefaultScreen(d));
    *height = DisplayHeight(d, DefaultScreen(d));
    return true;
}

// The result is pclose's wait status, so an exit code of 1 comes back as 256; 0 is success, and -1
// also covers a pipe that could not be opened.
int xdo(const std::string& args) {
    std::string cmd = "xdotool " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (status != 0) fprintf(stderr, "xdotool %s: %s\n", args.c_str(), out.c_str());
    return status;
}

// Error output is not captured unless the command redirects it, and the exit status is dropped.
std::string xRun(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

bool xWaitUntil(const std::function<bool()>& cond, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so it runs at least once even with ms 0. The
    // deadline is only looked at between tests, so a slow condition can overrun it.
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Searches depth first from w and returns the first viewable match, or 0. A window with the right
// title that is not viewable does not end the search: its children and siblings are still tried.
static Window findNamed(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        int same = strcmp(name, title) == 0;
        XFree(name);
        if (same) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
        }
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; i++) found = findNamed(d, kids[i], title);
        if (kids) XFree(kids);
    }
    return found;
}

unsigned long xWaitForWindowNamed(const char* title, int ms) {
    Window found = 0;
    xWaitUntil(
        [&] {
            // Locked for one search at a time, so other threads can use the helpers while the poll
            // sleeps.
            std::lock_guard<std::mutex> lock(sLock);
            Display* d = helperDisplay();
            found = findNamed(d, DefaultRootWindow(d), title);
            return found != 0;
        },
        ms);
    return found;
}

bool xWaitViewable(unsigned long window, int ms) {
    return xWaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(sLock);
            XWindowAttributes a;
            return XGetWindowAttributes(helperDisplay(), window, &a) && a.map_state == IsViewable;
        },
        ms);
}

bool xWindowGeometry(unsigned long window, XWinGeometry* out) {
    std::lock_guard<std::mutex> lock(sLock);
    Display* d = helperDisplay();
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a)) return false;
    Window child;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame. Translating the window's own origin gives root coordinates: an inside at 4, 24 in a
    // borderless frame at 100, 100 yields 104, 124.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    out->x = x;
    out->y = y;
    out->width = a.width;
    out->height = a.height;
    return true;
}

int xPointInsideShape(unsigned long window, int x, int y) {
    std::lock_guard<std::mutex> lock(sLock);
    Display* d = helperDisplay();
    int count = 0, ordering = 0;
    XRectangle* r = XShapeGetRectangles(d, window, ShapeBounding, &count, &ordering);
    int inside = 0;
    // The shape is a union of rectangles, so one hit is enough. Right and bottom edges are
    // exclusive: x 10 with width 5 covers 10 to 14.
    for (int i = 0; i < count && !inside; i++)
        inside = x >= r[i].x && x < r[i].x + r[i].width && y >= r[i].y && y < r[i].y + r[i].height;
    if (r) XFree(r);
    return inside;
}

void xSendDeleteWindow(unsigned long window) {
    std::lock_guard<std::mutex> lock(sLock);
    Display* d = helperDisplay();
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    XSendEvent(d, window, False, NoEventMask, &e);
    // No reply is awaited, so without the flush the request could stay in Xlib's buffer.
    XFlush(d);
}

unsigned long xOpenPlacedWindow(Display* dpy, int x, int y, int w, int h, unsigned long background,
                                const char* title, long eventMask, GC* gc) {
    XSetWindowAttributes a;
    a.background_pixel = background;
    a.border_pixel = 0;
    a.event_mask = eventMask;
    unsigned long mask = CWBackPixel | CWBorderPixel | (eventMask ? CWEventMask : 0);
    Window win = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, w, h, 0, CopyFromParent, InputOutput,
                               CopyFromParent, mask, &a);
    XStoreName(dpy, win, title);
    // Placed where it was asked for, as an application window would be.
    XSizeHints hints;
    // Set before mapping, because a window manager reads the hints when it handles the map
    // request.
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(dpy, win, &hints);
    XMapRaised(dpy, win);
    *gc = XCreateGC(dpy, win, 0, nullptr);
    // Waits until the server has handled the requests, so the id is valid on other connections
    // too. A window manager may still delay the mapping; xWaitViewable covers that.
    XSync(dpy, False);
    return win;
}
