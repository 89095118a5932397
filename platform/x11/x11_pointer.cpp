// The system cursor: its position, moves, synthetic left-button presses and
// releases (XTest), and the state of the left and right buttons. Workers use
// it during capture and test runs, so it keeps its own connection.
#include "platform/pal.h"
#include "platform/x11/x11_internal.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <mutex>

namespace {

enum { OP_MOVE = 83, PRESS_WAIT_MS = 50 };

std::mutex gPointerLock;
Display* gPointerDpy = nullptr;
int gHasXTest = -1;   // unknown until the first synthetic event

bool pointerDisplay()
{
    if (!gPointerDpy)
        gPointerDpy = palx_OpenDisplay();
    return gPointerDpy != nullptr;
}

bool queryPointer(int point[2], unsigned int* mask)
{
    Window root = DefaultRootWindow(gPointerDpy), rootRet, child;
    int rx, ry, wx, wy;
    unsigned int state = 0;
    if (!XQueryPointer(gPointerDpy, root, &rootRet, &child, &rx, &ry, &wx, &wy, &state))
        return false;
    if (point) {
        point[0] = rx;
        point[1] = ry;
    }
    if (mask)
        *mask = state;
    return true;
}

void fakeLeftButton(bool press)
{
    {
        std::lock_guard<std::mutex> lock(gPointerLock);
        if (!pointerDisplay())
            return;
        if (gHasXTest < 0) {
            int ev, err, major, minor;
            gHasXTest = XTestQueryExtension(gPointerDpy, &ev, &err, &major, &minor) ? 1 : 0;
        }
        if (!gHasXTest)
            return;
        // The server presses at the pointer's current place, as a real button would.
        palx_TrapErrors();
        XTestFakeButtonEvent(gPointerDpy, 1, press ? True : False, CurrentTime);
        palx_UntrapErrors(gPointerDpy);
    }
    if (press) {
        // The press must be seen as held before a release follows it.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PRESS_WAIT_MS);
        while (std::chrono::steady_clock::now() < until)
            pal_ForfeitThreadExecution();
    }
}

} // namespace

void pal_GetOrSetCursorPos(int op, int point[2])
{
    if (!point)
        return;
    std::lock_guard<std::mutex> lock(gPointerLock);
    if (!pointerDisplay())
        return;
    if (op == OP_MOVE) {
        // A warp reaches the clients as ordinary motion, so the window's
        // loop sees the move like a real one.
        palx_TrapErrors();
        XWarpPointer(gPointerDpy, None, DefaultRootWindow(gPointerDpy), 0, 0, 0, 0, point[0],
                     point[1]);
        palx_UntrapErrors(gPointerDpy);
        return;
    }
    queryPointer(point, nullptr);
}

void pal_ClickMouseSingleAction(int action, int clickState)
{
    // X clients count double clicks by timing themselves: the click state of
    // the second click needs no field of its own here.
    (void)clickState;
    fakeLeftButton(action == 1);
}

void pal_ClickMouse(int type)
{
    switch (type) {
    case 1:
        pal_ClickMouseSingleAction(1, 1);
        pal_ClickMouseSingleAction(0, 1);
        break;
    case 10:
        pal_ClickMouseSingleAction(1, 1);
        break;
    case 11:
        pal_ClickMouseSingleAction(0, 1);
        break;
    case 2:
        pal_ClickMouseSingleAction(1, 1);
        pal_ClickMouseSingleAction(0, 1);
        pal_ClickMouseSingleAction(1, 2);
        pal_ClickMouseSingleAction(0, 2);
        break;
    default:
        break;
    }
}

int pal_GetMouseClickStatus()
{
    std::lock_guard<std::mutex> lock(gPointerLock);
    if (!pointerDisplay())
        return 0;
    unsigned int mask = 0;
    if (!queryPointer(nullptr, &mask))
        return 0;
    return ((mask & Button1Mask) ? 1 : 0) | ((mask & Button3Mask) ? 2 : 0);
}
