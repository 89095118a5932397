// Bounds of the frontmost application window, as capture records them per
// click: the active window of the window manager with its frame, or with no
// window manager the topmost mapped top-level window. Foreign windows may
// vanish mid-query; their errors are recorded, never fatal.
#include "platform/pal.h"
#include "platform/x11/x11_internal.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <mutex>

namespace {

std::mutex gFrontLock;
Display* gFrontDpy = nullptr;

struct WinBox {
    int left, top, right, bottom;   // outer edges, right and bottom exclusive
    long pid;                       // 0 when the window does not say
};

// Up to `count` items of a 32-bit property; returns how many were read.
int readCardinals(Window w, const char* name, Atom type, unsigned long* out, int count)
{
    Atom prop = XInternAtom(gFrontDpy, name, False);
    Atom actualType;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(gFrontDpy, w, prop, 0, count, False, type, &actualType, &format,
                           &items, &after, &data) != Success)
        return 0;
    int n = 0;
    if (data && format == 32 && actualType == type) {
        const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
        for (; n < count && n < static_cast<int>(items); n++)
            out[n] = values[n];
    }
    if (data)
        XFree(data);
    return n;
}

long windowPid(Window w)
{
    unsigned long pid = 0;
    return readCardinals(w, "_NET_WM_PID", XA_CARDINAL, &pid, 1) == 1 ? static_cast<long>(pid) : 0;
}

// A mapped top-level window that a person can see and use.
bool isUserWindow(Window w, XWindowAttributes* attr)
{
    if (!XGetWindowAttributes(gFrontDpy, w, attr))
        return false;
    return attr->map_state == IsViewable && !attr->override_redirect &&
           attr->c_class == InputOutput;
}

bool boxOfWindow(Window w, WinBox* box)
{
    XWindowAttributes attr;
    if (!isUserWindow(w, &attr))
        return false;
    Window root = DefaultRootWindow(gFrontDpy);
    int x, y;
    Window child;
    if (!XTranslateCoordinates(gFrontDpy, w, root, 0, 0, &x, &y, &child))
        return false;
    // Borders and a window manager's frame belong to what the person sees.
    unsigned long extents[4] = {0, 0, 0, 0};   // left, right, top, bottom
    readCardinals(w, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents, 4);
    int border = attr.border_width;
    box->left = x - border - static_cast<int>(extents[0]);
    box->top = y - border - static_cast<int>(extents[2]);
    box->right = x + attr.width + border + static_cast<int>(extents[1]);
    box->bottom = y + attr.height + border + static_cast<int>(extents[3]);
    box->pid = windowPid(w);
    return true;
}

bool windowManagerRuns()
{
    Window root = DefaultRootWindow(gFrontDpy);
    unsigned long check = 0, again = 0;
    if (readCardinals(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check, 1) != 1 || !check)
        return false;
    // A window manager that died leaves the root's property behind.
    return readCardinals(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &again, 1) == 1 &&
           again == check;
}

// Front to back: the managed windows, or the root's children when nobody
// manages them. Returns the count written, at most `capacity`.
int windowsFrontToBack(bool managed, Window* out, int capacity)
{
    Window root = DefaultRootWindow(gFrontDpy);
    int n = 0;
    if (managed) {
        Atom prop = XInternAtom(gFrontDpy, "_NET_CLIENT_LIST_STACKING", False);
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(gFrontDpy, root, prop, 0, 4096, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success &&
            data && format == 32) {
            const unsigned long* list = reinterpret_cast<const unsigned long*>(data);
            for (long i = static_cast<long>(items) - 1; i >= 0 && n < capacity; i--)
                out[n++] = list[i];
        }
        if (data)
            XFree(data);
        return n;
    }
    Window rootRet, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(gFrontDpy, root, &rootRet, &parent, &children, &count))
        return 0;
    for (int i = static_cast<int>(count) - 1; i >= 0 && n < capacity; i--)
        out[n++] = children[i];
    if (children)
        XFree(children);
    return n;
}

// The front window, unless the window right behind it belongs to the same
// program and is at least as large (a small panel over its main window).
bool frontBox(WinBox* box)
{
    enum { STACK_MAX = 1024 };
    static Window stack[STACK_MAX];
    bool managed = windowManagerRuns();
    int n = windowsFrontToBack(managed, stack, STACK_MAX);
    int start = 0;
    if (managed) {
        unsigned long active = 0;
        readCardinals(DefaultRootWindow(gFrontDpy), "_NET_ACTIVE_WINDOW", XA_WINDOW, &active, 1);
        if (!active || !boxOfWindow(active, box))
            return false;
        start = n;
        for (int i = 0; i < n; i++)
            if (stack[i] == active)
                start = i + 1;
    } else {
        // The capture bar is this program's, not the application's.
        int i = 0;
        while (i < n && (stack[i] == palx_CaptureBarWindow() || !boxOfWindow(stack[i], box)))
            i++;
        if (i == n)
            return false;
        start = i + 1;
    }
    for (int i = start; i < n; i++) {
        WinBox next;
        if (!boxOfWindow(stack[i], &next))
            continue;
        if (box->pid != 0 && next.pid == box->pid && next.right - next.left >= box->right - box->left &&
            next.bottom - next.top >= box->bottom - box->top)
            *box = next;
        break;
    }
    return true;
}

} // namespace

void pal_GetForegroundWinRect(PalBounds* out)
{
    if (!out)
        return;
    *out = {0, 0, 0, 0};
    std::lock_guard<std::mutex> lock(gFrontLock);
    if (!gFrontDpy)
        gFrontDpy = palx_OpenDisplay();
    if (!gFrontDpy)
        return;
    WinBox box;
    palx_TrapErrors();
    bool found = frontBox(&box);
    palx_UntrapErrors(gFrontDpy);
    if (found)
        *out = {box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
}
