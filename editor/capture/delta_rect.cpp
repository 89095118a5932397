// The rectangle in which the two capture pictures differ. Every pass of the
// grabber compares a whole screen, so the search skips what cannot move the
// answer: equal rows at the top and bottom, and in between only the bytes
// left of the leftmost and right of the rightmost difference found so far.
#include <cstring>

#include "editor/capture/capture.h"
#include "engine/demo_model.h"
#include "engine/recording.h"

namespace {

// Index of the first byte in [from, to) where a and b differ, or -1.
int64_t firstDiff(const unsigned char* a, const unsigned char* b, int64_t from, int64_t to) {
    int64_t i = from;
    for (; i + 8 <= to; i += 8) {
        uint64_t x, y;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    for (; i < to; i++)
        if (a[i] != b[i]) return i;
    return -1;
}

// Index of the last byte in [from, to) where a and b differ, or -1.
int64_t lastDiff(const unsigned char* a, const unsigned char* b, int64_t from, int64_t to) {
    int64_t i = to;
    for (; i - 8 >= from; i -= 8) {
        uint64_t x, y;
        memcpy(&x, a + i - 8, 8);
        memcpy(&y, b + i - 8, 8);
        if (x != y) break;
    }
    for (; i > from; i--)
        if (a[i - 1] != b[i - 1]) return i - 1;
    return -1;
}

}  // namespace

void getBuffDeltaRect(int percent, PalRect* out) {
    *out = {-1, -1, -1, -1};
    int64_t W = gFrameSize[0], H = gFrameSize[1];
    if (W <= 0 || H <= 0 || gRecBuff1 == nullptr || gRecBuff2 == nullptr) return;
    const int64_t rowBytes = W * 3;
    const unsigned char* a = gRecBuff1;
    const unsigned char* b = gRecBuff2;

    int64_t top = 0;
    while (top < H && memcmp(a + top * rowBytes, b + top * rowBytes, rowBytes) == 0) top++;
    if (top == H) return;
    int64_t bottom = H - 1;
    while (bottom > top && memcmp(a + bottom * rowBytes, b + bottom * rowBytes, rowBytes) == 0)
        bottom--;

    int64_t minByte = rowBytes, maxByte = -1;
    for (int64_t r = top; r <= bottom; r++) {
        const unsigned char* ra = a + r * rowBytes;
        const unsigned char* rb = b + r * rowBytes;
        // Most changed rows hold their change inside the bounds found so
        // far: the library's compare of the outer bytes, much faster than a
        // search that keeps the place, clears them, and only a row that
        // widens the bounds is searched.
        if (minByte > 0 && memcmp(ra, rb, minByte) != 0) {
            int64_t c = firstDiff(ra, rb, 0, minByte);
            if (c >= 0) minByte = c;
        }
        int64_t from = maxByte + 1;
        if (from < rowBytes && memcmp(ra + from, rb + from, rowBytes - from) != 0) {
            int64_t c = lastDiff(ra, rb, from, rowBytes);
            if (c >= 0) maxByte = c;
        }
    }

    int64_t left = minByte / 3, right = maxByte / 3;
    *out = {(int32_t)left, (int32_t)top, (int32_t)(right - left + 1), (int32_t)(bottom - top + 1)};
    if (recChangeBecomesFull(percent, out->w, out->h, W, H)) *out = {0, 0, (int32_t)W, (int32_t)H};
}
