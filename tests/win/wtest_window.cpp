// A Windows window for tests/win/xtest_wine.cpp to drive from outside:
//   wtest_window.exe RESULTS loop   a titled window (mode 1) with two colour
//       halves, a clickable rectangle, two text fields and timers; S makes it
//       click itself with synthetic input, F reports the fields' texts
//   wtest_window.exe RESULTS drag   a frameless window with cut top corners
//       (mode 16); R reports the window's rectangle, C sends it WM_CLOSE
//   wtest_window.exe RESULTS alert  a titled window with a repeating timer;
//       A shows an alert that holds the window's input (mode 0)
// Every event the screen receives is written to RESULTS as one line.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/pal.h"

namespace {

FILE* gOut = nullptr;
int gTimer2Ticks = 0;
int gProbed = 0;
int gField2 = -1;

void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(gOut, format, args);
    va_end(args);
    fputc('\n', gOut);
    fflush(gOut);
}

void sayReady()
{
    POINT origin = {0, 0};
    ClientToScreen((HWND)gpal_WinID, &origin);
    PalRect r;
    pal_GetPalWindowRect(&r);
    say("READY %ld %ld %d %d %d %d", origin.x, origin.y, r.x, r.y, r.w, r.h);
}

void sayEvent(const PalEvent* ev, const char* name)
{
    say("EV %d %d %d %d %s", ev->code, ev->x, ev->y, ev->z, name[0] ? name : "-");
}

// Black pixels (the text cursor) inside a field's rectangle of buffer 0.
int blackPixels(const PalRect& r)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) {
            int rgb[3];
            pal_GetBufferPixelRGB(0, x, y, rgb);
            n += rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
        }
    return n;
}

const PalRect kField1 = {20, 140, 120, 18}, kField2 = {170, 140, 120, 18};

void clickSelf()
{
    POINT origin = {0, 0};
    ClientToScreen((HWND)gpal_WinID, &origin);
    int point[2] = {(int)origin.x + 250, (int)origin.y + 100};
    pal_GetOrSetCursorPos(83, point);
    DWORD t0 = GetTickCount();
    pal_ClickMouse(2);
    say("CLICK2 %lu", (unsigned long)(GetTickCount() - t0));
}

int loopHandler(PalEvent* ev, char* name)
{
    switch (ev->code) {
    case 1:
        pag_FillRect(0, 0, 0, 160, ev->y, 0xFF0000);
        pag_FillRect(0, 160, 0, 160, ev->y, 0x0000FF);
        pal_MarkClickableRect("Red", 10, 10, 100, 60);
        pal_MarkTextEditRect("F1", &kField1, "", 99, 0xFFFFFF);
        gField2 = pal_MarkTextEditRect("F2", &kField2, "", 99, 0xFFFFFF);
        pal_SetTimer(1, 300, 0);
        pal_SetTimer(2, 100, 1);
        pal_SetTimer(3, 40, 1);
        sayReady();
        return 11;
    case 32:
        if (ev->x == 2) {
            if (++gTimer2Ticks == 5)
                pal_DisableTimer(2);
            say("T2 %d", gTimer2Ticks);
            return 0;
        }
        if (ev->x == 3) {
            // Once the second field is being edited, the first must show no cursor.
            if (!gProbed && gpal_TextEditCurrSlot == gField2 && gField2 >= 0) {
                gProbed = 1;
                pal_DisableTimer(3);
                say("F1CURSOR %d", blackPixels(kField1));
            }
            return 0;
        }
        break;
    case 203:
        if (ev->z == 'S' && ev->y == 0) {
            sayEvent(ev, name);
            clickSelf();
            return 0;
        }
        if (ev->z == 'F') {
            char a[PAL_TEXTHOLDER], b[PAL_TEXTHOLDER];
            pal_GetMarkedTextEdit("F1", a);
            pal_GetMarkedTextEdit("F2", b);
            say("FIELDS [%s] [%s]", a, b);
        }
        break;
    }
    sayEvent(ev, name);
    return 0;
}

int dragHandler(PalEvent* ev, char* name)
{
    if (ev->code == 1) {
        pag_FillRect(0, 0, 0, ev->x, ev->y, 0x00AA00);
        sayReady();
        return 11;
    }
    sayEvent(ev, name);
    if (ev->code == 203 && ev->z == 'R') {
        PalRect r;
        pal_GetPalWindowRect(&r);
        say("RECT %d %d %d %d", r.x, r.y, r.w, r.h);
    }
    // A close asked for the way other programs ask it (WM_CLOSE sent, not posted).
    if (ev->code == 203 && ev->z == 'C')
        SendMessageA((HWND)gpal_WinID, WM_CLOSE, 0, 0);
    return 0;
}

int alertHandler(PalEvent* ev, char* name)
{
    switch (ev->code) {
    case 1:
        pag_FillRect(0, 0, 0, ev->x, ev->y, 0x808080);
        pal_SetTimer(2, 100, 1);
        sayReady();
        return 11;
    case 32:
        say("T2 %d", ++gTimer2Ticks);
        return 0;
    case 203:
        if (ev->z == 'A') {
            int result = pal_Alert(0, "Wait - Vantorile", "Input waits for this alert.");
            say("ALERT %d %d", result, gpal_AlertShowing.load());
            return 0;
        }
        break;
    }
    sayEvent(ev, name);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || !(gOut = fopen(argv[1], "wb"))) {
        fprintf(stderr, "usage: wtest_window RESULTS loop|drag|alert\n");
        return 2;
    }
    pal_InitPAL();
    if (strcmp(argv[2], "drag") == 0)
        pal_RunWindow(16, 400, 300, 300, 200, "Drag - Vantorile", dragHandler);
    else if (strcmp(argv[2], "alert") == 0)
        pal_RunWindow(1, 300, 200, 300, 200, "Alert - Vantorile", alertHandler);
    else
        pal_RunWindow(1, 200, 150, 320, 200, "Loop - Vantorile", loopHandler);
    say("RETURNED");
    return 0;
}
