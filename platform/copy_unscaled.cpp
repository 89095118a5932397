// The 1:1 copy of a rectangle between two buffers, clipped to both; parts
// of the rectangle outside the source arrive as black.
#include <cstdint>
#include <cstring>

#include "platform/pal.h"
#include "platform/pixel_access.h"

void pal_CopyUnscaledRectBetweenBuffers(int source, const PalRect* r, int destination,
                                        const int point[2])
{
    int sw = 0, sh = 0, dw, dh;
    const unsigned char* src = palx_Buffer(source, &sw, &sh);
    unsigned char* dst = palx_Buffer(destination, &dw, &dh);
    if (!dst || !r || !point || r->h <= 0 || r->w <= 0) return;

    // Destination columns that receive something, as offsets into r.
    int64_t c0 = 0, c1 = r->w;
    if ((int64_t)point[0] + c0 < 0) c0 = -(int64_t)point[0];
    if ((int64_t)point[0] + c1 > dw) c1 = (int64_t)dw - point[0];
    if (c1 <= c0) return;
    // Source columns inside the source, as offsets into r (may be empty).
    int64_t s0 = c0, s1 = c1;
    if ((int64_t)r->x + s0 < 0) s0 = -(int64_t)r->x;
    if ((int64_t)r->x + s1 > sw) s1 = (int64_t)sw - r->x;

    // Rows run in the order that keeps an overlapping copy inside one buffer
    // intact; within a row memmove does the same.
    bool upward = src == dst && point[1] > r->y;
    for (int64_t n = 0; n < r->h; n++) {
        int64_t k = upward ? r->h - 1 - n : n;
        int64_t dy = (int64_t)point[1] + k, sy = (int64_t)r->y + k;
        if (dy < 0 || dy >= dh) continue;
        unsigned char* out = dst + ((size_t)dy * dw + (size_t)(point[0] + c0)) * 4;
        bool rowInSource = src && sy >= 0 && sy < sh && s1 > s0;
        if (!rowInSource) {
            for (int64_t c = c0; c < c1; c++) {
                unsigned char* p = out + (c - c0) * 4;
                p[PAL_R] = p[PAL_G] = p[PAL_B] = 0;
            }
            continue;
        }
        for (int64_t c = c0; c < s0 && c < c1; c++) {
            unsigned char* p = out + (c - c0) * 4;
            p[PAL_R] = p[PAL_G] = p[PAL_B] = 0;
        }
        memmove(out + (s0 - c0) * 4, src + ((size_t)sy * sw + (size_t)(r->x + s0)) * 4,
                (size_t)(s1 - s0) * 4);
        for (int64_t c = s1 > c0 ? s1 : c0; c < c1; c++) {
            unsigned char* p = out + (c - c0) * 4;
            p[PAL_R] = p[PAL_G] = p[PAL_B] = 0;
        }
    }
}
