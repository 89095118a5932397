// Waits for what happens on the whole screen, so that the capture's workers
// sleep instead of polling: drawing anywhere (the DAMAGE extension on the
// root window) and button presses and releases anywhere (the RECORD
// extension, which hands over each one as the server took it, with the
// pointer's place and the server's time, whoever's window is under the
// pointer and however late it is read). Each keeps connections of its own
// under its own lock; where the server lacks the extension the drawing wait
// answers "may have changed" and the button wait tells its caller to look at
// the buttons itself.
#include <X11/Xproto.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/record.h>
#include <sys/time.h>
#include <poll.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/pal.h"
#include "platform/x11/x11_internal.h"

namespace {

// Waits for readable data on the connection; false when ms ran out.
bool waitReadable(Display* d, int ms) {
    if (XPending(d) > 0) return true;
    pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    return poll(&fd, 1, ms) > 0;
}

// ---------------------------------------------------------------- drawing

std::mutex gDamageLock;
Display* gDamageDpy = nullptr;
Damage gDamage = 0;
int gDamageEventBase = 0;
bool gDamageTried = false;

bool damageReady() {
    if (gDamageTried) return gDamage != 0;
    gDamageTried = true;
    gDamageDpy = palx_OpenDisplay();
    if (!gDamageDpy) return false;
    int errorBase = 0;
    if (!XDamageQueryExtension(gDamageDpy, &gDamageEventBase, &errorBase)) return false;
    palx_TrapErrors();
    gDamage = XDamageCreate(gDamageDpy, DefaultRootWindow(gDamageDpy), XDamageReportNonEmpty);
    if (palx_UntrapErrors(gDamageDpy)) gDamage = 0;
    return gDamage != 0;
}

bool takeDamageEvents() {
    bool drawn = false;
    while (XPending(gDamageDpy) > 0) {
        XEvent e;
        XNextEvent(gDamageDpy, &e);
        if (e.type == gDamageEventBase + XDamageNotify) drawn = true;
    }
    return drawn;
}

// ---------------------------------------------------------------- buttons

std::mutex gButtonLock;
Display* gRecordControl = nullptr;   // makes the context, and syncs with the server
Display* gRecordData = nullptr;      // receives what is recorded, and nothing else
XRecordContext gRecordContext = 0;
bool gButtonTried = false, gButtonReady = false;

// Changes read but not handed out yet: one read can bring several.
enum { PENDING_CAP = 512 };
PalButtonChange gPending[PENDING_CAP];
int gPendingFirst = 0, gPendingCount = 0;

// The server stamps events with its own millisecond clock, 32 bits wide.
// Each reply read at local time L with server time S bounds the gap between
// the clocks from above (L - S takes the delivery delay on top), so the
// smallest gap seen is the best guess and never puts a change later than it
// was read.
bool gServerSeen = false;
uint32_t gServerLast = 0;
int64_t gServerMs = 0;                 // the last server time, unwrapped
int64_t gClockGapUs = INT64_MAX;       // local steady microseconds - server microseconds

int64_t steadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t unwrapServerMs(uint32_t t) {
    if (!gServerSeen) {
        gServerSeen = true;
        gServerMs = t;
    } else {
        gServerMs += (int32_t)(t - gServerLast);
    }
    gServerLast = t;
    return gServerMs;
}

void noteServerTime(uint32_t serverTime, int64_t readUs) {
    int64_t gap = readUs - unwrapServerMs(serverTime) * 1000;
    if (gap < gClockGapUs) gClockGapUs = gap;
}

// The time of day of a change, never before the one of the change before
// it: the two clocks are read a moment apart.
int64_t gLastChangeUs = INT64_MIN;

void toTimeOfDay(uint32_t serverTime, int64_t readUs, int64_t out[2]) {
    int64_t at = unwrapServerMs(serverTime) * 1000 + gClockGapUs;   // local steady time
    int64_t age = readUs - at;
    if (age < 0) age = 0;
    struct timeval now;
    gettimeofday(&now, nullptr);
    int64_t us = (int64_t)now.tv_sec * 1000000 + now.tv_usec - age;
    if (us < gLastChangeUs) us = gLastChangeUs;
    gLastChangeUs = us;
    out[0] = us / 1000000;
    out[1] = us % 1000000;
}

void takeRecorded(XPointer, XRecordInterceptData* d) {
    int64_t readUs = steadyUs();
    noteServerTime((uint32_t)d->server_time, readUs);
    if (d->category == XRecordFromServer && d->data_len * 4 >= sizeof(xEvent)) {
        const xEvent* e = reinterpret_cast<const xEvent*>(d->data);
        int type = e->u.u.type & 0x7F, button = e->u.u.detail;
        if ((type == ButtonPress || type == ButtonRelease) && (button == 1 || button == 3) &&
            gPendingCount < PENDING_CAP) {
            PalButtonChange& c = gPending[(gPendingFirst + gPendingCount) % PENDING_CAP];
            c.button = button == 1 ? 1 : 2;
            c.down = type == ButtonPress ? 1 : 0;
            c.x = e->u.keyButtonPointer.rootX;
            c.y = e->u.keyButtonPointer.rootY;
            toTimeOfDay(e->u.keyButtonPointer.time, readUs, c.time);
            gPendingCount++;
        }
    }
    XRecordFreeData(d);
}

bool buttonsReady() {
    if (gButtonTried) return gButtonReady;
    gButtonTried = true;
    gRecordControl = palx_OpenDisplay();
    gRecordData = palx_OpenDisplay();
    if (!gRecordControl || !gRecordData) return false;
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(gRecordControl, &major, &minor)) return false;
    XRecordRange* range = XRecordAllocRange();
    if (!range) return false;
    range->device_events.first = ButtonPress;
    range->device_events.last = ButtonRelease;
    XRecordClientSpec clients = XRecordAllClients;
    palx_TrapErrors();
    gRecordContext = XRecordCreateContext(gRecordControl, 0, &clients, 1, &range, 1);
    bool failed = palx_UntrapErrors(gRecordControl) != 0;
    XFree(range);
    if (failed || gRecordContext == 0) return false;
    // The first reply comes back before this returns; the rest are read in
    // as they arrive, by the waits below.
    gButtonReady = XRecordEnableContextAsync(gRecordData, gRecordContext, takeRecorded, nullptr) != 0;
    return gButtonReady;
}

