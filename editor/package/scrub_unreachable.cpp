// The unreachable-frame scrub: reachability is propagated over the
// instruction table from frame 0 and the home frame, then every frame left
// unflagged is deleted from the top down so that lower indices stay valid.
#include "editor/package/scrub_unreachable.h"

#include <cstdio>
#include <cstring>

#include "editor/edit/frame_table_edits.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"

namespace {

// One flag per frame index and one for the index past the last frame, which
// a last frame's "next frame" instruction names.
unsigned char sReached[DEMO_MAX_FRAMES + 1];

int targetOf(const InstrRecord& in)
{
    return in.target == -1 ? in.frame + 1 : in.target;
}

// Only indices the flag table holds are flagged: a damaged target names no
// frame and reaches nothing.
bool flag(int index)
{
    if (index < 0 || index > DEMO_MAX_FRAMES || sReached[index]) return false;
    sReached[index] = 1;
    return true;
}

bool flagged(int index)
{
    return index >= 0 && index <= DEMO_MAX_FRAMES && sReached[index];
}

}  // namespace

void scrubUnreachableFrames()
{
    const int n = gFrameCount;
    int home = 0;
    if (gHeaderData[2] > 0)
        for (int f = 0; f < n; f++)
            if (gFrameData[f].frameNumber == gHeaderData[2]) home = f;

    memset(sReached, 0, sizeof sReached);
    flag(0);
    flag(home);
    gProgressDecaPercent = 50;

    for (int r = 0; r < gInstrCount; r++)
        if (gInstrData[r].frame == 0 || gInstrData[r].frame == home) flag(targetOf(gInstrData[r]));
    gProgressDecaPercent = 70;

    for (bool more = true; more;) {
        more = false;
        for (int r = 0; r < gInstrCount; r++)
            if (flagged(gInstrData[r].frame) && flag(targetOf(gInstrData[r]))) more = true;
    }
    gProgressDecaPercent = 100;

    for (int i = n - 1; i >= 1; i--)
        if (!sReached[i]) deleteFrame(i);
    printf("ScrubUnreachAfter: %ld ", (long)gFrameCount);
    fflush(stdout);
    gProgressDecaPercent = 1000;
}
