// The event wait and the decoding of X events into decoded events: drain
// the queue, then sleep in poll() on the connection and a self-pipe until
// the next timer deadline; events posted by other threads come through the
// pipe. Routing to screens is the shared dispatch's business.
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "platform/pal_test.h"
#include "platform/x11/x11_internal.h"

// Posted events: a fixed ring guarded by a lock; one pipe byte per post wakes
// the loop.
enum { POSTED_CAP = 1024 };
static PalEvent sPosted[POSTED_CAP];
static int sPostedHead = 0, sPostedCount = 0;
static std::mutex sPostedLock;
static int sPipe[2] = {-1, -1};
static std::once_flag sPipeOnce;

static void ensurePipe() {
    std::call_once(sPipeOnce, [] {
        if (pipe(sPipe) != 0) {
            sPipe[0] = sPipe[1] = -1;
            return;
        }
        for (int fd : sPipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    });
}

void palsys_PostEvent(const PalEvent& ev) {
    ensurePipe();
    {
        std::lock_guard<std::mutex> lock(sPostedLock);
        if (sPostedCount == POSTED_CAP) return;   // a loop this far behind loses the newest
        sPosted[(sPostedHead + sPostedCount) % POSTED_CAP] = ev;
        sPostedCount++;
    }
    if (sPipe[1] >= 0) {
        char byte = 1;
        ssize_t r = write(sPipe[1], &byte, 1);
        (void)r;   // a full pipe already wakes the loop
    }
}

int pal_TestKeptDescriptors(int* out, int max) {
    int kept[4] = {sPipe[0], sPipe[1], -1, -1};
    palx_ClipboardWakePipe(kept + 2);
    int n = 0;
    for (int fd : kept)
        if (fd >= 0 && n < max) out[n++] = fd;
    return n;
}

static std::thread::id sWindowThread;

void palx_MarkWindowThread() { sWindowThread = std::this_thread::get_id(); }

void palx_WakeLoopIfForeignThread() {
    if (std::this_thread::get_id() == sWindowThread) return;
    ensurePipe();
    if (sPipe[1] >= 0) {
        char byte = 0;
        ssize_t r = write(sPipe[1], &byte, 1);
        (void)r;
    }
}

static int takePosted(PalSysEvent* out) {
    PalEvent ev;
    {
        std::lock_guard<std::mutex> lock(sPostedLock);
        if (sPostedCount == 0) return 0;
        ev = sPosted[sPostedHead];
        sPostedHead = (sPostedHead + 1) % POSTED_CAP;
        sPostedCount--;
    }
    pal_PostedToSysEvent(&ev, out);
    return 1;
}

static void drainPipe() {
    char buf[256];
    while (sPipe[0] >= 0 && read(sPipe[0], buf, sizeof buf) > 0) {
    }
}

static void decode(Display* d, XEvent* e, PalSysEvent* out) {
    out->kind = PALSYS_NONE;
    if (palx_IsKeyboardChange(e)) return;
    if (e->type == MappingNotify) {
        // Another layout, or another keyboard: its keys sit at other places.
        XRefreshKeyboardMapping(&e->xmapping);
        if (e->xmapping.request == MappingKeyboard) palx_KeyboardChanged();
        return;
    }
    Window win = palx_Window();
    if (!win || e->xany.window != win) return;   // a window closed earlier
    if (palx_CaptureBarTakesEvent(d, e)) return;
    switch (e->type) {
    case ButtonPress:
        // Left and right only: the middle button and the wheel mean nothing
        // to a screen.
        if (e->xbutton.button != Button1 && e->xbutton.button != Button3) return;
        if (!gpal_AlertShowing && gpal_WinMode >= 10 && e->xbutton.button == Button1 &&
            e->xbutton.y >= 0 && e->xbutton.y < 30)
            palx_DragWindow(&e->xbutton);
        out->kind = PALSYS_PRESS;
        out->x = e->xbutton.x;
        out->y = e->xbutton.y;
        // The right button is how a Linux user asks for what a Mac user gets
        // with Control held: it takes the Control-click's road (a text field
        // still edits, anywhere else it is a secondary click).
        out->control = (e->xbutton.state & ControlMask) != 0 || e->xbutton.button == Button3;
        out->command = (e->xbutton.state & (Mod1Mask | Mod4Mask)) != 0;
        return;
    case ButtonRelease:
        if (e->xbutton.button != Button1 && e->xbutton.button != Button3) return;
        out->kind = PALSYS_RELEASE;
        out->x = e->xbutton.x;
        out->y = e->xbutton.y;
        return;
    case MotionNotify: {
        // Only the newest position of a run of moves matters.
        XEvent next;
        while (XEventsQueued(d, QueuedAlready) > 0) {
            XPeekEvent(d, &next);
            if (next.type != MotionNotify || next.xany.window != win) break;
            XNextEvent(d, e);
        }
        out->kind = PALSYS_MOVE;
        out->x = e->xmotion.x;
        out->y = e->xmotion.y;
        return;
    }
    case KeyPress:
        palx_DecodeKey(&e->xkey, out);
        return;
    case Expose:
        if (e->xexpose.count == 0) out->kind = PALSYS_EXPOSE;
        return;
    case ClientMessage:
        if (e->xclient.message_type == palx_Atom(d, "WM_PROTOCOLS") &&
            (Atom)e->xclient.data.l[0] == palx_Atom(d, "WM_DELETE_WINDOW"))
            out->kind = PALSYS_CLOSED;
        return;
    case DestroyNotify:
        if (e->xdestroywindow.window == win) {
            palx_WindowGone();
            out->kind = PALSYS_CLOSED;
        }
        return;
    default:
        return;
    }
}

int palsys_QueuedEventCount() {
    Display* d = palx_Display();
    int count = d ? XEventsQueued(d, QueuedAfterReading) : 0;
    std::lock_guard<std::mutex> lock(sPostedLock);
    return count + sPostedCount;
}

void palsys_WaitNextEvent(PalSysEvent* out, int timeoutMs) {
    memset(out, 0, sizeof *out);
    Display* d = palx_Display();
    if (!d) {
        out->kind = PALSYS_FAILED;
        return;
    }
    ensurePipe();
    for (;;) {
        if (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            decode(d, &e, out);
            return;
        }
        if (takePosted(out)) return;
        struct pollfd fds[2];
        fds[0].fd = ConnectionNumber(d);
        fds[0].events = POLLIN;
        fds[0].revents = 0;
        fds[1].fd = sPipe[0];
        fds[1].events = POLLIN;
        fds[1].revents = 0;
        int r = poll(fds, sPipe[0] >= 0 ? 2 : 1, timeoutMs);
        if (r == 0) return;                       // the next timer is due
        if (r < 0) {
            if (errno == EINTR) return;
            out->kind = PALSYS_FAILED;
            return;
        }
        if (fds[1].revents) drainPipe();
        if (fds[0].revents & (POLLERR | POLLNVAL)) {
            out->kind = PALSYS_FAILED;
            return;
        }
        // Readable connection: XPending reads it at the top of the loop.
    }
}
