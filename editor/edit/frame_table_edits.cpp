// Deleting and hiding frames: a frame leaves the frame table, its own
// instructions leave the instruction table, and every frame index above it
// falls by one.
#include "editor/edit/frame_table_edits.h"

#include <cstring>

#include "editor/edit/frame_table_internal.h"
#include "editor/edit/step_edits_tables.h"
#include "engine/demo_model.h"

// Instruction order is priority, so the survivors close up without being
// reordered. A target that named the removed frame now names the one before
// it; targets 0 and -1 never move, so a removed frame 0 hands its incoming
// clicks to the frame that takes its place.
void frameTableRemoveAt(int i)
{
    memmove(&gFrameData[i], &gFrameData[i + 1], sizeof(FrameRecord) * (size_t)(gFrameCount - 1 - i));
    gFrameCount--;
    int kept = 0;
    for (int r = 0; r < gInstrCount; r++) {
        if (gInstrData[r].frame == i) continue;
        gInstrData[kept++] = gInstrData[r];
    }
    gInstrCount = kept;
    for (int r = 0; r < gInstrCount; r++) {
        InstrRecord& in = gInstrData[r];
        if (in.frame >= i && in.frame > 0) in.frame--;
        if (in.target >= i && in.target > 0) in.target--;
    }
}

void deleteFrame(int index)
{
    if (gFrameCount < 2) return;
    if (index < 0 || index >= gFrameCount) return;
    const int64_t name = gFrameData[index].nameText;
    const int64_t note = gFrameData[index].noteText;
    // Name slots are shared as well as notes (a name written in place shows
    // on every frame holding its slot), so each goes only when unused.
    editGiveUpSlot(name, index);
    if (note > 0 && note != name) editGiveUpSlot(note, index);
    frameTableRemoveAt(index);
}

HiddenFrame hideFrameAndRemoveInstructions(int index, int frameNumber)
{
    if (gFrameCount <= 0) return {-1, 0};
    if (index == -1) {
        index = editVisibleFrame(frameNumber);
        if (index == -1) return {-1, gInstrCount};
    }
    // An index from outside the table, or the demo's only frame, would leave
    // the tables pointing nowhere.
    if (index < 0 || index >= gFrameCount || gFrameCount < 2) return {-1, gInstrCount};

    // The click frame's way back to a hidden mouseover frame would lead to
    // whatever frame slides into its place.
    if (index < gFrameCount - 1 && editFrameNameIs(index, "Mouseover") &&
        editFrameNameIs(index + 1, "Click")) {
        for (int r = 0; r < gInstrCount; r++) {
            if (gInstrData[r].frame == index + 1 && gInstrData[r].type == 'E') {
                editRemoveInstr(r);
                break;
            }
        }
    }
    frameTableRemoveAt(index);
    return {index, gInstrCount};
}
