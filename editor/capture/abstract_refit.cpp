// Fitting a click's box to what the author really clicked: the area that
// changed in answer to the click when that is a sensible size, otherwise
// the edges of the control under the pointer, read from the grey levels of
// the click frame itself.
#include <cstdlib>

#include "editor/capture/abstract.h"
#include "editor/capture/abstract_scratch.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"

namespace {

// Largest grey difference at which two neighbouring pixels still count as alike. The scans compare
// pixel with pixel, not with a fixed start value, so a slow gradient such as 100, 106, 112 passes
// as flat.
const int kSimilar = 6;
const int kStrip = 6;   // a strip is seven pixels: six pairs

// A view of the grey crop in crop coordinates, where (0,0) is the crop's top left corner. It does
// not own g, and at() checks no bounds, so callers keep x and y inside the picture.
struct Grey {
    unsigned char* g;
    int w, h;   // lastX = w - 1, lastY = h - 1
    int at(int x, int y) const { return g[(size_t)y * w + x]; }
    bool similar(int x0, int y0, int x1, int y1) const { return abs(at(x0, y0) - at(x1, y1)) <= kSimilar; }

    // The ends u and v are cut to the picture, but y is not; a row of one pixel has no pair to
    // compare and counts as uniform.
    bool uniformRow(int y, int u, int v) const {
        if (u < 0) u = 0;
        if (v > w - 1) v = w - 1;
        for (int x = u + 1; x <= v; x++)
            if (!similar(x, y, x - 1, y)) return false;
        return true;
    }
    // Strips that would reach past the picture do not hold: there is no
    // edge to see there.
    bool leftStrip(int x, int t, int b) const {
        // The strip covers x - 6 to x, so x = 6 is the first column that can hold one: its pairs
        // run from (1,0) to (6,5).
        if (x - kStrip < 0 || x > w - 1) return false;
        for (int y = t; y <= b; y++)
            for (int c = x - kStrip + 1; c <= x; c++)
                if (!similar(c, y, c - 1, y)) return false;
        return true;
    }
    // The mirror of leftStrip: it covers x to x + 6 on every row from t to b.
    bool rightStrip(int x, int t, int b) const {
        if (x < 0 || x + kStrip > w - 1) return false;
        for (int y = t; y <= b; y++)
            for (int c = x + 1; c <= x + kStrip; c++)
                if (!similar(c, y, c - 1, y)) return false;
        return true;
    }
};

void setRect(InstrRecord& in, int l, int t, int r, int b) {
    in.left = l;
    in.top = t;
    in.right = r;
    in.bottom = b;
}

// The change box the click caused: the next frame's, or the one after it.
bool changeBox(int a, int box[4]) {
    // With 10 frames, click frame 7 looks at frames 8 and 9, frame 8 only at frame 9, and frame 9
    // has no answer to look at.
    AdjacentFrameInfo items[2];
    int count = 0;
    if (a < gFrameCount - 2) count = 2;
    else if (a == gFrameCount - 2) count = 1;
    if (count == 0) return false;
    abstractGetAdjacentData(a + 1, 0, count, items);
    for (int k = 0; k < count; k++) {
        if (items[k].boxLeft == -1) continue;
        box[0] = items[k].boxLeft;
        box[1] = items[k].boxTop;
        box[2] = items[k].boxRight;
        box[3] = items[k].boxBottom;
        return true;
    }
    return false;
}

// Walks from the pointer in four directions until two neighbours differ, and puts each side one
// pixel past the differing one. With flat pixels 41 to 60 around the pointer, the walks stop at 40
// and 61, giving L = 39 and R = 62. An implausible size leaves the instruction as it was.
void lineBox(const Grey& g, int rx, int ry, InstrRecord& in) {
    const int lastX = g.w - 1, lastY = g.h - 1;
    if (!(0 < rx && rx < lastX && 0 < ry && ry < lastY)) return;
    int x = rx;
    while (x > 1 && g.similar(x, ry, x + 1, ry)) x--;
    int L = x - 1;
    int y = ry;
    while (y > 1 && g.similar(rx, y, rx, y + 1)) y--;
    int T = y - 1;
    x = rx;
    while (x + 1 < lastX && g.similar(x, ry, x - 1, ry)) x++;
    int R = x + 1;
    y = ry;
    while (y + 1 < lastY && g.similar(rx, y, rx, y - 1)) y++;
    int B = y + 1;
    if (R - L >= 10 && R - L <= 699 && B - T >= 7 && B - T <= 59)
        setRect(in, L + gCropSize[0], T + gCropSize[1], R + gCropSize[0], B + gCropSize[1]);
}

// Works in two passes. The first finds flat rows above and below a 13-pixel span around the
// pointer, then flat strips beside it; the second repeats the search over the full width and
// height just found, starting from those edges, so the box can only grow. A missing top or left
// edge gives up, while a missing bottom or right edge falls back to the picture's last row or
// column.
void edgeBox(const Grey& g, int rx, int ry, InstrRecord& in) {
    const int lastX = g.w - 1, lastY = g.h - 1;
    if (!(rx >= 7 && ry >= 7 && rx + 6 < lastX && ry + 6 < lastY)) return;
    const int x0 = rx - 6, x1 = rx + 6;
    int T1 = -1;
    for (int y = ry - 1; y >= 0 && T1 < 0; y--)
        if (g.uniformRow(y, x0, x1)) T1 = y;
    if (T1 < 0) return;
    int B1 = lastY;
    for (int y = ry + 1; y < lastY; y++)
        if (g.uniformRow(y, x0, x1)) {
            B1 = y;
            break;
        }
    if (B1 - T1 < 3 || B1 - T1 > 80) return;
    int L1 = -1;
    for (int x = rx; x >= 0 && L1 < 0; x--)
        if (g.leftStrip(x, T1, B1)) L1 = x;
    if (L1 < 0) return;
    int R1 = lastX;
    for (int x = rx; x < lastX; x++)
        if (g.rightStrip(x, T1, B1)) {
            R1 = x;
            break;
        }
    int T2 = -1;
    for (int y = T1; y >= 0 && T2 < 0; y--)
        if (g.uniformRow(y, L1, R1)) T2 = y;
    if (T2 < 0) return;
    int B2 = lastY;
    for (int y = B1; y < lastY; y++)
        if (g.uniformRow(y, L1, R1)) {
            B2 = y;
            break;
        }
    if (B2 - T2 < 3 || B2 - T2 > 80) return;
    int L2 = -1;
    for (int x = L1; x >= 0 && L2 < 0; x--)
        if (g.leftStrip(x, T2, B2)) L2 = x;
    if (L2 < 0) return;
    int R2 = lastX;
    for (int x = R1; x < lastX; x++)
        if (g.rightStrip(x, T2, B2)) {
            R2 = x;
            break;
        }
    if (R2 - L2 < 8 || B2 - T2 < 8 || B2 - T2 > 80) return;
    const int cx = gCropSize[0], cy = gCropSize[1];
    // Two pixels of margin are added in screen coordinates and then held inside the crop: with L2
    // = 1 and cx = 100 the left side would be 99 and is raised to 100.
    int l = L2 - 2 + cx, t = T2 - 2 + cy, r = R2 + 2 + cx, b = B2 + 2 + cy;
    if (l < cx) l = cx;
    if (t < cy) t = cy;
    if (r > cx + gCropSize[2] - 1) r = cx + gCropSize[2] - 1;
    if (b > cy + gCropSize[3] - 1) b = cy + gCropSize[3] - 1;
    setRect(in, l, t, r, b);
}

void greyScans(int a) {
    const int cw = gCropSize[2], ch = gCropSize[3];
    if (cw <= 0 || ch <= 0) return;
    const size_t pixels = (size_t)cw * (size_t)ch;
    unsigned char* pic = abstractScratch(SCRATCH_CUR, pixels * 3);
    unsigned char* grey = abstractScratch(SCRATCH_DIFF, pixels);
    const FrameRecord& f = gFrameData[a];
    const PalRect crop = {gCropSize[0], gCropSize[1], cw, ch};
    // Without memory or a rebuilt picture the instruction keeps the box it already has.
    if (pic != nullptr && grey != nullptr &&
        demoRecframeCroppedToMembuff(gCurrRecName, f.baseOffset, f.recordOffset, &crop, pic, 3, 1) >= 0) {
        for (size_t i = 0; i < pixels; i++)
            grey[i] = (unsigned char)((pic[i * 3] + pic[i * 3 + 1] + pic[i * 3 + 2]) / 3);
        Grey g = {grey, cw, ch};
        int64_t rx = f.noteX - gCropSize[0], ry = f.noteY - gCropSize[1];
        // The pointer may lie outside the crop, where the scans would index past the picture; the
        // test is made on the 64-bit values, before they are narrowed to int.
        if (rx >= 0 && rx < cw && ry >= 0 && ry < ch) {
            lineBox(g, (int)rx, (int)ry, gInstrData[a]);
            // Runs second so that its box replaces that of lineBox when it finds one; otherwise
            // the result of lineBox stands.
            edgeBox(g, (int)rx, (int)ry, gInstrData[a]);
        }
    }
}

}  // namespace

