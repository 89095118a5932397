// Rectangle primitives on the pixel buffers: filled, outlined (solid or
// dotted), vertical gradient, the inverted rubber-band outline and greying.
// Every write is clipped to the buffer; coordinates are summed in 64 bits so
// that extreme arguments cannot wrap around into the picture.
#include <cstdint>

#include "platform/pal.h"
#include "platform/pixel_access.h"

// Rows are clipped here, while the columns go to palx_Span as 64-bit ends together with the buffer
// size. A rectangle wholly above or below the buffer leaves y0 at or past y1, so the loop makes no
// pass.
void pag_FillRect(int buffer, int x, int y, int w, int h, int colour)
{
    int bw, bh;
    unsigned char* bits = palx_Buffer(buffer, &bw, &bh);
    if (!bits || h <= 0 || w <= 0) return;
    int64_t y0 = y < 0 ? 0 : y;
    int64_t y1 = (int64_t)y + h;
    if (y1 > bh) y1 = bh;
    for (int64_t row = y0; row < y1; row++)
        palx_Span(bits, bw, bh, row, x, (int64_t)x + w, palx_Red(colour), palx_Green(colour),
                  palx_Blue(colour));
}

// Index of the first point of the sequence start, start + pitch, ... that is
// 0 or more (pitch > 0).
static int64_t firstVisible(int64_t start, int64_t pitch)
{
    // Jumps over the hidden points in one step while keeping the dots in phase with the true
    // start: start -5 with pitch 3 gives (5 + 2) / 3 = 2 steps, so the first visible point is 1,
    // as in -5, -2, 1.
    if (start >= 0) return start;
    return start + ((-start + pitch - 1) / pitch) * pitch;
}

// The far edges lie at x + w and y + h themselves, so a solid outline spans w + 1 by h + 1 pixels.
// A gap of 0 is solid and a gap of 1 draws every second pixel.
void pag_DrawRectOutline(int buffer, int x, int y, int w, int h, int gap, int colour)
{
    int bw, bh;
    unsigned char* bits = palx_Buffer(buffer, &bw, &bh);
    if (!bits) return;
    int r = palx_Red(colour), g = palx_Green(colour), b = palx_Blue(colour);
    // A negative gap would never advance; it draws the solid line.
    int64_t pitch = gap < 0 ? 1 : (int64_t)gap + 1;
    if (h >= 0) {
        // The last row is included here, unlike the last column below, so the side edges reach the
        // bottom corners.
        int64_t last = (int64_t)y + h;
        if (last > bh - 1) last = bh - 1;
        for (int64_t row = firstVisible(y, pitch); row <= last; row += pitch) {
            palx_Put(bits, bw, bh, x, row, r, g, b);
            palx_Put(bits, bw, bh, (int64_t)x + w, row, r, g, b);
        }
    }
    if (w > 0) {
        int64_t end = (int64_t)x + w;
        if (end > bw) end = bw;
        for (int64_t col = firstVisible(x, pitch); col < end; col += pitch) {
            palx_Put(bits, bw, bh, col, y, r, g, b);
            palx_Put(bits, bw, bh, col, (int64_t)y + h, r, g, b);
        }
    }
}

void pag_FillGradientRect(int buffer, int x, int y, int w, int h, int topColour,
                          int bottomColour)
{
    int bw, bh;
    unsigned char* bits = palx_Buffer(buffer, &bw, &bh);
    if (!bits || h <= 0 || w <= 0) return;
    float top[3] = {(float)palx_Red(topColour), (float)palx_Green(topColour),
                    (float)palx_Blue(topColour)};
    // Dividing by h rather than h - 1 means the last row stops one step short of bottomColour:
    // from 0 to 100 over 4 rows gives 0, 25, 50, 75.
    float step[3] = {((float)palx_Red(bottomColour) - top[0]) / (float)h,
                     ((float)palx_Green(bottomColour) - top[1]) / (float)h,
                     ((float)palx_Blue(bottomColour) - top[2]) / (float)h};
    // k counts from the rectangle's own top, even when that is hidden, so clipping does not shift
    // the colours: with y = -3 the first drawn row takes the colour of k = 3.
    int64_t k0 = y < 0 ? -(int64_t)y : 0;
    int64_t k1 = (int64_t)h;
    if ((int64_t)y + k1 > bh) k1 = (int64_t)bh - y;
    for (int64_t k = k0; k < k1; k++) {
        float fk = (float)k;
        palx_Span(bits, bw, bh, (int64_t)y + k, x, (int64_t)x + w, (int)(step[0] * fk + top[0]),
                  (int)(step[1] * fk + top[1]), (int)(step[2] * fk + top[2]));
    }
}

// Inverting is its own undo, since 255 - (255 - v) = v; the fourth byte of the pixel is left
// alone.
static void invertPixel(unsigned char* bits, int bw, int bh, int64_t x, int64_t y)
{
    if (x < 0 || y < 0 || x >= bw || y >= bh) return;
    unsigned char* p = bits + (y * bw + x) * 4;
    p[PAL_R] = (unsigned char)(255 - p[PAL_R]);
    p[PAL_G] = (unsigned char)(255 - p[PAL_G]);
    p[PAL_B] = (unsigned char)(255 - p[PAL_B]);
}

// A second call with the same arguments restores the picture, provided the pixels were not changed
// in between, so no saved copy is needed.
void pag_InvertDashedRectOutline(int buffer, int x, int y, int w, int h)
{
    int bw, bh;
    unsigned char* bits = palx_Buffer(buffer, &bw, &bh);
    if (!bits) return;
    if (w > 0) {
        int64_t end = (int64_t)x + w;
        if (end > bw) end = bw;
        for (int64_t col = firstVisible(x, 2); col < end; col += 2) {
            invertPixel(bits, bw, bh, col, y);
            invertPixel(bits, bw, bh, col, (int64_t)y + h);
        }
    }
    if (h > 0) {
        int64_t end = (int64_t)y + h;
        if (end > bh) end = bh;
        for (int64_t row = firstVisible(y, 2); row < end; row += 2) {
            invertPixel(bits, bw, bh, x, row);
            invertPixel(bits, bw, bh, (int64_t)x + w, row);
        }
    }
}

void pag_FlattenColorsToGrey(int buffer, int x, int y, int w, int h)
{
    int bw, bh;
    unsigned char* bits = palx_Buffer(buffer, &bw, &bh);
    if (!bits || w <= 0 || h <= 0) return;
    int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int64_t x1 = (int64_t)x + w, y1 = (int64_t)y + h;
    if (x1 > bw) x1 = bw;
    if (y1 > bh) y1 = bh;
    for (int64_t row = y0; row < y1; row++) {
        unsigned char* p = bits + (row * bw + x0) * 4;
        for (int64_t col = x0; col < x1; col++, p += 4) {
            // Dividing the sum by 6 instead of 3 halves the average, so the area also darkens:
            // 200, 100, 60 becomes 60, and white becomes 127. Repeating the call on the same area
            // darkens it again.
            unsigned char grey = (unsigned char)((p[PAL_R] + p[PAL_G] + p[PAL_B]) / 6);
            p[PAL_R] = p[PAL_G] = p[PAL_B] = grey;
        }
    }
}
