// Inline pixel access shared by the buffer and drawing files: one bounds test
// per pixel, colours written in this platform's byte order.
#pragma once

#include <cstdint>

#include "platform/pal.h"

// Pixel memory of a buffer number, or null when the number is outside 0..8
// or the buffer is absent; w and h receive its size.
inline unsigned char* palx_Buffer(int buffer, int* w, int* h)
{
    if (buffer < 0 || buffer >= PAL_BUFFERS) return nullptr;
    unsigned char* bits = gpal_ImageBuffBits[buffer];
    if (!bits) return nullptr;
    *w = gpal_ImageBuffSize[buffer][0];
    *h = gpal_ImageBuffSize[buffer][1];
    return bits;
}

inline void palx_Put(unsigned char* bits, int w, int h, int64_t x, int64_t y, int red,
                     int green, int blue)
{
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = bits + ((int64_t)y * w + x) * 4;
    p[PAL_R] = (unsigned char)red;
    p[PAL_G] = (unsigned char)green;
    p[PAL_B] = (unsigned char)blue;
}

// Fills columns [x0, x1) of row y; the row and the columns are clipped here.
inline void palx_Span(unsigned char* bits, int w, int h, int64_t y, int64_t x0, int64_t x1,
                      int red, int green, int blue)
{
    if (y < 0 || y >= h) return;
    if (x0 < 0) x0 = 0;
    if (x1 > w) x1 = w;
    unsigned char* p = bits + ((int64_t)y * w + x0) * 4;
    for (int64_t x = x0; x < x1; x++, p += 4) {
        p[PAL_R] = (unsigned char)red;
        p[PAL_G] = (unsigned char)green;
        p[PAL_B] = (unsigned char)blue;
    }
}

inline int palx_Red(int colour) { return (colour >> 16) & 0xFF; }
inline int palx_Green(int colour) { return (colour >> 8) & 0xFF; }
inline int palx_Blue(int colour) { return colour & 0xFF; }