void abstractTryToImproveRect(int a) {
    if (a < 0 || a >= gFrameCount || a >= gInstrCount) return;
    InstrRecord& in = gInstrData[a];
    if (in.type != 'L' && in.type != 'M') return;
    const int cx = gCropSize[0], cy = gCropSize[1];
    const int64_t rx = gFrameData[a].noteX - cx, ry = gFrameData[a].noteY - cy;
    int box[4];
    bool found = changeBox(a, box);
    if (in.type == 'L') {
        if (found) {
            int bw = box[2] - box[0], bh = box[3] - box[1];
            // Refuses boxes narrower than 5, and those both wider than 19 and higher than 80: 300
            // by 90 is refused, 15 by 90 is kept.
            bool usable = !(bw < 5) && !(bw > 19 && bh > 80);
            bool pointerInside = box[0] <= rx && rx <= box[2] && box[1] <= ry && ry <= box[3];
            if (usable && pointerInside) {
                setRect(in, box[0] + cx, box[1] + cy, box[2] + cx, box[3] + cy);
                // A flat box of height 7 or less is not final: the grey scans may replace it, and
                // it stays if they find nothing.
                if (in.bottom - in.top > 7) return;
            }
        }
        greyScans(a);
        return;
    }
    if (found) {
        // A mouseover box is only tightened: one pair of opposite sides must already agree and the
        // present box must be at least as large. A box 100 to 200 by 50 to 80 becomes 100 to 200
        // by 55 to 75 if that is what changed.
        bool sameSides = (in.left == box[0] + cx && in.right == box[2] + cx) ||
                         (in.top == box[1] + cy && in.bottom == box[3] + cy);
        bool coversBox = in.right - in.left >= box[2] - box[0] && in.bottom - in.top >= box[3] - box[1];
        if (sameSides && coversBox) setRect(in, box[0] + cx, box[1] + cy, box[2] + cx, box[3] + cy);
    }
    if (in.bottom - in.top > 7) return;
    greyScans(a);
}
