// The search's pixel counts: the pixels in which two rows differ, counted a
// word or a vector at a time and given up once they cannot win, and the
// one-byte pixel labels whose differences bound that count from below.
#include "line_stack.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/pkg/line_stack_internal.h"

std::atomic<bool> gLineStackSearchWithoutBound{false};

namespace {

// Differing pixels among the 8 pixels (24 bytes) at a and b: the bytes are
// compared a word at a time, each byte that differs leaves one bit, and the
// three bits of a pixel are folded onto its first.
inline int diffEight(const unsigned char* a, const unsigned char* b)
{
    uint32_t bytes = 0;
    for (int w = 0; w < 3; w++) {
        uint64_t p, q;
        memcpy(&p, a + 8 * w, 8);
        memcpy(&q, b + 8 * w, 8);
        uint64_t x = p ^ q;
        if (x == 0) continue;
        // Bit 7 of each byte of y is set when that byte of x is not 0.
        uint64_t y = (((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x) & 0x8080808080808080ull;
        uint64_t m = y >> 7;                  // one bit per byte, at bit 8k
        m |= m >> 7;
        m |= m >> 14;
        m |= m >> 28;                         // bit k of the low byte: byte k differs
        // The words hold bytes in memory order only on a little-endian machine.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        uint32_t r = 0;
        for (int k = 0; k < 8; k++) r |= ((uint32_t)(m >> (7 - k)) & 1) << k;
        m = r;
#endif
        bytes |= (uint32_t)(m & 0xFF) << (8 * w);
    }
    bytes |= (bytes >> 1) | (bytes >> 2);
    // Counted in the register: without a popcount instruction in the target
    // the builtin becomes a library call.
    uint32_t v = bytes & 0x249249u;
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return (int)((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

#if defined(__SSE2__)
// Differing pixels among 16 pixels (48 bytes): one bit per byte from the
// vector compare, folded per pixel as above.
inline int diffSixteen(const unsigned char* a, const unsigned char* b)
{
    uint64_t eq = 0;
    for (int k = 0; k < 3; k++) {
        __m128i x = _mm_loadu_si128((const __m128i*)(a + 16 * k));
        __m128i y = _mm_loadu_si128((const __m128i*)(b + 16 * k));
        eq |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) << (16 * k);
    }
    uint64_t v = ~eq & 0xFFFFFFFFFFFFull;
    v |= (v >> 1) | (v >> 2);
    v &= 0x249249249249ull;
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    return (int)((((v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full) * 0x0101010101010101ull) >> 56);
}
#endif

// Differing pixels of a and b in pixels from..to-1; counting stops once it
// reaches limit (tested every 8 or 16 pixels: a count past it only says the
// candidate lost). *end: the pixel where counting stopped.
int diffRange(const unsigned char* a, const unsigned char* b, int from, int to, int limit, int* end)
{
    int count = 0, x = from;
#if defined(__SSE2__)
    for (; x + 16 <= to; x += 16) {
        count += diffSixteen(a + x * 3, b + x * 3);
        if (count >= limit) {
            *end = x + 16;
            return count;
        }
    }
#endif
    for (; x + 8 <= to; x += 8) {
        count += diffEight(a + x * 3, b + x * 3);
        if (count >= limit) {
            *end = x + 8;
            return count;
        }
    }
    for (; x < to; x++) {
        const unsigned char* s = a + x * 3;
        const unsigned char* t = b + x * 3;
        count += s[0] != t[0] || s[1] != t[1] || s[2] != t[2];
    }
    *end = to;
    return count;
}

// Search mode first compares one byte per pixel, a label made from the
// pixel's three bytes: pixels whose labels differ differ, so the number of
// differing labels is a lower bound of the differing pixels, reached or
// nearly so on screen pictures, at a third of the bytes. Only a candidate
// whose bound stays below the best count is counted exactly; the others
// cannot beat it, so the choice is the one of counting every candidate.
inline unsigned char pixelLabel(const unsigned char* p)
{
    uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
    return (unsigned char)((v * 0x9E3779B1u) >> 24);
}

// Labels of a and b (width bytes) that differ; counting stops once it
// reaches limit (tested every 64 labels). *end: the label where counting
// stopped.
int labelDiff(const unsigned char* a, const unsigned char* b, int width, int limit, int* end)
{
    int count = 0, x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (x + 16 <= width) {
        // Equal bytes count down from 0 in each lane: at most 4 per lane.
        __m128i equal = zero;
        int n = 0;
        for (; n < 4 && x + 16 <= width; n++, x += 16)
            equal = _mm_sub_epi8(equal, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(a + x)),
                                                       _mm_loadu_si128((const __m128i*)(b + x))));
        __m128i sums = _mm_sad_epu8(equal, zero);
        count += 16 * n - (_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
        if (count >= limit) {
            *end = x;
            return count;
        }
    }
#else
    while (x + 8 <= width) {
        for (int n = 0; n < 8 && x + 8 <= width; n++, x += 8) {
            uint64_t p, q;
            memcpy(&p, a + x, 8);
            memcpy(&q, b + x, 8);
            uint64_t d = p ^ q;
            // Bit 7 of each byte that differs, then those bits summed.
            d = (((d & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | d) & 0x8080808080808080ull;
            count += (int)(((d >> 7) * 0x0101010101010101ull) >> 56);
        }
        if (count >= limit) {
            *end = x;
            return count;
        }
    }
#endif
    for (; x < width; x++) count += a[x] != b[x];
    *end = width;
    return count;
}

}  // namespace

int diffPixels(const unsigned char* a, const unsigned char* b, int w, int limit)
{
    int end;
    return diffRange(a, b, 0, w, limit, &end);
}

void pixelLabels(const unsigned char* row, int width, unsigned char* out)
{
    for (int x = 0; x < width; x++) out[x] = pixelLabel(row + (size_t)x * 3);
}

int diffByLabels(const unsigned char* a, const unsigned char* b, const unsigned char* la,
                 const unsigned char* lb, int width, int limit, int64_t* work)
{
    int labels = 0, pixels;
    if (!gLineStackSearchWithoutBound.load(std::memory_order_relaxed)) {
        int bound = labelDiff(la, lb, width, limit, &labels);
        if (bound >= limit) {
            *work += labels;
            return bound;
        }
    }
    int d = diffRange(a, b, 0, width, limit, &pixels);
    *work += labels + 3 * (int64_t)pixels;
    return d;
}
