// The nine pixel buffers: creation, release, start-up reset and per-pixel
// access. Pixel memory is width x height x 4 bytes, rows top first.
#include <cstdint>
#include <cstdlib>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "platform/pixel_access.h"

static const uint64_t kMaxBufferBytes = (uint64_t)1 << 32;

int gpal_ImageBuffSize[PAL_BUFFERS][2];
unsigned char* gpal_ImageBuffBits[PAL_BUFFERS];

void pal_ResetBuffers()
{
    for (int b = 0; b < PAL_BUFFERS; b++) pal_DestroyWinBuff(b);
}

void pal_InitWinBuf(int buffer, int width, int height)
{
    if (buffer < 0 || buffer >= PAL_BUFFERS) return;
    if (width == 0 || height == 0) {
        pal_Alert(0, "ZeroBuffer", "Cannot create zero-sized buffer in pal_InitWinBuf()");
        return;
    }
    if (width < 0 || height < 0) return;

    // The old picture goes first so that a large replacement does not need
    // both in memory at once.
    pal_DestroyWinBuff(buffer);
    // Far beyond any screen or capture: refused rather than attempted.
    uint64_t bytes = (uint64_t)width * (uint64_t)height * 4u;
    if (bytes > kMaxBufferBytes || bytes > (uint64_t)SIZE_MAX) return;
    unsigned char* bits = (unsigned char*)calloc((size_t)bytes, 1);
    if (!bits) return;
    gpal_ImageBuffBits[buffer] = bits;
    gpal_ImageBuffSize[buffer][0] = width;
    gpal_ImageBuffSize[buffer][1] = height;
}

void pal_DestroyWinBuff(int buffer)
{
    if (buffer < 0 || buffer >= PAL_BUFFERS) return;
    free(gpal_ImageBuffBits[buffer]);
    gpal_ImageBuffBits[buffer] = nullptr;
    gpal_ImageBuffSize[buffer][0] = 0;
    gpal_ImageBuffSize[buffer][1] = 0;
}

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
