// The Forkwise tests: where a click leads, which frame it is compared in,
// whether two clicks repeat each other and whether a click belongs on
// another frame, by comparing the frames' pictures inside its rectangle.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "editor/package/forkwise.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"

namespace {

bool sameRect(const InstrRecord& a, const InstrRecord& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The click's rectangle in crop pixels.
struct CropRect {
    int64_t x1, y1, x2, y2;
};

CropRect cropRectOf(const InstrRecord& c)
{
    return {(int64_t)c.left - gCropSize[0], (int64_t)c.top - gCropSize[1], (int64_t)c.right - gCropSize[0],
            (int64_t)c.bottom - gCropSize[1]};
}

// Pixels allowed to differ: the whole rectangle's area, not only the part
// that lies inside the crop.
int64_t allowedDifferences(const CropRect& r, int percent)
{
    return (int64_t)((double)(r.x2 - r.x1) * (double)(r.y2 - r.y1) * percent / 100.0);
}

// The compared area: the rectangle without its right column and bottom row,
// kept inside the crop (a rectangle reaching past the crop has no pixels
// there to compare).
struct Area {
    int x0, y0, x1, y1;
    size_t bytes() const { return (size_t)(x1 - x0) * (size_t)(y1 - y0) * 3; }
};

Area comparedArea(const CropRect& r)
{
    auto clamp = [](int64_t v, int hi) { return (int)(v < 0 ? 0 : v > hi ? hi : v); };
    Area a = {clamp(r.x1, gCropSize[2]), clamp(r.y1, gCropSize[3]), clamp(r.x2, gCropSize[2]),
              clamp(r.y2, gCropSize[3])};
    if (a.x1 < a.x0) a.x1 = a.x0;
    if (a.y1 < a.y0) a.y1 = a.y0;
    return a;
}

bool rebuild(ForkwisePicture* p, int frame)
{
    if (p->frame == frame) return p->valid;
    p->frame = frame;
    p->valid = false;
    const int W = gCropSize[2], H = gCropSize[3];
    if (frame < 0 || frame >= gFrameCount || W < 1 || H < 1) return false;
    char dmr[DEMO_PATH_BYTES];
    if (recDemoFilePath(dmr, gCurrDemoName, ".DMR") != 0) return false;
    p->pixels.resize((size_t)W * H * 3);
    const PalRect crop = {gCropSize[0], gCropSize[1], W, H};
    const FrameRecord& fr = gFrameData[frame];
    p->valid = demoRecframeCroppedToMembuff(dmr, fr.baseOffset, fr.recordOffset, &crop, p->pixels.data(), 3, 0) >= 0;
    return p->valid;
}

// The area's pixels of a frame into patch; false when the frame cannot be
// rebuilt (a frame that cannot be shown matches nothing).
bool cutPatch(ForkwisePicture* p, int frame, const Area& a, std::vector<unsigned char>* patch)
{
    if (!rebuild(p, frame)) return false;
    patch->resize(a.bytes());
    const size_t rowBytes = (size_t)(a.x1 - a.x0) * 3;
    for (int y = a.y0; y < a.y1; y++) {
        const unsigned char* src = &p->pixels[((size_t)y * gCropSize[2] + a.x0) * 3];
        std::copy(src, src + rowBytes, patch->begin() + (size_t)(y - a.y0) * rowBytes);
    }
    return true;
}

// The click's own patch (its rectangle in its base frame), cut once per run.
// The store is sized before the first patch of a comparison is taken, so a
// patch handed out stays where it is for the second.
const std::vector<unsigned char>* clickPatch(ForkwisePicture* p, int click, int base, const Area& a)
{
    ForkwisePatch& cp = p->clickPatches[(size_t)click];
    if (cp.state == 0) cp.state = cutPatch(p, base, a, &cp.pixels) ? 1 : -1;
    return cp.state == 1 ? &cp.pixels : nullptr;
}

bool patchesMatch(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int64_t allowed)
{
    int64_t differing = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        for (int ch = 0; ch < 3; ch++) {
            int d = (int)a[i + ch] - (int)b[i + ch];
            if (d > FW_CHANNEL_TOLERANCE || d < -FW_CHANNEL_TOLERANCE) {
                if (++differing > allowed) return false;
                break;
            }
        }
    }
    return true;
}

// Frames fa (through click's cached patch) and fb compared over the click's
// rectangle. otherClick >= 0: fb's patch is that click's own patch.
bool picturesMatch(int click, int fa, int fb, int otherClick, ForkwisePicture* A, ForkwisePicture* B,
                   int percent)
{
    const InstrRecord& c = gInstrData[click];
    const CropRect r = cropRectOf(c);
    printf("\nComparing %lld vs %lld  ", (long long)gFrameData[fa].frameNumber, (long long)gFrameData[fb].frameNumber);
    printf("  %lld,%lld %lld,%lld ", (long long)r.x1, (long long)r.y1, (long long)r.x2, (long long)r.y2);
    if (r.x2 > r.x1 && r.y2 > r.y1) {
        const Area a = comparedArea(r);
        if (A->clickPatches.size() < (size_t)gInstrCount) A->clickPatches.resize((size_t)gInstrCount);
        const std::vector<unsigned char>* pa = clickPatch(A, click, fa, a);
        if (pa == nullptr) return false;
        const std::vector<unsigned char>* pb;
        std::vector<unsigned char> cut;
        if (otherClick >= 0) {
            pb = clickPatch(A, otherClick, fb, a);
        } else {
            pb = cutPatch(B, fb, a, &cut) ? &cut : nullptr;
        }
        if (pb == nullptr || pb->size() != pa->size()) return false;
        if (!patchesMatch(*pa, *pb, allowedDifferences(r, percent))) return false;
    }
    printf("ALL MATCH");
    return true;
}

// Pixels of click k's compared area that lie inside c's rectangle, its
// edges included.
int64_t overlap(const InstrRecord& k, const InstrRecord& c)
{
    const int64_t x0 = k.left > c.left ? k.left : c.left;
    const int64_t x1 = k.right < (int64_t)c.right + 1 ? k.right : (int64_t)c.right + 1;
    const int64_t y0 = k.top > c.top ? k.top : c.top;
    const int64_t y1 = k.bottom < (int64_t)c.bottom + 1 ? k.bottom : (int64_t)c.bottom + 1;
    if (x1 <= x0 || y1 <= y0) return 0;
    return (x1 - x0) * (y1 - y0);
}

bool frameHasClickOver(int frame, const InstrRecord& c, int percent)
{
    const int64_t allowed = allowedDifferences(cropRectOf(c), percent);
    for (int i = 0; i < gInstrCount; i++) {
        const InstrRecord& k = gInstrData[i];
        if (k.frame != frame || k.type != 'L' || k.top >= k.bottom) continue;
        if (overlap(k, c) > allowed) return true;
    }
    return false;
}

bool validClick(int i)
{
    return i >= 0 && i < gInstrCount && gInstrData[i].frame >= 0 && gInstrData[i].frame < gFrameCount;
}

}  // namespace

