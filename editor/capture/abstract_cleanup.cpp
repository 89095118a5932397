// The background abstraction: drops the clicks that only ended the capture,
// turns clicks outside the crop and second clicks of double clicks into
// waits, refits click boxes and thins the runs of timed frames between
// clicks, then grows every box a little and names the frames.
#include "editor/capture/abstract.h"
#include "editor/capture/abstract_scratch.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"

namespace {

const int kDoubleClickMs = 499;
const int kLongestWait = 1000;
const int kUnknownWait = 500;   // the records' clock went backwards (a combined recording)
const int kGrowth = 3;

AdjacentFrameInfo gRunScratch[ABSTRACT_SCRATCH];

// Frames the loading filled: those dropped from the end keep their values
// there, so a click's next record can still be read after the trim.
int gLoadedFrames = 0;

bool insideCrop(int64_t x, int64_t y) {
    return gCropSize[0] <= x && x < (int64_t)gCropSize[0] + gCropSize[2] && gCropSize[1] <= y &&
           y < (int64_t)gCropSize[1] + gCropSize[3];
}

bool pointerInsideCrop(int i) { return insideCrop(gFrameData[i].noteX, gFrameData[i].noteY); }

int64_t timeOf(int i) { return gFrameData[i].nameText; }

// The time from record i to the next one, as a wait.
int32_t waitAfter(int i, int64_t cap) {
    if (i + 1 >= gLoadedFrames) return kLongestWait;
    int64_t d = timeOf(i + 1) - timeOf(i);
    if (d < 0) d = kUnknownWait;
    if (d > cap) d = cap;
    return (int32_t)d;
}

void trimTo(int count) {
    gFrameCount = count;
    gInstrCount = count;
}

bool isClick(int i) { return gInstrData[i].type == 'L'; }

void growBoxes() {
    const int cx = gCropSize[0], cy = gCropSize[1];
    const int right = cx + gCropSize[2] - 1, bottom = cy + gCropSize[3] - 1;
    for (int j = 0; j < gFrameCount && j < gInstrCount; j++) {
        InstrRecord& in = gInstrData[j];
        if (in.type == 'T') continue;
        in.left = in.left - kGrowth > cx ? in.left - kGrowth : cx;
        in.top = in.top - kGrowth > cy ? in.top - kGrowth : cy;
        in.right = in.right + kGrowth < right ? in.right + kGrowth : right;
        in.bottom = in.bottom + kGrowth < bottom ? in.bottom + kGrowth : bottom;
    }
}

}  // namespace

void abstractDemoteDblClicksAndTrim() {
    gLoadedFrames = gFrameCount;
    int n = gFrameCount;
    // The clicks that bring the editor back and pause the capture.
    if (n >= 2) {
        for (int c = n - 1; c >= 1; c--) {
            if (isClick(c)) {
                trimTo(c);
                break;
            }
        }
    }
    // Clicks outside the crop at the end (the Dock, another window).
    for (int i = gFrameCount - 1; i >= 1; i--) {
        if (!isClick(i)) continue;
        if (pointerInsideCrop(i)) break;
        trimTo(i);
    }
    n = gFrameCount;
    for (int i = 0; i <= n - 2; i++) {
        if (!isClick(i) || pointerInsideCrop(i)) continue;
        gInstrData[i].type = 'T';
        gInstrData[i].left = waitAfter(i, INT32_MAX);
    }
    for (int i = 0; i <= n - 2; i++) {
        if (!isClick(i)) continue;
        int k = i + 1;
        while (k < n && !isClick(k)) k++;
        if (k >= n) continue;
        if (timeOf(k) - timeOf(i) > kDoubleClickMs) continue;
        gInstrData[k].type = 'T';
        gInstrData[k].left = waitAfter(k, kLongestWait);
    }
}

void completeAbstractionBackground() {
    abstractTempCapturePath(gCurrRecName, sizeof gCurrRecName, ".DMR");
    abstractDemoteDblClicksAndTrim();
    gProgressDecaPercent = 1;

    int i = 0;
    while (i < gFrameCount && gInstrData[i].type != 'T') {
        abstractTryToImproveRect(i);
        i++;
    }
    while (i < gFrameCount - 1) {
        gProgressDecaPercent = (int)((int64_t)i * 940 / gFrameCount) + 5;
        int j = i;
        while (j < gFrameCount - 1 && gInstrData[j].type == 'T') j++;
        if (j > i) {
            int first = j - i <= 9997 ? (i > 1 ? i : 1) : j - 9998;
            abstractProcessInterval(first, j, gRunScratch);
        }
        int k = i + 1;
        while (k < gFrameCount && gInstrData[k].type == 'T') k++;
        if (k >= gFrameCount) break;
        abstractTryToImproveRect(k);
        i = k + 1;
        while (i < gFrameCount - 1 && gInstrData[i].type != 'T') i++;
    }

    gProgressDecaPercent = 950;
    growBoxes();
    abstractReleaseScratch();
    gProgressDecaPercent = 970;
    abstractFinalizeDataStructure();
    gProgressDecaPercent = 1000;
}
