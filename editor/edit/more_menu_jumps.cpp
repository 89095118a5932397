// Where the More menu's jumps land: a frame by its number, the frame that
// ends a step by the step's number.
#include <cstdlib>

#include "editor/edit/more_menu.h"
#include "engine/demo_model.h"

int moreMenuFrameForNumber(int n) {
    if (n < 0 || gFrameCount < 1) return 0;
    int last = gFrameCount - 1;
    if (n >= gFrameData[last].frameNumber) return last;
    int best = 0;
    int64_t bestGap = -1;
    for (int i = 0; i < gFrameCount; i++) {
        int64_t gap = gFrameData[i].frameNumber - n;
        if (gap == 0) return i;
        if (gap < 0) gap = -gap;
        if (bestGap < 0 || gap < bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    return best;
}

int moreMenuFrameForStep(int n) {
    if (n < 1 || gFrameCount < 1) return 0;
    // The first instruction of every frame in one pass over the table: a
    // frame's instructions are found by scanning, and a demo may hold tens
    // of thousands of frames.
    static int32_t firstType[DEMO_MAX_FRAMES];
    for (int i = 0; i < gFrameCount; i++) firstType[i] = 0;
    for (int k = 0; k < gInstrCount; k++) {
        int f = gInstrData[k].frame;
        if (f >= 0 && f < gFrameCount && firstType[f] == 0) firstType[f] = gInstrData[k].type;
    }
    int count = 0;
    for (int i = 0; i < gFrameCount; i++) {
        if (firstType[i] == 'L' || firstType[i] == 'R') count++;
        if (count == n) return i;
    }
    return gFrameCount - 1;
}
