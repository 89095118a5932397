// Cut-corner rectangles (flat and gradient) and the triangle pointer, written
// straight into the pixel buffers and clipped per pixel.
#include <cstdint>

#include "platform/pal.h"
#include "platform/pixel_access.h"

// One row of a cut-corner rectangle: the two outer rows lose two pixels at
// each end, the next two rows one, the rest none. A rectangle one row high
// would otherwise paint its "second" rows above and below itself.
static void roundedRow(unsigned char* bits, int bw, int bh, int64_t x, int64_t w, int64_t top,
                       int64_t bottom, int64_t row, int cut, int red, int green, int blue)
{
    if (row < top || row > bottom) return;
    palx_Span(bits, bw, bh, row, x + cut, x + w - cut, red, green, blue);
}

void pag_FillRoundedRect(int buffer, int x, int y, int w, int h, int colour)
{
    int bw, bh;
    unsigned char* bits = palx_Buffer(buffer, &bw, &bh);
    if (!bits || h <= 0 || w <= 0) return;
    int r = palx_Red(colour), g = palx_Green(colour), b = palx_Blue(colour);
    int64_t top = y, bottom = (int64_t)y + h - 1;
    roundedRow(bits, bw, bh, x, w, top, bottom, top, 2, r, g, b);
    roundedRow(bits, bw, bh, x, w, top, bottom, bottom, 2, r, g, b);
    roundedRow(bits, bw, bh, x, w, top, bottom, top + 1, 1, r, g, b);
    roundedRow(bits, bw, bh, x, w, top, bottom, bottom - 1, 1, r, g, b);
    int64_t first = top + 2 < 0 ? 0 : top + 2;
    int64_t last = bottom - 2 > bh - 1 ? bh - 1 : bottom - 2;
    for (int64_t row = first; row <= last; row++)
        roundedRow(bits, bw, bh, x, w, top, bottom, row, 0, r, g, b);
}

void pag_FillGradientRoundedRect(int buffer, int x, int y, int w, int h, int topColour,
                                 int bottomColour)
{
    int bw, bh;
    unsigned char* bits = palx_Buffer(buffer, &bw, &bh);
    if (!bits || h <= 0 || w <= 0) return;
    float t[3] = {(float)palx_Red(topColour), (float)palx_Green(topColour),
                  (float)palx_Blue(topColour)};
    float e[3] = {(float)palx_Red(bottomColour), (float)palx_Green(bottomColour),
                  (float)palx_Blue(bottomColour)};
    float s[3];
    for (int c = 0; c < 3; c++) s[c] = (e[c] - t[c]) / (float)h;

    int64_t top = y, bottom = (int64_t)y + h - 1;
    roundedRow(bits, bw, bh, x, w, top, bottom, top, 2, (int)t[0], (int)t[1], (int)t[2]);
    roundedRow(bits, bw, bh, x, w, top, bottom, bottom, 2, (int)e[0], (int)e[1], (int)e[2]);
    roundedRow(bits, bw, bh, x, w, top, bottom, top + 1, 1, (int)(t[0] + s[0]),
               (int)(t[1] + s[1]), (int)(t[2] + s[2]));
    roundedRow(bits, bw, bh, x, w, top, bottom, bottom - 1, 1, (int)(e[0] - s[0]),
               (int)(e[1] - s[1]), (int)(e[2] - s[2]));
    int64_t k0 = 2, k1 = (int64_t)h - 3;
    if (top + k0 < 0) k0 = -top;
    if (top + k1 > bh - 1) k1 = (int64_t)bh - 1 - top;
    for (int64_t k = k0; k <= k1; k++) {
        float fk = (float)k;
        roundedRow(bits, bw, bh, x, w, top, bottom, top + k, 0, (int)(s[0] * fk + t[0]),
                   (int)(s[1] * fk + t[1]), (int)(s[2] * fk + t[2]));
    }
}

// Half the run length of line k: the run grows on both ends by 2 per line
// (step 3), by 1 per line (step 2) or by 1 every second line (step 1).
static int64_t halfRun(int64_t k, int step)
{
    if (step == 3) return 2 * k;
    if (step == 2) return k;
    return (k + 1) / 2;
}

void pag_DrawTrianglePointer(int buffer, int x, int y, int size, int step, int direction,
                             int colour)
{
    if (step < 1 || step > 3) {
        pal_Alert(1, "pag_DrawTrianglePointer", "step size must be >0 and <6");
        return;
    }
    int bw, bh;
    unsigned char* bits = palx_Buffer(buffer, &bw, &bh);
    if (!bits || size < 1) return;
    int r = palx_Red(colour), g = palx_Green(colour), b = palx_Blue(colour);

    // Lines run away from the tip along one axis; only those that cross the
    // buffer are visited.
    bool vertical = direction == 'U' || direction == 'D';
    int dir = (direction == 'U' || direction == 'L') ? 1 : -1;
    int64_t tip = vertical ? y : x, across = vertical ? x : y;
    int64_t extent = vertical ? bh : bw;
    int64_t k0 = 0, k1 = (int64_t)size - 1;
    if (dir > 0) {
        if (tip < 0) k0 = -tip;
        if (tip + k1 > extent - 1) k1 = extent - 1 - tip;
    } else {
        if (tip > extent - 1) k0 = tip - (extent - 1);
        if (tip - k1 < 0) k1 = tip;
    }
    for (int64_t k = k0; k <= k1; k++) {
        int64_t line = tip + dir * k, half = halfRun(k, step);
        if (vertical) {
            palx_Span(bits, bw, bh, line, across - half, across + half + 1, r, g, b);
        } else {
            int64_t first = across - half < 0 ? 0 : across - half;
            int64_t last = across + half > bh - 1 ? bh - 1 : across + half;
            for (int64_t row = first; row <= last; row++)
                palx_Put(bits, bw, bh, line, row, r, g, b);
        }
    }
}
