// The nine pixel buffers' tables and per-pixel access. Pixel memory is
// width x height x 4 bytes, rows top first; each binding makes and frees it
// (buffer_memory.cpp, or platform/win/ where GDI needs it in a DIB section).
#include <cstdint>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "platform/pixel_access.h"

int gpal_ImageBuffSize[PAL_BUFFERS][2];
unsigned char* gpal_ImageBuffBits[PAL_BUFFERS];

void pal_SetBufferPixelRGB(int buffer, int x, int y, int red, int green, int blue)
{
    int w, h;
    unsigned char* bits = palx_Buffer(buffer, &w, &h);
    if (bits) palx_Put(bits, w, h, x, y, red, green, blue);
}

void pal_SetBufferPixelLongColor(int buffer, int x, int y, int colour)
{
    pal_SetBufferPixelRGB(buffer, x, y, palx_Red(colour), palx_Green(colour), palx_Blue(colour));
}

void pal_GetBufferPixelRGB(int buffer, int x, int y, int out[3])
{
    if (!out) return;
    out[0] = out[1] = out[2] = 0;
    int w, h;
    unsigned char* bits = palx_Buffer(buffer, &w, &h);
    if (!bits || x < 0 || y < 0 || x >= w || y >= h) return;
    const unsigned char* p = bits + ((int64_t)y * w + x) * 4;
    out[0] = p[PAL_R];
    out[1] = p[PAL_G];
    out[2] = p[PAL_B];
}
