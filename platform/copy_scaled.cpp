// Copies between buffers: the smoothed scaled copy of a whole buffer into
// buffer 0 (area average where it shrinks, bilinear where it grows, an exact
// copy at equal size) and the 1:1 copy of a rectangle between two buffers.
//
// The scaler works in two separable passes with 8-bit fixed-point weights
// that sum to exactly 256 per output pixel, so flat colours come out
// unchanged: first along each needed source row into an intermediate picture
// as wide as the visible destination, then down the columns. All four bytes
// of a pixel are treated alike, so the byte order does not matter here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/pal.h"
#include "platform/pixel_access.h"

namespace {

// The weights of one axis for the visible destination range: output i reads
// count[i] source samples from first[i] with weights w[at[i] ...].
struct AxisTaps {
    std::vector<int32_t> first, count, at;
    std::vector<uint16_t> w;
};

// dstFrom..dstTo: visible destination indices counted from the start of the
// scaled picture.
void buildTaps(int srcLen, int dstLen, int64_t dstFrom, int64_t dstTo, AxisTaps& t)
{
    size_t n = (size_t)(dstTo - dstFrom);
    t.first.resize(n);
    t.count.resize(n);
    t.at.resize(n);
    t.w.clear();
    double scale = (double)srcLen / (double)dstLen;
    for (size_t i = 0; i < n; i++) {
        int64_t d = dstFrom + (int64_t)i;
        t.at[i] = (int32_t)t.w.size();
        if (srcLen == dstLen) {
            t.first[i] = (int32_t)d;
            t.count[i] = 1;
            t.w.push_back(256);
        } else if (dstLen > srcLen) {
            // Growing: the two nearest source samples around the centre.
            double pos = ((double)d + 0.5) * scale - 0.5;
            if (pos < 0) pos = 0;
            if (pos > srcLen - 1) pos = srcLen - 1;
            int64_t i0 = (int64_t)pos;
            int w1 = (int)std::lround((pos - (double)i0) * 256.0);
            if (i0 >= srcLen - 1 || w1 == 0) {
                t.first[i] = (int32_t)i0;
                t.count[i] = 1;
                t.w.push_back(256);
            } else if (w1 == 256) {
                t.first[i] = (int32_t)(i0 + 1);
                t.count[i] = 1;
                t.w.push_back(256);
            } else {
                t.first[i] = (int32_t)i0;
                t.count[i] = 2;
                t.w.push_back((uint16_t)(256 - w1));
                t.w.push_back((uint16_t)w1);
            }
        } else {
            // Shrinking: every source sample weighs by how much of it the
            // output covers; cumulative rounding keeps the sum at 256.
            double a = (double)d * scale, b = (double)(d + 1) * scale;
            if (b > srcLen) b = srcLen;
            int64_t s0 = (int64_t)a, s1 = (int64_t)std::ceil(b);
            if (s1 > srcLen) s1 = srcLen;
            if (s1 <= s0) s1 = s0 + 1;
            double covered = 0;
            int given = 0, firstKept = -1, kept = 0;
            for (int64_t s = s0; s < s1; s++) {
                double lo = s > a ? (double)s : a, hi = (double)(s + 1) < b ? (double)(s + 1) : b;
                covered += hi > lo ? hi - lo : 0;
                int upTo = (int)std::lround(covered / (b - a) * 256.0);
                if (s == s1 - 1) upTo = 256;
                int wt = upTo - given;
                given = upTo;
                if (wt <= 0 && kept == 0) continue;  // leading samples that weigh nothing
                if (firstKept < 0) firstKept = (int)s;
                t.w.push_back((uint16_t)wt);
                kept++;
            }
            t.first[i] = firstKept;
            t.count[i] = kept;
        }
    }
}

// One row along x: out[i] from the source row's samples.
void scaleRow(const unsigned char* src, int srcW, const AxisTaps& t, unsigned char* out)
{
    size_t n = t.first.size();
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    for (size_t i = 0; i < n; i++) {
        const uint16_t* w = &t.w[t.at[i]];
        const unsigned char* p = src + (size_t)t.first[i] * 4;
        __m128i acc;
        if (t.count[i] == 2) {
            // The two neighbouring pixels in one load.
            __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)p), zero);
            __m128i wv =
                _mm_unpacklo_epi64(_mm_set1_epi16((short)w[0]), _mm_set1_epi16((short)w[1]));
            two = _mm_mullo_epi16(two, wv);
            acc = _mm_add_epi16(two, _mm_srli_si128(two, 8));
        } else {
            acc = zero;
            for (int k = 0; k < t.count[i]; k++) {
                int32_t px;
                memcpy(&px, p + (size_t)k * 4, 4);
                __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(px), zero);
                acc = _mm_add_epi16(acc, _mm_mullo_epi16(v, _mm_set1_epi16((short)w[k])));
            }
        }
        acc = _mm_srli_epi16(_mm_add_epi16(acc, half), 8);
        int32_t px = _mm_cvtsi128_si32(_mm_packus_epi16(acc, zero));
        memcpy(out + i * 4, &px, 4);
    }