int forkwiseBaseFrame(int frame, int click)
{
    const InstrRecord& c = gInstrData[click];
    int base = frame;
    for (int i = 0; i < gInstrCount; i++) {
        const InstrRecord& m = gInstrData[i];
        if (m.type == 'M' && m.frame >= 0 && m.frame == base - 1 && sameRect(m, c)) base = m.frame;
    }
    return base;
}

int getInstructionResultFrameFW(int click)
{
    const InstrRecord& c = gInstrData[click];
    const int own = c.target == -1 ? c.frame + 1 : c.target;
    int r = own;
    while (r >= 0 && r < gFrameCount) {
        int count = 0, waits = 0;
        for (int i = 0; i < gInstrCount && count < 2; i++) {
            if (gInstrData[i].frame != r) continue;
            count++;
            if (gInstrData[i].type == 'T') waits++;
        }
        if (count != 1 || waits != 1) break;
        r++;
    }
    return r >= gFrameCount ? own : r;
}

int checkDupeInstructionsFW(int click, int other, int mode, ForkwisePicture* bufferA, ForkwisePicture* bufferB,
                            int percent)
{
    if (!validClick(click)) return FW_NO_MATCH;
    const InstrRecord& c = gInstrData[click];
    const int fc = forkwiseBaseFrame(c.frame, click);
    if (mode == 0) {
        if (!validClick(other)) return FW_NO_MATCH;
        const InstrRecord& d = gInstrData[other];
        if (!sameRect(c, d)) return FW_OTHER_RECT;
        const int fd = forkwiseBaseFrame(d.frame, click);
        if (fc == fd) return FW_SAME_FRAME;
        return picturesMatch(click, fc, fd, other, bufferA, bufferB, percent) ? FW_DUPLICATE : FW_NO_MATCH;
    }
    const int e = other;
    if (e < 0 || e >= gFrameCount) return FW_NO_MATCH;
    if (frameHasClickOver(e, c, percent)) return FW_FRAME_HAS_CLICK;
    const int fe = forkwiseBaseFrame(e, click);
    if (fc == fe) return FW_SAME_FRAME;
    return picturesMatch(click, fc, fe, -1, bufferA, bufferB, percent) ? FW_ADD : FW_NO_MATCH;
}
