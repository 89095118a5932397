// The screen grab on Windows: the whole screen copied into a top-down 24-bit
// DIB section and handed out as B, G, R bytes, rows top first.
#include <cstring>

#include "platform/win/win_internal.h"

int pal_ScreenToBGRbuffer(unsigned char* destination, const int size[2])
{
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    if (!size || size[0] != width || size[1] != height)
        return -1;
    // Rows of a 24-bit DIB are padded to 4 bytes: only widths that are a
    // multiple of 4 leave them back to back.
    if (width % 4 != 0)
        return -2;
    if (!destination)
        return -1;

    HDC screen = GetDC(nullptr);
    HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap =
        memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    int result = -1;
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY)) {
            GdiFlush();
            memcpy(destination, bits, (size_t)width * (size_t)height * 3);
            result = 1;
        }
        SelectObject(memory, previous);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    if (screen)
        ReleaseDC(nullptr, screen);
    return result;
}

// No notice of drawing here: every pass may have a change.
int pal_WaitForScreenChange(int)
{
    Sleep(0);
    return 1;
}