#else
    for (size_t i = 0; i < n; i++) {
        const uint16_t* w = &t.w[t.at[i]];
        const unsigned char* p = src + (size_t)t.first[i] * 4;
        unsigned acc[4] = {128, 128, 128, 128};
        for (int k = 0; k < t.count[i]; k++)
            for (int c = 0; c < 4; c++) acc[c] += w[k] * p[k * 4 + c];
        for (int c = 0; c < 4; c++) out[i * 4 + c] = (unsigned char)(acc[c] >> 8);
    }
#endif
    (void)srcW;
}

// One destination row from count rows of the intermediate picture.
void blendRows(const unsigned char* const* rows, const uint16_t* w, int count, size_t bytes,
               unsigned char* out)
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    for (; i + 16 <= bytes; i += 16) {
        __m128i lo = half, hi = half;
        for (int k = 0; k < count; k++) {
            __m128i v = _mm_loadu_si128((const __m128i*)(rows[k] + i));
            __m128i wk = _mm_set1_epi16((short)w[k]);
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), wk));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), wk));
        }
        __m128i r = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
        _mm_storeu_si128((__m128i*)(out + i), r);
    }
#endif
    for (; i < bytes; i++) {
        unsigned acc = 128;
        for (int k = 0; k < count; k++) acc += w[k] * rows[k][i];
        out[i] = (unsigned char)(acc >> 8);
    }
}

}  // namespace

void pal_ScaleBufferOntoMainBuffer(int buffer, const PalRect* r)
{
    int sw, sh, dw, dh;
    const unsigned char* src = palx_Buffer(buffer, &sw, &sh);
    unsigned char* dst = palx_Buffer(0, &dw, &dh);
    if (!src || !dst || !r || r->w <= 0 || r->h <= 0) return;

    // The visible part of the scaled picture, counted from its top left.
    int64_t vx0 = r->x < 0 ? -(int64_t)r->x : 0, vy0 = r->y < 0 ? -(int64_t)r->y : 0;
    int64_t vx1 = (int64_t)r->w, vy1 = (int64_t)r->h;
    if ((int64_t)r->x + vx1 > dw) vx1 = (int64_t)dw - r->x;
    if ((int64_t)r->y + vy1 > dh) vy1 = (int64_t)dh - r->y;
    if (vx1 <= vx0 || vy1 <= vy0) return;
    size_t visW = (size_t)(vx1 - vx0), visH = (size_t)(vy1 - vy0);

    // Drawing buffer 0 onto itself reads from a copy taken first.
    static std::vector<unsigned char> selfCopy;
    if (buffer == 0) {
        selfCopy.assign(src, src + (size_t)sw * sh * 4);
        src = selfCopy.data();
    }

    if (r->w == sw && r->h == sh) {
        for (size_t row = 0; row < visH; row++)
            memcpy(dst + (((size_t)(r->y + vy0) + row) * dw + (size_t)(r->x + vx0)) * 4,
                   src + (((size_t)vy0 + row) * sw + (size_t)vx0) * 4, visW * 4);
        return;
    }

    static AxisTaps tx, ty;
    buildTaps(sw, r->w, vx0, vx1, tx);
    buildTaps(sh, r->h, vy0, vy1, ty);

    // Source rows the visible destination rows read: they are increasing.
    int64_t rowLo = ty.first[0], rowHi = ty.first[visH - 1] + ty.count[visH - 1];
    static std::vector<unsigned char> across;
    across.resize((size_t)(rowHi - rowLo) * visW * 4);
    for (int64_t s = rowLo; s < rowHi; s++)
        scaleRow(src + (size_t)s * sw * 4, sw, tx,
                 across.data() + (size_t)(s - rowLo) * visW * 4);

    static std::vector<const unsigned char*> rows;
    for (size_t i = 0; i < visH; i++) {
        int count = ty.count[i];
        rows.resize((size_t)count);
        for (int k = 0; k < count; k++)
            rows[k] = across.data() + (size_t)(ty.first[i] + k - rowLo) * visW * 4;
        unsigned char* out = dst + (((size_t)(r->y + vy0) + i) * dw + (size_t)(r->x + vx0)) * 4;
        blendRows(rows.data(), &ty.w[ty.at[i]], count, visW * 4, out);
    }
}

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
