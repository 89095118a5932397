// The comparison of a frame with the frame before it, inside the crop: how
// much changed, whether a text caret was newly drawn, and the box of the
// change around the recorded pointer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/capture/abstract.h"
#include "editor/capture/abstract_scratch.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"

namespace {

// Difference map values: 127 + (new sum - old sum) / 6 over a pixel's three
// colour bytes.
const int kUntouched = 127;
const int kDarkMax = 63;
const int kCaretMin = 6, kCaretMax = 22, kCaretRunCap = 24;
const int kBoxGap = 9;   // untouched columns or rows that end a scan

struct DiffMap {
    const unsigned char* d;
    int w, h;
    int at(int x, int y) const { return d[(size_t)y * w + x]; }
    bool changed(int x, int y) const {
        int v = at(x, y);
        return v < 126 || v > 128;
    }
    bool near(int x, int y) const {   // 126, 127 or 128
        int v = at(x, y);
        return v >= 126 && v <= 128;
    }
    bool touched(int x, int y) const { return at(x, y) != kUntouched; }
};

// The map's value for every difference of colour sums (-765 .. 765), so
// that the per-pixel work on a full-screen crop is one look-up.
struct DiffTable {
    unsigned char value[1531];
    unsigned char changed[1531];
    DiffTable() {
        for (int delta = -765; delta <= 765; delta++) {
            int v = kUntouched + delta / 6;
            value[delta + 765] = (unsigned char)v;
            changed[delta + 765] = v < 126 || v > 128;
        }
    }
};
const DiffTable kDiff;

int64_t buildDiff(const unsigned char* oldPic, const unsigned char* newPic, unsigned char* diff,
                  size_t pixels) {
    int64_t changed = 0;
    for (size_t i = 0; i < pixels; i++) {
        const unsigned char* a = oldPic + i * 3;
        const unsigned char* b = newPic + i * 3;
        int index = (b[0] + b[1] + b[2]) - (a[0] + a[1] + a[2]) + 765;
        diff[i] = kDiff.value[index];
        changed += kDiff.changed[index];
    }
    return changed;
}

// A dark vertical line of 6 to 22 rows, starting at its top, with untouched
// pixels beside at least two of its ends' sides.
// Outside dirty nothing is dark, so the search there would find nothing.
void findCaret(const DiffMap& m, const int dirty[4], AdjacentFrameInfo* item) {
    if (m.h <= 4) return;
    const int j0 = dirty[1] > 2 ? dirty[1] : 2, j1 = dirty[3] < m.h - 3 ? dirty[3] : m.h - 3;
    const int k0 = dirty[0] > 2 ? dirty[0] : 2, k1 = dirty[2] < m.w - 3 ? dirty[2] : m.w - 3;
    for (int j = j0; j <= j1; j++) {
        for (int k = k0; k <= k1; k++) {
            if (m.at(k, j) > kDarkMax) continue;
            // Only the top of a dark run counts: further down, a long line
            // would pass for a short one.
            if (m.at(k, j - 1) <= kDarkMax) continue;
            int L = 0;
            for (int r = j; r <= m.h - 3 && L < kCaretRunCap && m.at(k, r) <= kDarkMax; r++) L++;
            if (L < kCaretMin || L > kCaretMax) continue;
            int quiet = m.near(k - 1, j) + m.near(k + 1, j) + m.near(k - 1, j + L - 1) +
                        m.near(k + 1, j + L - 1);
            if (quiet < 2) continue;
            item->caret = 1;
            item->caretX = k;
            item->caretY = j;
            return;
        }
    }
}

int clampTo(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

bool columnTouched(const DiffMap& m, int c, int r0, int r1) {
    for (int r = r0; r <= r1; r++)
        if (m.touched(c, r)) return true;
    return false;
}

bool rowTouched(const DiffMap& m, int r, int c0, int c1) {
    for (int c = c0; c <= c1; c++)
        if (m.touched(c, r)) return true;
    return false;
}

// The four scans: from a start column (row) outward over a band of rows
// (columns), the last touched line before nine untouched ones or the edge.
int scanLeft(const DiffMap& m, int s, int r0, int r1) {
    r0 = clampTo(r0, 0, m.h - 1);
    r1 = clampTo(r1, 0, m.h - 1);
    int L = s;
    for (int c = s;; c--) {
        if (columnTouched(m, c, r0, r1)) L = c;
        if (c <= L - kBoxGap || c == 0) break;
    }
    return L;
}

int scanRight(const DiffMap& m, int s, int r0, int r1) {
    r0 = clampTo(r0, 0, m.h - 1);
    r1 = clampTo(r1, 0, m.h - 1);
    int R = s;
    for (int c = s;; c++) {
        if (columnTouched(m, c, r0, r1)) R = c;
        if (c >= R + kBoxGap || c == m.w - 1) break;
    }
    return R;
}

int scanUp(const DiffMap& m, int s, int c0, int c1) {
    c0 = clampTo(c0, 0, m.w - 1);
    c1 = clampTo(c1, 0, m.w - 1);
    int T = s;
    for (int r = s;; r--) {
        if (rowTouched(m, r, c0, c1)) T = r;
        if (r <= T - kBoxGap || r == 0) break;
    }
    return T;
}

int scanDown(const DiffMap& m, int s, int c0, int c1) {
    c0 = clampTo(c0, 0, m.w - 1);
    c1 = clampTo(c1, 0, m.w - 1);
    int B = s;
    for (int r = s;; r++) {
        if (rowTouched(m, r, c0, c1)) B = r;
        if (r >= B + kBoxGap || r == m.h - 1) break;
    }
    return B;
}

void findBox(const DiffMap& m, int64_t px64, int64_t py64, AdjacentFrameInfo* item) {
    if (!(px64 > 0 && px64 < m.w - 2 && py64 > 0 && py64 < m.h - 2)) return;
    int px = (int)px64, py = (int)py64;
    int L1 = scanLeft(m, px, py - 4, py + 4);
    int T1 = scanUp(m, py, L1 - 4, px + 4);
    int R1 = scanRight(m, px, T1 - 4, py + 4);
    int B1 = scanDown(m, py, L1 - 4, R1 + 4);
    int L2 = scanLeft(m, L1, T1, B1);
    int T2 = scanUp(m, T1, L2, R1);
    int R2 = scanRight(m, R1, T2, B1);
    int B2 = scanDown(m, B1, L2, R2);
    if (R2 - L2 > 2 && B2 - T2 > 2) {
        item->boxLeft = L2;
        item->boxTop = T2;
        item->boxRight = R2;
        item->boxBottom = B2;
    }
}

// The changed pixels' rectangle, searched only inside dirty, where all of
// them lie.
bool rowChanged(const DiffMap& m, int y, int x0, int x1, int* first, int* last) {
    int a = x0;
    while (a <= x1 && !m.changed(a, y)) a++;
    if (a > x1) return false;
    int b = x1;
    while (!m.changed(b, y)) b--;
    *first = a;
    *last = b;
    return true;
}

void findChangeRect(const DiffMap& m, const int dirty[4], AdjacentFrameInfo* item) {
    int left = m.w, right = -1, top = -1, bottom = -1;
    for (int y = dirty[1]; y <= dirty[3]; y++) {
        int a, b;
        if (!rowChanged(m, y, dirty[0], dirty[2], &a, &b)) continue;
        if (top < 0) top = y;
        bottom = y;
        if (a < left) left = a;
        if (b > right) right = b;
    }
    if (top < 0) return;
    item->changeLeft = left;
    item->changeTop = top;
    item->changeRight = right;
    item->changeBottom = bottom;
}

void clearItem(AdjacentFrameInfo* item, int frame) {
    item->frame = frame;
    item->mark = 0;
    item->level = 0;
    item->caret = 0;
    item->caretX = item->caretY = -1;
    item->boxLeft = item->boxTop = item->boxRight = item->boxBottom = -1;
    item->changeLeft = item->changeTop = item->changeRight = item->changeBottom = -1;
}

bool rebuildCrop(int frame, const PalRect* crop, unsigned char* out) {
    const FrameRecord& f = gFrameData[frame];
    return demoRecframeCroppedToMembuff(gCurrRecName, f.baseOffset, f.recordOffset, crop, out, 3,
                                        1) >= 0;
}

// The pictures of one comparison pass. prev is the crop picture of the
// frame before; the difference map differs from untouched (127) only
// inside dirty {left, top, right, bottom}.
struct Pass {
    int cw, ch;
    size_t pixels;
    unsigned char* prev;
    unsigned char* cur;   // the next picture, or staging for a change record's rows
    unsigned char* diff;
    unsigned char* row;
    size_t rowCap;
    int dirty[4];
};

// When frame f's record is the change record right after frame f - 1's,
// its picture is the previous one with that rectangle applied: the same
// picture a rebuild gives, without replaying from the full record. Then
// the difference map is made from that rectangle alone and prev becomes
// frame f's picture. Returns the number of changed pixels, or -1 (prev
// untouched) when that does not hold or the record cannot be read.
int64_t applyNextRecord(FILE* rec, int64_t fileSize, int f, const PalRect& crop, Pass& p) {
    const FrameRecord& a = gFrameData[f - 1];
    const FrameRecord& b = gFrameData[f];
    if (rec == nullptr || b.frameNumber != a.frameNumber + 1 || b.baseOffset != a.baseOffset ||
        b.baseOffset == b.recordOffset)
        return -1;
    if (fseeko(rec, b.recordOffset, SEEK_SET) != 0) return -1;
    char line[REC_LINE_MAX + 1];
    CaptureRecord r;
    if (recReadHeader(rec, &r, line) != REC_OK) return -1;
    if (recIsFull(&r, r.screenW, r.screenH) || !recRectInsideScreen(&r, r.screenW, r.screenH))
        return -1;
    if ((int64_t)crop.x + crop.w > r.screenW || (int64_t)crop.y + crop.h > r.screenH) return -1;
    if ((uint64_t)r.w * 3 > p.rowCap) return -1;
    int64_t here = ftello(rec);
    if (here < 0 || recPixelBytes(&r) > fileSize - here) return -1;
    const int64_t left = r.x > crop.x ? r.x : crop.x;
    const int64_t right = r.x + r.w < (int64_t)crop.x + crop.w ? r.x + r.w : (int64_t)crop.x + crop.w;
    const int64_t top = r.y > crop.y ? r.y : crop.y;
    const int64_t bottom = r.y + r.h < (int64_t)crop.y + crop.h ? r.y + r.h : (int64_t)crop.y + crop.h;
    const size_t width = left < right ? (size_t)(right - left) : 0;
    // The rows inside the crop are staged whole before prev changes, so a
    // read that fails leaves prev as it was.
    for (int64_t y = r.y; y < r.y + r.h; y++) {
        if (y < top || y >= bottom || width == 0) {
            if (fseeko(rec, r.w * 3, SEEK_CUR) != 0) return -1;
            continue;
        }
        if (fread(p.row, 1, (size_t)r.w * 3, rec) != (size_t)r.w * 3) return -1;
        memcpy(p.cur + (size_t)(y - top) * width * 3, p.row + (size_t)(left - r.x) * 3, width * 3);
    }
    memset(p.diff, kUntouched, p.pixels);
    int64_t changed = 0;
    for (int64_t y = top; y < bottom && width > 0; y++) {
        const unsigned char* src = p.cur + (size_t)(y - top) * width * 3;
        size_t at = (size_t)(y - crop.y) * (size_t)p.cw + (size_t)(left - crop.x);
        changed += buildDiff(p.prev + at * 3, src, p.diff + at, width);
        memcpy(p.prev + at * 3, src, width * 3);
    }
    if (width == 0 || top >= bottom) {
        p.dirty[0] = p.dirty[1] = 0;
        p.dirty[2] = p.dirty[3] = -1;
    } else {
        p.dirty[0] = (int)(left - crop.x);
        p.dirty[1] = (int)(top - crop.y);
        p.dirty[2] = (int)(right - 1 - crop.x);
        p.dirty[3] = (int)(bottom - 1 - crop.y);
    }
    return changed;
}

// Frame f rebuilt from its full record and compared whole; prev becomes it.
int64_t rebuildAndDiff(int f, const PalRect& crop, Pass& p) {
    if (!rebuildCrop(f, &crop, p.cur)) return -1;
    int64_t changed = buildDiff(p.prev, p.cur, p.diff, p.pixels);
    unsigned char* t = p.prev;
    p.prev = p.cur;
    p.cur = t;
    p.dirty[0] = p.dirty[1] = 0;
    p.dirty[2] = p.cw - 1;
    p.dirty[3] = p.ch - 1;
    return changed;
}

}  // namespace

int abstractGetAdjacentData(int first, int index, int count, AdjacentFrameInfo* items) {
    if (first < 1) {
        pal_Alert(0, "GetADataErr01", "GetADataErr01");
        return -1;
    }
    if (count <= 0) return 0;
    if (first + count - 1 >= gFrameCount || index < 0) return -1;
    const int cw = gCropSize[2], ch = gCropSize[3];
    for (int k = 0; k < count; k++) {
        // Until measured, an item reads as wholly changed: nothing is
        // dropped for a picture that could not be compared.
        clearItem(&items[index + k], first + k);
        items[index + k].level = 10000;
    }
    if (cw <= 0 || ch <= 0) return -1;
    const PalRect crop = {gCropSize[0], gCropSize[1], cw, ch};
    Pass p;
    p.cw = cw;
    p.ch = ch;
    p.pixels = (size_t)cw * (size_t)ch;
    p.prev = abstractScratch(SCRATCH_PREV, p.pixels * 3);
    p.cur = abstractScratch(SCRATCH_CUR, p.pixels * 3);
    p.diff = abstractScratch(SCRATCH_DIFF, p.pixels);
    // A change record is at most one screen row wide.
    p.rowCap = (size_t)(gFrameSize[0] > cw ? gFrameSize[0] : cw) * 3;
    p.row = abstractScratch(SCRATCH_ROW, p.rowCap);
    FILE* rec = fopen(gCurrRecName, "rb");
    int64_t fileSize = rec != nullptr ? recFileSize(rec) : -1;
    int result = 0;
    if (p.prev == nullptr || p.cur == nullptr || p.diff == nullptr || p.row == nullptr ||
        !rebuildCrop(first - 1, &crop, p.prev))
        result = -1;
    for (int k = 0; k < count && result == 0; k++) {
        int f = first + k;
        AdjacentFrameInfo* item = &items[index + k];
        int64_t g = applyNextRecord(rec, fileSize, f, crop, p);
        if (g < 0) g = rebuildAndDiff(f, crop, p);
        if (g < 0) {
            result = -1;
            break;
        }
        clearItem(item, f);
        if (g > 5) {
            int level = (int)((double)g * 10000.0 / ((double)cw * (double)ch));
            item->level = level < 1 ? 1 : level;
            DiffMap m = {p.diff, cw, ch};
            findChangeRect(m, p.dirty, item);
            findCaret(m, p.dirty, item);
            findBox(m, gFrameData[f].noteX - gCropSize[0], gFrameData[f].noteY - gCropSize[1], item);
        }
    }
    if (rec != nullptr) fclose(rec);
    return result;
}
