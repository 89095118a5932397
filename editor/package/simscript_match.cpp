// Copying one click of the full-simulation script to the frames that show
// the same picture at (or near) the clicked place: the click's rectangle on
// its source frame is the pattern, searched for inside a window around the
// same place on every candidate frame.
#include <cstdlib>
#include <vector>

#include "editor/package/simscript_screens.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"

namespace {

int64_t atLeastZero(int64_t v)
{
    return v < 0 ? 0 : v;
}

// The first and last positions the pattern is tried at on one axis: the
// margins around its own place, kept inside the picture.
void searchSpan(int64_t at, int64_t size, int64_t before, int64_t after, int64_t limit, int64_t* from,
                int64_t* to)
{
    *from = at - atLeastZero(before);
    if (*from < 0) *from = 0;
    *to = at + atLeastZero(after);
    if (*to + size >= limit) *to = limit - size - 1;
}

bool rebuildFrame(const char* dmr, int frame, const PalRect* crop, unsigned char* out)
{
    const FrameRecord& fr = gFrameData[frame];
    return demoRecframeCroppedToMembuff(dmr, fr.baseOffset, fr.recordOffset, crop, out, 3, 0) >= 0;
}

bool hasClickAt(const std::vector<int>& clicks, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    for (int r : clicks) {
        const InstrRecord& in = gInstrData[r];
        if (in.left == left && in.top == top && in.right == right && in.bottom == bottom) return true;
    }
    return false;
}

}  // namespace

int compareToMasterAtPoint(const unsigned char* master, const PalRect* r, const unsigned char* other,
                           int x2, int y2)
{
    const size_t stride = (size_t)gCropSize[2] * 3;
    for (int dy = 0; dy < r->h; dy++) {
        const unsigned char* a = master + (size_t)(r->y + dy) * stride + (size_t)r->x * 3;
        const unsigned char* b = other + (size_t)(y2 + dy) * stride + (size_t)x2 * 3;
        for (int k = 0; k < r->w * 3; k++) {
            if (abs((int)a[k] - (int)b[k]) > SIM_TOLERANCE) return -3 - k % 3;
        }
    }
    return 1;
}

int applyFullSimClicksForThisLine(const char* line, const int* map)
{
    const int64_t first = getLinePosValOrText(line, 1);
    const int64_t last = getLinePosValOrText(line, 2);
    const int64_t target = getLinePosValOrText(line, 3);
    const int64_t source = getLinePosValOrText(line, 5);
    const int64_t left = getLinePosValOrText(line, 6), top = getLinePosValOrText(line, 7);
    const int64_t right = getLinePosValOrText(line, 8), bottom = getLinePosValOrText(line, 9);
    if (source < 0 || source > SIM_MAX_FRAME_NUMBER || target < 0 || target > SIM_MAX_FRAME_NUMBER) return 0;
    const int master = map[source], to = map[target];
    if (master < 0 || to < 0) return 0;

    const int64_t cropW = gCropSize[2], cropH = gCropSize[3];
    const int64_t x = left - gCropSize[0], y = top - gCropSize[1];
    const int64_t w = right - left, h = bottom - top;
    // A pattern that is empty or reaches outside the picture has nothing to
    // compare (and would read outside it): the click stays where it was.
    if (w < 1 || h < 1 || x < 0 || y < 0 || x + w > cropW || y + h > cropH) return 0;

    int64_t x0, x1, y0, y1;
    searchSpan(x, w, getLinePosValOrText(line, 10), getLinePosValOrText(line, 12), cropW, &x0, &x1);
    searchSpan(y, h, getLinePosValOrText(line, 11), getLinePosValOrText(line, 13), cropH, &y0, &y1);

    char dmr[DEMO_PATH_BYTES];
    if (recDemoFilePath(dmr, gCurrDemoName, ".DMR") != 0) return 0;
    const PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
    const size_t bytes = (size_t)cropW * (size_t)cropH * 3;
    std::vector<unsigned char> masterPixels(bytes), otherPixels(bytes);
    if (!rebuildFrame(dmr, master, &crop, masterPixels.data())) return 0;

    // Which frames wait (they never take a click) and the clicks each frame
    // already has, gathered once for the line.
    std::vector<char> waits((size_t)gFrameCount, 0);
    std::vector<std::vector<int>> clicks((size_t)gFrameCount);
    for (int r = 0; r < gInstrCount; r++) {
        const InstrRecord& in = gInstrData[r];
        if (in.frame < 0 || in.frame >= gFrameCount) continue;
        if (in.type == 'T') waits[(size_t)in.frame] = 1;
        if (in.type == 'L') clicks[(size_t)in.frame].push_back(r);
    }

    const PalRect pattern = {(int)x, (int)y, (int)w, (int)h};
    int added = 0;
    for (int f = 0; f < gFrameCount; f++) {
        const int64_t number = gFrameData[f].frameNumber;
        if (number < first || number > last || waits[(size_t)f]) continue;
        if (!rebuildFrame(dmr, f, &crop, otherPixels.data())) continue;
        for (int64_t y2 = y0; y2 <= y1; y2++) {
            for (int64_t x2 = x0; x2 <= x1; x2++) {
                if (compareToMasterAtPoint(masterPixels.data(), &pattern, otherPixels.data(), (int)x2, (int)y2) != 1)
                    continue;
                const int64_t l = gCropSize[0] + x2, t = gCropSize[1] + y2;
                if (hasClickAt(clicks[(size_t)f], l, t, l + w, t + h)) continue;
                if (gInstrCount >= DEMO_MAX_INSTRS) return added;
                gInstrData[gInstrCount] = {f, to, 'L', (int32_t)l, (int32_t)t, (int32_t)(l + w), (int32_t)(t + h)};
                clicks[(size_t)f].push_back(gInstrCount);
                gInstrCount++;
                added++;
                simSetFrameName(f, "Click");
            }
        }
    }
    return added;
}