bool handOut(PalButtonChange* out) {
    if (gPendingCount == 0) return false;
    *out = gPending[gPendingFirst];
    gPendingFirst = (gPendingFirst + 1) % PENDING_CAP;
    gPendingCount--;
    return true;
}

}  // namespace

int pal_WaitForScreenChange(int ms) {
    std::lock_guard<std::mutex> lock(gDamageLock);
    if (!damageReady()) {
        std::this_thread::yield();
        return 1;
    }
    bool drawn = takeDamageEvents();
    if (!drawn && ms > 0 && waitReadable(gDamageDpy, ms)) drawn = takeDamageEvents();
    if (!drawn) return 0;
    // Cleared before the caller grabs: whatever is drawn from now on, even
    // during the grab, comes as a new notice. A notice that arrives during
    // the sync stays queued for the next call: the server sends none again
    // until the damage is cleared once more.
    XDamageSubtract(gDamageDpy, gDamage, None, None);
    XSync(gDamageDpy, False);
    return 1;
}

int pal_WaitForMouseButtonChange(int ms, PalButtonChange* out) {
    std::unique_lock<std::mutex> lock(gButtonLock);
    if (!buttonsReady()) {
        lock.unlock();
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return -1;
    }
    if (handOut(out)) return 1;
    if (ms <= 0) {
        // A round trip on the other connection: whatever the server took
        // before it answers is on its way to this one by then, recorded
        // data being sent before any reply of the same turn.
        XSync(gRecordControl, False);
        XRecordProcessReplies(gRecordData);
        return handOut(out) ? 1 : 0;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        XRecordProcessReplies(gRecordData);
        if (handOut(out)) return 1;
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                       until - std::chrono::steady_clock::now())
                       .count();
        if (left <= 0) return 0;
        pollfd fd = {ConnectionNumber(gRecordData), POLLIN, 0};
        if (poll(&fd, 1, left) <= 0) return 0;
    }
}
