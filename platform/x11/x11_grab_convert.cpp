// The grab's conversion to 3-byte B, G, R rows. It runs on every capture
// pass over the whole screen, so the usual layout (32-bit pixels 0x00RRGGBB
// stored least significant byte first: B, G, R, x in memory) has a path of
// its own; every other layout goes channel by channel through Xlib.
#include "platform/x11/x11_grab_convert.h"

#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VT_GRAB_SSSE3 1
#endif

namespace {

int maskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

bool hostIsLittleEndian()
{
    uint16_t probe = 1;
    unsigned char first;
    memcpy(&first, &probe, 1);
    return first == 1;
}

// Four pixels make exactly three words of B, G, R bytes. Each word is stored
// on its own: staging the three in a small array and copying 12 bytes from
// there cost more than the packing itself.
void convertRowWords(const unsigned char* src, unsigned char* dst, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        uint32_t p0, p1, p2, p3;
        memcpy(&p0, src, 4);
        memcpy(&p1, src + 4, 4);
        memcpy(&p2, src + 8, 4);
        memcpy(&p3, src + 12, 4);
        uint32_t w0 = (p0 & 0xFFFFFFu) | (p1 << 24);
        uint32_t w1 = ((p1 >> 8) & 0xFFFFu) | (p2 << 16);
        uint32_t w2 = ((p2 >> 16) & 0xFFu) | (p3 << 8);
        memcpy(dst, &w0, 4);
        memcpy(dst + 4, &w1, 4);
        memcpy(dst + 8, &w2, 4);
        src += 16;
        dst += 12;
    }
    for (; x < width; x++) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        src += 4;
        dst += 3;
    }
}

#if VT_GRAB_SSSE3
// Sixteen pixels a step: each 16-byte load is shuffled down to its 12 B, G,
// R bytes and the four results are joined into three whole 16-byte stores,
// so nothing is written past the row. The rest of the row goes word-wise.
__attribute__((target("ssse3"))) void convertRowSsse3(const unsigned char* src,
                                                        unsigned char* dst, int width)
{
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), pack);
        __m128i b =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)), pack);
        __m128i c =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32)), pack);
        __m128i d =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48)), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16),
                         _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32),
                         _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
        src += 64;
        dst += 48;
    }
    convertRowWords(src, dst, width - x);
}
#endif

using RowConverter = void (*)(const unsigned char*, unsigned char*, int);

RowConverter fastRowConverter()
{
#if VT_GRAB_SSSE3
    // Asked once: the answer cannot change while the program runs.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return convertRowSsse3;
#endif
    return convertRowWords;
}

// Exact for any visual: each channel scaled from its mask's width to 8 bits.
void convertImageByMasks(XImage* image, unsigned char* dst)
{
    int rs = maskShift(image->red_mask), gs = maskShift(image->green_mask),
        bs = maskShift(image->blue_mask);
    unsigned long rm = image->red_mask >> rs, gm = image->green_mask >> gs,
                  bm = image->blue_mask >> bs;
    for (int y = 0; y < image->height; y++) {
        for (int x = 0; x < image->width; x++) {
            unsigned long p = XGetPixel(image, x, y);
            *dst++ = static_cast<unsigned char>(bm ? ((p >> bs) & bm) * 255 / bm : 0);
            *dst++ = static_cast<unsigned char>(gm ? ((p >> gs) & gm) * 255 / gm : 0);
            *dst++ = static_cast<unsigned char>(rm ? ((p >> rs) & rm) * 255 / rm : 0);
        }
    }
}

} // namespace

void palx_GrabImageToBGR(XImage* image, unsigned char* dst)
{
    int width = image->width;
    bool usual = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                 image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                 image->blue_mask == 0xFF && hostIsLittleEndian();
    if (!usual) {
        convertImageByMasks(image, dst);
        return;
    }
    RowConverter convertRow = fastRowConverter();
    for (int y = 0; y < image->height; y++)
        convertRow(reinterpret_cast<const unsigned char*>(image->data) +
                       static_cast<size_t>(y) * image->bytes_per_line,
                   dst + static_cast<size_t>(y) * width * 3, width);
}
