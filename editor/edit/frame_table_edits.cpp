// Deleting and hiding frames: a frame leaves the frame table, its own
// instructions leave the instruction table, and every frame index above it
// falls by one.
#include "editor/edit/frame_table_edits.h"

#include <cstring>

#include "editor/edit/frame_table_internal.h"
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

void frameTableRemoveInstrAt(int r)
{
    memmove(&gInstrData[r], &gInstrData[r + 1], sizeof(InstrRecord) * (size_t)(gInstrCount - 1 - r));
    gInstrCount--;
}

int frameTableFirstInstr(int frame)
{
    for (int r = 0; r < gInstrCount; r++)
        if (gInstrData[r].frame == frame) return r;
    return -1;
}

bool frameTableNameIs(int frame, const char* text)
{
    char name[DEMO_TEXT_BYTES];
    demoGetTextValue((int)gFrameData[frame].nameText, name);  // "" unless a valid slot in use
    return strcmp(name, text) == 0;
}

namespace {

// Name slots are shared as well as notes (a name written in place shows on
// every frame holding its slot), so a slot is only freed when nothing else
// in the demo refers to it any more.
bool slotUsedElsewhere(int64_t slot, int except)
{
    if (gHeaderCount > 0 && gHeaderData[0] == slot) return true;
    for (int f = 0; f < gFrameCount; f++) {
        if (f == except) continue;
        if (gFrameData[f].nameText == slot || gFrameData[f].noteText == slot) return true;
    }
    return false;
}

void freeSlotIfUnused(int64_t slot, int except)
{
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST) return;
    if (!slotUsedElsewhere(slot, except)) demoDeleteTextValue((int)slot);
}

}  // namespace

void deleteFrame(int index)
{
    if (gFrameCount < 2) return;
    if (index < 0 || index >= gFrameCount) return;
    const int64_t name = gFrameData[index].nameText;
    const int64_t note = gFrameData[index].noteText;
    freeSlotIfUnused(name, index);
    if (note > 0 && note != name) freeSlotIfUnused(note, index);
    frameTableRemoveAt(index);
}

HiddenFrame hideFrameAndRemoveInstructions(int index, int frameNumber)
{
    if (gFrameCount <= 0) return {-1, 0};
    if (index == -1) {
        for (int f = 0; f < gFrameCount; f++) {
            if (gFrameData[f].frameNumber == (int64_t)frameNumber) {
                index = f;
                break;
            }
        }
        if (index == -1) return {-1, gInstrCount};
    }
    // An index from outside the table, or the demo's only frame, would leave
    // the tables pointing nowhere.
    if (index < 0 || index >= gFrameCount || gFrameCount < 2) return {-1, gInstrCount};

    // The click frame's way back to a hidden mouseover frame would lead to
    // whatever frame slides into its place.
    if (index < gFrameCount - 1 && frameTableNameIs(index, "Mouseover") &&
        frameTableNameIs(index + 1, "Click")) {
        for (int r = 0; r < gInstrCount; r++) {
            if (gInstrData[r].frame == index + 1 && gInstrData[r].type == 'E') {
                frameTableRemoveInstrAt(r);
                break;
            }
        }
    }
    frameTableRemoveAt(index);
    return {index, gInstrCount};
}
