// Start-up and the program window on Win32: the paths and platform code, the
// class "pal_WinClass", styles and placement of the window modes, the message
// loop, the window procedure (paint, drag rows, close requests) and the end
// of a window.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/win_internal.h"

namespace {

const char kClassName[] = "pal_WinClass";
const int kExePathMax = 295;   // characters of the module path kept

// The program's own path from the system; a path that does not fit is
// refused rather than cut, since every file the program writes hangs on it.
bool readModulePath(char* out, int size)
{
    DWORD n = GetModuleFileNameA(nullptr, out, (DWORD)size);
    if (n == 0 || n >= (DWORD)size) {
        out[0] = 0;
        return false;
    }
    out[n] = 0;
    return true;
}

void setProgramPaths(const char* path)
{
    snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s", path);
    snprintf(gpal_ProgPath, sizeof gpal_ProgPath, "%s", path);
    gpal_AppPath[0] = 0;
    char* cut = strrchr(gpal_ProgPath, '\\');
    if (cut)
        *cut = 0;
    else
        gpal_ProgPath[0] = 0;
}

// Ends the window after the loop: buffer 0 freed, the timers gone with it.
int endWindow(int code)
{
    pal_DestroyWinBuff(0);
    gpal_WinID = 0;
    palw_TimersGone();
    if (code < 0)
        exit(0);
    return code;
}

} // namespace

HWND palw_Window()
{
    return reinterpret_cast<HWND>(gpal_WinID);
}

int palw_DragBarHeight()
{
    return gpal_WinMode >= 10 ? 30 : 0;
}

void pal_InitPAL()
{
    pal_ResetTimers();
    pal_ResetBuffers();
    pal_ResetClickables();
    pal_ResetTextEdit();
    pal_ResetFontTable();
    gpal_WinID = 0;
    gpal_WinSize[0] = gpal_WinSize[1] = gpal_WinSize[2] = 0;
    gpal_WinMode = 0;
    gpal_CurrentEventHandler = nullptr;
    gpal_AlertShowing = 0;
    gpal_PlatformFlag = 10;

    char path[kExePathMax + 1];
    if (!readModulePath(path, (int)sizeof path)) {
        pal_Alert(1, "Path Too Long",
                  "The folder holding the program has a path too long to be used. Please move "
                  "the program to a folder with a shorter path.");
        exit(0);
    }
    setProgramPaths(path);
    palw_CreateFonts();
}

void palsys_ShowWindow()
{
    HWND w = palw_Window();
    if (!w)
        return;
    ShowWindow(w, SW_SHOW);
    SetForegroundWindow(w);
}

void palsys_CloseWindow()
{
    HWND w = palw_Window();
    if (w && IsWindow(w))
        DestroyWindow(w);
}

int pal_RunWindow(int mode, int x, int y, int width, int height, const char* title,
                  ScreenHandler handler)
{
    if (gpal_PlatformFlag == 0) {
        pal_Alert(1, "Need Init", "Please run 'pal_InitPAL' first");
        exit(0);
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = pal_WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);   // a class that exists already stays

    gpal_WinSize[0] = width;
    gpal_WinSize[1] = height;
    gpal_WinSize[2] = mode == 16 ? 1 : 0;
    gpal_WinMode = mode;

    int outerW = width, outerH = height;
    if (mode == 1) {
        outerW = width + 2 * GetSystemMetrics(SM_CXDLGFRAME);
        outerH = height + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
    }
    DWORD style = (mode == 15 || mode == 16)
                      ? WS_POPUP
                      : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int left = x == -1 ? (work.right - outerW) / 2 : x;
    int top = y == -1 ? (work.bottom - outerH) / 2 : y;

    HWND w = CreateWindowExA(WS_EX_LEFT, kClassName, title ? title : "", style, left, top, outerW,
                             outerH, nullptr, nullptr, instance, nullptr);
    if (!w) {
        fprintf(stderr, "Vantorile: cannot open a window (error %lu)\n",
                (unsigned long)GetLastError());
        exit(1);
    }
    if (mode == 16) {
        // The top corners rounded; the bottom ones lie below the window.
        HRGN region = CreateRoundRectRgn(0, 0, width + 1, height + 99, 11, 11);
        if (region && !SetWindowRgn(w, region, FALSE))
            DeleteObject(region);
    }
    gpal_WinID = reinterpret_cast<intptr_t>(w);
    pal_StartScreen(width, height, mode, handler, palsys_ShowWindow);

    PalEvent rec = {1, width, height, 0};
    char name[PAL_NAME_MAX] = "";
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            palsys_CloseWindow();
            break;
        }
        TranslateMessage(&msg);
        int closeRequest = 0;
        int answer = palw_HandleMessage(&msg, &rec, name, &closeRequest);
        if (closeRequest || answer == 99) {
            palsys_CloseWindow();
            break;
        }
        if (answer == 11)
            pal_UpdateWindowFromBuffer(nullptr);
        DispatchMessageA(&msg);
    }
    return endWindow(rec.code);
}

LRESULT CALLBACK pal_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool ours = window == palw_Window();
    switch (message) {
    case WM_PAINT:
    case WM_SYNCPAINT:
        if (ours)
            pal_UpdateWindowFromBuffer(nullptr);
        break;
    case WM_ERASEBKGND:
        // Buffer 0 covers the whole content: erasing to the class brush
        // after the copy would wipe the picture.
        if (ours && gpal_ImageBuffBits[0])
            return 1;
        break;
    case WM_NCHITTEST:
        if (ours && palw_DragBarHeight() > 0) {
            RECT r;
            int screenY = (int)(short)HIWORD(lParam);
            if (GetWindowRect(window, &r) && screenY - r.top <= palw_DragBarHeight())
                return HTCAPTION;
        }
        break;
    case WM_CLOSE:
        if (ours) {
            PostMessageA(window, PALW_MSG_CLOSE, 0, 0);
            return 0;
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
