// The loop's messages as screen events: close requests, presses in the
// content and on the drag rows, secondary clicks, releases, moves, keys and
// timer ticks, with the Windows routing of the text field being edited (no
// Tab event, a field left for another is redrawn, secondary clicks absorbed).
#include <cstring>

#include "platform/win/win_internal.h"

namespace {

int signedLow(LPARAM v)
{
    return (int)(short)LOWORD(v);
}

int signedHigh(LPARAM v)
{
    return (int)(short)HIWORD(v);
}

bool isCloseRequest(const MSG* m)
{
    switch (m->message) {
    case PALW_MSG_CLOSE:
        return true;
    case WM_NCLBUTTONDOWN:
        return m->wParam == HTCLOSE;
    case WM_SYSCOMMAND:
        return (m->wParam & 0xFFF0) == SC_CLOSE;
    }
    return false;
}

// A non-client message on the drag rows, its screen point made content
// pixels (the frameless windows' content starts at the window's corner).
bool onDragBar(const MSG* m, int* x, int* y)
{
    if (palw_DragBarHeight() <= 0 || m->wParam != HTCAPTION)
        return false;
    RECT r;
    if (!GetWindowRect(m->hwnd, &r))
        return false;
    *x = signedLow(m->lParam) - r.left;
    *y = signedHigh(m->lParam) - r.top;
    return true;
}

void resetRecord(PalEvent* rec, char* name)
{
    rec->code = 1;
    rec->x = gpal_WinSize[0];
    rec->y = gpal_WinSize[1];
    name[0] = 0;
}

int dispatch(PalSysEvent* se, PalEvent* rec, char* name)
{
    return pal_DispatchSysEvent(se, rec, name);
}

// A press goes through the shared routing; moving from one field into
// another also redraws the field left, so it loses its cursor.
int press(int x, int y, PalEvent* rec, char* name)
{
    int before = gpal_TextEditCurrSlot;
    PalSysEvent se;
    memset(&se, 0, sizeof se);
    se.kind = PALSYS_PRESS;
    se.x = x;
    se.y = y;
    int answer = dispatch(&se, rec, name);
    int after = gpal_TextEditCurrSlot;
    if (before >= 0 && before < PAL_TEXTSLOTS && after >= 0 && after != before)
        pal_DrawTextEditRect(before, gpal_TextEditHolders[before], 0,
                             gpal_TextEditRects[before][4]);
    return answer;
}

int pointer(int kind, int x, int y, PalEvent* rec, char* name)
{
    PalSysEvent se;
    memset(&se, 0, sizeof se);
    se.kind = kind;
    se.x = x;
    se.y = y;
    return dispatch(&se, rec, name);
}

int secondaryClick(int x, int y, PalEvent* rec, char* name)
{
    if (gpal_TextEditCurrSlot >= 0)
        return PAL_NOT_DELIVERED;
    PalSysEvent se;
    memset(&se, 0, sizeof se);
    se.kind = PALSYS_USER;
    se.user = PalEvent{121, x, y, 0};
    return dispatch(&se, rec, name);
}

int key(int virtualKey, PalEvent* rec, char* name)
{
    if (virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU ||
        virtualKey == VK_CAPITAL)
        return PAL_NOT_DELIVERED;
    PalEvent ev;
    ev.code = 203;
    ev.x = ((GetKeyState(VK_CAPITAL) & 1) || (GetKeyState(VK_SHIFT) & 0x8000)) ? 1 : 0;
    ev.y = (GetKeyState(VK_CONTROL) & 0x8000) ? 1 : 0;
    ev.z = (GetKeyState(VK_MENU) & 0x8000) ? 1 : 0;
    pal_MapKeyToEventCode(virtualKey, &ev);
    if (gpal_TextEditCurrSlot >= 0) {
        // Home, End, Insert and the like carry their code as character for
        // the screens; typed into a field they would insert "$", "#", "-".
        if (!palw_KeyHasCharacter(virtualKey))
            ev.x = 0;
        *rec = ev;
        name[0] = 0;
        pal_TextEditHandler(rec);   // Tab ends editing without an event here
        rec->code = 1;
        return PAL_NOT_DELIVERED;
    }
    PalSysEvent se;
    memset(&se, 0, sizeof se);
    se.kind = PALSYS_KEY;
    se.key = ev;
    return dispatch(&se, rec, name);
}

int timerTick(int n, PalEvent* rec, char* name)
{
    PalSysEvent se;
    memset(&se, 0, sizeof se);
    se.kind = PALSYS_TIMER;
    se.timer = n;
    return dispatch(&se, rec, name);
}

} // namespace

int palw_HandleMessage(const MSG* m, PalEvent* rec, char* name, int* closeRequest)
{
    resetRecord(rec, name);
    *closeRequest = 0;
    HWND w = palw_Window();
    if (!w || m->hwnd != w)
        return PAL_NOT_DELIVERED;

    if (isCloseRequest(m)) {
        *closeRequest = 1;
        PalSysEvent se;
        memset(&se, 0, sizeof se);
        se.kind = PALSYS_CLOSED;
        return dispatch(&se, rec, name);
    }
    // Timer bookkeeping runs even while an alert holds the window, so that a
    // one-tick timer still ticks only once; the tick itself is lost then.
    int timer = m->message == WM_TIMER ? palw_TimerTick(m->wParam) : 0;
    if (gpal_AlertShowing)
        return PAL_NOT_DELIVERED;

    int x = signedLow(m->lParam), y = signedHigh(m->lParam);
    switch (m->message) {
    case WM_LBUTTONDOWN:
        return press(x, y, rec, name);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // A quick second press on the drag rows arrives as a double click.
        if (onDragBar(m, &x, &y))
            return press(x, y, rec, name);
        return PAL_NOT_DELIVERED;
    case WM_RBUTTONDOWN:
        return secondaryClick(x, y, rec, name);
    case WM_LBUTTONUP:
        return pointer(PALSYS_RELEASE, x, y, rec, name);
    case WM_MOUSEMOVE:
        return pointer(PALSYS_MOVE, x, y, rec, name);
    case WM_NCMOUSEMOVE:
        if (onDragBar(m, &x, &y))
            return pointer(PALSYS_MOVE, x, y, rec, name);
        return PAL_NOT_DELIVERED;
    case WM_KEYDOWN:
        return key((int)m->wParam, rec, name);
    case WM_TIMER:
        return timer ? timerTick(timer, rec, name) : PAL_NOT_DELIVERED;
    }
    return PAL_NOT_DELIVERED;
}
