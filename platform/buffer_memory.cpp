// Pixel buffer memory for the bindings that draw with the program's own code
// (the POSIX side): creation, release and the start-up reset over plain
// zeroed memory. The Windows binding makes its buffers as DIB sections.
#include <cstdint>
#include <cstdlib>

#include "platform/pal.h"
#include "platform/pal_internal.h"

static const uint64_t kMaxBufferBytes = (uint64_t)1 << 32;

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
