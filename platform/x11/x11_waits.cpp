// Waits for what happens on the whole screen, so that the capture's workers
// sleep instead of polling: drawing anywhere (the DAMAGE extension on the
// root window) and button presses anywhere (raw events of the X Input
// extension, which arrive whoever's window is under the pointer). Each keeps
// a connection of its own under its own lock; where the server lacks the
// extension the wait falls back to a short sleep and the plain state.
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xdamage.h>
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

// ---------------------------------------------------------------- presses

std::mutex gPressLock;
Display* gPressDpy = nullptr;
int gInputOpcode = 0;
bool gPressTried = false, gPressReady = false;

bool pressReady() {
    if (gPressTried) return gPressReady;
    gPressTried = true;
    gPressDpy = palx_OpenDisplay();
    if (!gPressDpy) return false;
    int event = 0, error = 0;
    if (!XQueryExtension(gPressDpy, "XInputExtension", &gInputOpcode, &event, &error))
        return false;
    // 2.1 and later deliver raw events even while another client grabs the pointer.
    int major = 2, minor = 2;
    if (XIQueryVersion(gPressDpy, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 1))
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    palx_TrapErrors();
    XISelectEvents(gPressDpy, DefaultRootWindow(gPressDpy), &mask, 1);
    gPressReady = !palx_UntrapErrors(gPressDpy);
    return gPressReady;
}

bool takePressEvents() {
    bool pressed = false;
    while (XPending(gPressDpy) > 0) {
        XEvent e;
        XNextEvent(gPressDpy, &e);
        XGenericEventCookie* cookie = &e.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != gInputOpcode ||
            !XGetEventData(gPressDpy, cookie))
            continue;
        if (cookie->evtype == XI_RawButtonPress) {
            const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
            if (raw->detail == 1 || raw->detail == 3) pressed = true;   // left, right
        }
        XFreeEventData(gPressDpy, cookie);
    }
    return pressed;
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

int pal_WaitForMouseButtonPress(int ms) {
    std::unique_lock<std::mutex> lock(gPressLock);
    if (!pressReady()) {
        lock.unlock();
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return (pal_GetMouseClickStatus() & 3) != 0 ? 1 : 0;
    }
    // Everything the server sent up to now is read in, so that a caller that
    // saw a press elsewhere (in its own window) finds it here too.
    if (ms <= 0) XSync(gPressDpy, False);
    bool pressed = takePressEvents();
    if (!pressed && ms > 0 && waitReadable(gPressDpy, ms)) pressed = takePressEvents();
    return pressed ? 1 : 0;
}
