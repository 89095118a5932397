// The smoothed scaled copy of a whole buffer into buffer 0 (area average
// where it shrinks, bilinear where it grows, an exact copy at equal size) for
// the bindings without a system scaler (the POSIX side; Windows stretches
// with GDI).
//
// The scaler works in two separable passes with 8-bit fixed-point weights
// that sum to exactly 256 per output pixel, so flat colours come out
// unchanged; one pass runs along the rows, the other down the columns. All
// four bytes of a pixel are treated alike, so the byte order does not matter.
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
// count[i] source samples from first[i] with weights w[at[i] ...]. For the
// pass along rows the same weights are also laid out uniformly: every output
// reads span samples from start[i] (zero weights pad the shorter ones), each
// pair of samples with a ready vector of eight weights, so that the inner loop
// has no branches. span is 0 when that layout does not apply.
struct AxisTaps {
    std::vector<int32_t> first, count, at;
    std::vector<uint16_t> w;
    int span = 0;
    std::vector<int32_t> start;
    std::vector<uint16_t> pairWeights;  // per output: span / 2 groups of 4 + 4
};

enum { MAX_UNIFORM_SPAN = 8 };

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

    int most = 1;
    for (size_t i = 0; i < n; i++) most = t.count[i] > most ? t.count[i] : most;
    int span = (most + 1) & ~1;
    if (span > MAX_UNIFORM_SPAN || span > srcLen) {
        t.span = 0;
        return;
    }
    t.span = span;
    t.start.resize(n);
    t.pairWeights.assign(n * (size_t)span * 4, 0);
    for (size_t i = 0; i < n; i++) {
        // Start as early as the padding allows, within the source.
        int64_t s = (int64_t)t.first[i] + t.count[i] - span;
        if (s < 0) s = 0;
        if (s > srcLen - span) s = srcLen - span;
        t.start[i] = (int32_t)s;
        uint16_t* pw = &t.pairWeights[i * (size_t)span * 4];
        for (int k = 0; k < t.count[i]; k++) {
            int slot = (int)(t.first[i] - s) + k;
            for (int c = 0; c < 4; c++) pw[slot * 4 + c] = t.w[t.at[i] + k];
        }
    }
}

#ifdef __SSE2__
template <int PAIRS>
void scaleRowUniform(const unsigned char* src, const AxisTaps& t, unsigned char* out)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    size_t n = t.start.size();
    const __m128i* wv = (const __m128i*)t.pairWeights.data();
    for (size_t i = 0; i < n; i++, wv += PAIRS) {
        const unsigned char* p = src + (size_t)t.start[i] * 4;
        __m128i acc = _mm_mullo_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)p), zero), _mm_loadu_si128(wv));
        for (int k = 1; k < PAIRS; k++) {
            __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(p + k * 8)), zero);
            acc = _mm_add_epi16(acc, _mm_mullo_epi16(two, _mm_loadu_si128(wv + k)));
        }
        acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
        acc = _mm_srli_epi16(_mm_add_epi16(acc, half), 8);
        int32_t px = _mm_cvtsi128_si32(_mm_packus_epi16(acc, zero));
        memcpy(out + i * 4, &px, 4);
    }
}
#endif

// One row along x: out[i] from the source row's samples.
void scaleRow(const unsigned char* src, const AxisTaps& t, unsigned char* out)
{
#ifdef __SSE2__
    switch (t.span) {
    case 2: scaleRowUniform<1>(src, t, out); return;
    case 4: scaleRowUniform<2>(src, t, out); return;
    case 6: scaleRowUniform<3>(src, t, out); return;
    case 8: scaleRowUniform<4>(src, t, out); return;
    default: break;
    }
#endif
    size_t n = t.first.size();
    for (size_t i = 0; i < n; i++) {
        const uint16_t* w = &t.w[t.at[i]];
        const unsigned char* p = src + (size_t)t.first[i] * 4;
        unsigned acc[4] = {128, 128, 128, 128};
        for (int k = 0; k < t.count[i]; k++)
            for (int c = 0; c < 4; c++) acc[c] += w[k] * p[k * 4 + c];
        for (int c = 0; c < 4; c++) out[i * 4 + c] = (unsigned char)(acc[c] >> 8);
    }
}

// One row from count rows, byte by byte (bytes from each row pointer).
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

// Source columns [lo, hi) that the row pass reads.
void columnsRead(const AxisTaps& t, int64_t* lo, int64_t* hi)
{
    size_t n = t.first.size();
    if (t.span) {
        *lo = t.start[0];
        *hi = (int64_t)t.start[n - 1] + t.span;
    } else {
        *lo = t.first[0];
        *hi = (int64_t)t.first[n - 1] + t.count[n - 1];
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
    size_t rowBytes = visW * 4;
    auto outRow = [&](size_t i) {
        return dst + (((size_t)(r->y + vy0) + i) * dw + (size_t)(r->x + vx0)) * 4;
    };

    // Drawing buffer 0 onto itself reads from a copy taken first.
    static std::vector<unsigned char> selfCopy;
    if (buffer == 0) {
        selfCopy.assign(src, src + (size_t)sw * sh * 4);
        src = selfCopy.data();
    }

    if (r->w == sw && r->h == sh) {
        for (size_t i = 0; i < visH; i++)
            memcpy(outRow(i), src + (((size_t)vy0 + i) * sw + (size_t)vx0) * 4, rowBytes);
        return;
    }

    static AxisTaps tx, ty;
    buildTaps(sw, r->w, vx0, vx1, tx);
    buildTaps(sh, r->h, vy0, vy1, ty);
    static std::vector<const unsigned char*> rows;

    if (r->h < sh) {
        // Shrinking down the columns: blend the source rows of each output
        // row first, so the costlier pass along the row runs once per output
        // row rather than once per source row.
        int64_t lo, hi;
        columnsRead(tx, &lo, &hi);
        static std::vector<unsigned char> blended;
        blended.resize((size_t)sw * 4);
        for (size_t i = 0; i < visH; i++) {
            int count = ty.count[i];
            rows.resize((size_t)count);
            for (int k = 0; k < count; k++)
                rows[k] = src + ((size_t)(ty.first[i] + k) * sw + (size_t)lo) * 4;
            blendRows(rows.data(), &ty.w[ty.at[i]], count, (size_t)(hi - lo) * 4,
                      blended.data() + (size_t)lo * 4);
            scaleRow(blended.data(), tx, outRow(i));
        }
        return;
    }

    // Growing (or keeping) the height: rows scaled along x are kept in a ring
    // just deep enough for the taps of one output row; the source rows that
    // output rows read only move down, so each is scaled once.
    int depth = 1;
    for (size_t i = 0; i < visH; i++) depth = ty.count[i] > depth ? ty.count[i] : depth;
    static std::vector<unsigned char> ring;
    ring.resize((size_t)depth * rowBytes);
    int64_t nextRow = ty.first[0];
    for (size_t i = 0; i < visH; i++) {
        int count = ty.count[i];
        int64_t need = (int64_t)ty.first[i] + count;
        if (nextRow < ty.first[i]) nextRow = ty.first[i];
        for (; nextRow < need; nextRow++)
            scaleRow(src + (size_t)nextRow * sw * 4, tx,
                     ring.data() + (size_t)(nextRow % depth) * rowBytes);
        rows.resize((size_t)count);
        for (int k = 0; k < count; k++)
            rows[k] = ring.data() + (size_t)((ty.first[i] + k) % depth) * rowBytes;
        blendRows(rows.data(), &ty.w[ty.at[i]], count, rowBytes, outRow(i));
    }
}
