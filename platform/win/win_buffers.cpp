// Pixel buffers on Windows: each a top-down 32-bit DIB section selected into
// its own memory device context (half-tone stretching), so that GDI draws
// text and scaled copies into the same memory the shared pixel code writes;
// the copy of buffer 0 to the window and the scaled copy into buffer 0.
#include <cstdint>

#include "platform/win/win_internal.h"

namespace {

struct BufferGdi {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};

BufferGdi sGdi[PAL_BUFFERS];

// Far beyond any screen or capture: refused rather than attempted.
const uint64_t kMaxBufferBytes = (uint64_t)1 << 31;

} // namespace

HDC palw_BufferDC(int buffer)
{
    if (buffer < 0 || buffer >= PAL_BUFFERS || !gpal_ImageBuffBits[buffer])
        return nullptr;
    return sGdi[buffer].dc;
}

void pal_ResetBuffers()
{
    for (int b = 0; b < PAL_BUFFERS; b++)
        pal_DestroyWinBuff(b);
}

void pal_InitWinBuf(int buffer, int width, int height)
{
    if (buffer < 0 || buffer >= PAL_BUFFERS)
        return;
    if (width == 0 || height == 0) {
        pal_Alert(0, "ZeroBuffer", "Cannot create zero-sized buffer in pal_InitWinBuf()");
        return;
    }
    if (width < 0 || height < 0)
        return;
    pal_DestroyWinBuff(buffer);
    if ((uint64_t)width * (uint64_t)height * 4u > kMaxBufferBytes)
        return;

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // rows top first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        DeleteDC(dc);
        return;
    }
    sGdi[buffer].dc = dc;
    sGdi[buffer].bitmap = bitmap;
    sGdi[buffer].previous = SelectObject(dc, bitmap);
    gpal_ImageBuffBits[buffer] = static_cast<unsigned char*>(bits);
    gpal_ImageBuffSize[buffer][0] = width;
    gpal_ImageBuffSize[buffer][1] = height;
}

void pal_DestroyWinBuff(int buffer)
{
    if (buffer < 0 || buffer >= PAL_BUFFERS)
        return;
    BufferGdi& g = sGdi[buffer];
    if (g.dc) {
        GdiFlush();
        if (g.previous)
            SelectObject(g.dc, g.previous);
        DeleteDC(g.dc);
    }
    if (g.bitmap)
        DeleteObject(g.bitmap);
    g.dc = nullptr;
    g.bitmap = nullptr;
    g.previous = nullptr;
    gpal_ImageBuffBits[buffer] = nullptr;
    gpal_ImageBuffSize[buffer][0] = 0;
    gpal_ImageBuffSize[buffer][1] = 0;
}

void pal_UpdateWindowFromBuffer(const PalRect* r)
{
    HWND w = palw_Window();
    HDC source = palw_BufferDC(0);
    if (!w || !source)
        return;
    PalRect whole = {0, 0, gpal_WinSize[0], gpal_WinSize[1]};
    if (!r)
        r = &whole;
    if (r->w <= 0 || r->h <= 0)
        return;
    HDC dc = GetDC(w);
    if (!dc)
        return;
    BitBlt(dc, r->x, r->y, r->w, r->h, source, r->x, r->y, SRCCOPY);
    ReleaseDC(w, dc);
}

void pal_ScaleBufferOntoMainBuffer(int buffer, const PalRect* r)
{
    HDC source = palw_BufferDC(buffer);
    HDC target = palw_BufferDC(0);
    if (!source || !target || !r || r->w <= 0 || r->h <= 0)
        return;
    StretchBlt(target, r->x, r->y, r->w, r->h, source, 0, 0, gpal_ImageBuffSize[buffer][0],
               gpal_ImageBuffSize[buffer][1], SRCCOPY);
    // The shared pixel code reads the memory next: the stretch must be done.
    GdiFlush();
}
