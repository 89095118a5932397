// The system cursor and synthetic left-button input on Windows, and the
// mouse buttons' state.
#include "platform/win/win_internal.h"

namespace {

const DWORD kPressWaitMs = 70;

void leftButton(bool press)
{
    mouse_event(press ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    if (press)
        Sleep(kPressWaitMs);
}

} // namespace

void pal_GetOrSetCursorPos(int op, int point[2])
{
    if (!point)
        return;
    if (op == 83) {
        // The system reports the move to the window under the cursor.
        SetCursorPos(point[0], point[1]);
        return;
    }
    POINT p;
    if (GetCursorPos(&p)) {
        point[0] = (int)p.x;
        point[1] = (int)p.y;
    }
}

void pal_ClickMouseSingleAction(int action, int clickState)
{
    (void)clickState;
    leftButton(action == 1);
}

void pal_ClickMouse(int type)
{
    switch (type) {
    case 1:
        leftButton(true);
        leftButton(false);
        break;
    case 10:
        leftButton(true);
        break;
    case 11:
        leftButton(false);
        break;
    case 2:
        for (int i = 0; i < 2; i++) {
            leftButton(true);
            leftButton(false);
        }
        break;
    }
}

int pal_GetMouseClickStatus()
{
    int status = 0;
    if (GetKeyState(VK_LBUTTON) & 0x8000)
        status |= 1;
    if (GetKeyState(VK_RBUTTON) & 0x8000)
        status |= 2;
    return status;
}

// Windows gives no notice of presses in other programs' windows without a
// hook: a short rest, and the caller looks at the buttons itself.
int pal_WaitForMouseButtonChange(int ms, PalButtonChange* out)
{
    (void)out;
    if (ms > 0)
        Sleep(1);
    return -1;
}
