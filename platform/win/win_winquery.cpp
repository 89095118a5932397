// Displays and windows on Windows: display count, screen and work area,
// frame thickness, the program window's rectangle, the foreground window,
// minimising and the title.
#include "platform/win/win_internal.h"

int pal_GetDisplayCount()
{
    return GetSystemMetrics(SM_CMONITORS);
}

void pal_GetAvailableScreenPixels(int mode, PalBounds* out)
{
    if (!out)
        return;
    out->left = 0;
    out->top = 0;
    if (mode == 0) {
        out->right = GetSystemMetrics(SM_CXSCREEN);
        out->bottom = GetSystemMetrics(SM_CYSCREEN);
    } else if (mode == 1) {
        RECT work;
        if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
            out->left = work.left;
            out->top = work.top;
            out->right = work.right;
            out->bottom = work.bottom;
        } else {
            out->right = GetSystemMetrics(SM_CXSCREEN);
            out->bottom = GetSystemMetrics(SM_CYSCREEN);
        }
    }
}

int pal_GetWindowBorderThickness(int side)
{
    switch (side) {
    case 0:
    case 2:
        return GetSystemMetrics(SM_CXDLGFRAME);
    case 1:
        return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYDLGFRAME);
    case 3:
        return GetSystemMetrics(SM_CYDLGFRAME);
    }
    return 0;
}

void pal_GetPalWindowRect(PalRect* out)
{
    if (!out)
        return;
    *out = PalRect{0, 0, 0, 0};
    RECT r;
    HWND w = palw_Window();
    if (w && GetWindowRect(w, &r))
        *out = PalRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void pal_GetForegroundWinRect(PalBounds* out)
{
    if (!out)
        return;
    *out = PalBounds{0, 0, 0, 0};
    HWND front = GetForegroundWindow();
    RECT r;
    if (front && GetWindowRect(front, &r))
        *out = PalBounds{r.left, r.top, r.right, r.bottom};
}

int pal_IsPwinForegroundWin()
{
    HWND w = palw_Window();
    return w && GetForegroundWindow() == w ? 1 : 0;
}

void pal_MinimizeWindow()
{
    HWND w = palw_Window();
    if (w)
        ShowWindow(w, SW_MINIMIZE);
}

void pal_SetWindowTitle(const char* title)
{
    HWND w = palw_Window();
    if (w)
        SetWindowTextA(w, title ? title : "");
}
