// Table operations shared by the step edits, the note editor and the image
// clicks (see step_edits_tables.h).
#include "editor/edit/step_edits_tables.h"

#include <cstring>

// The range test comes first because it guards the index into gTxtRecData.
bool editSlotHoldsText(int64_t slot)
{
    return slot >= DEMO_TEXT_FIRST && slot <= DEMO_TEXT_LAST && gTxtRecData[slot][0] == 1;
}

void editWriteFrameName(int frame, const char* name)
{
    if (frame < 0 || frame >= gFrameCount) return;
    int64_t& slot = gFrameData[frame].nameText;
    // The slot number stays the same here, so frames that share the slot share the new name too.
    if (editSlotHoldsText(slot)) {
        demoUpdateTextValue((int)slot, name);
        return;
    }
    // A slot number inside the store that no text occupies would let the
    // next new text take it over; the frame gets a slot of its own instead.
    if (slot >= DEMO_TEXT_FIRST && slot <= DEMO_TEXT_LAST) {
        int64_t fresh = editStoreNewText(name);
        if (fresh > 0) slot = fresh;
    }
}

// Unlike editWriteFrameName, this also gives a slot to a frame whose number lies outside the
// store. Names are cut to DEMO_TEXT_MAXLEN bytes.
void editSetOwnFrameName(int frame, const char* name)
{
    if (frame < 0 || frame >= gFrameCount) return;
    char text[DEMO_TEXT_BYTES];
    size_t n = strnlen(name, DEMO_TEXT_MAXLEN);
    memcpy(text, name, n);
    text[n] = 0;
    int64_t& slot = gFrameData[frame].nameText;
    if (editSlotHoldsText(slot)) {
        demoUpdateTextValue((int)slot, text);
        return;
    }
    if (text[0] == 0) return;  // no name stays no name
    int64_t fresh = editStoreNewText(text);
    if (fresh > 0) slot = fresh;
}

int64_t editStoreNewText(const char* text)
{
    int slot = demoStoreNewTextValue(text);
    return slot > 0 ? slot : 0;
}

// Deletes the text only once the first header word and the frames' names and notes have let go of
// it. Callers replace their own reference first or pass that frame as exceptFrame; -1 exempts
// none.
void editGiveUpSlot(int64_t slot, int exceptFrame)
{
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST) return;
    if (gHeaderCount > 0 && gHeaderData[0] == slot) return;
    for (int f = 0; f < gFrameCount; f++) {
        if (f == exceptFrame) continue;
        if (gFrameData[f].nameText == slot || gFrameData[f].noteText == slot) return;
    }
    demoDeleteTextValue((int)slot);
}

bool editNoteShared(int frame)
{
    if (frame < 0 || frame >= gFrameCount) return false;
    int64_t note = gFrameData[frame].noteText;
    // Without this, frames that have no note would count as sharing one.
    if (note <= 0) return false;
    for (int f = 0; f < gFrameCount; f++)
        if (f != frame && gFrameData[f].noteText == note) return true;
    return false;
}

int editFirstInstrOf(int frame)
{
    for (int r = 0; r < gInstrCount; r++)
        if (gInstrData[r].frame == frame) return r;
    return -1;
}

int editInstrCountOf(int frame)
{
    int n = 0;
    for (int r = 0; r < gInstrCount; r++)
        if (gInstrData[r].frame == frame) n++;
    return n;
}

void editFirstInstrsOfRange(int from, int to, int* out)
{
    for (int f = from; f <= to; f++) out[f - from] = -1;
    // Scanning backwards leaves the lowest row in place, matching editFirstInstrOf. With from 4
    // and frame 5 on rows 3 and 8, out[1] gets 8, then 3. The array needs to - from + 1 entries.
    for (int r = gInstrCount - 1; r >= 0; r--) {
        int f = gInstrData[r].frame;
        if (f >= from && f <= to) out[f - from] = r;
    }
}

void editRemoveInstr(int r)
{
    if (r < 0 || r >= gInstrCount) return;
    // Later rows move down one, so row numbers held by a caller go stale and removal loops run
    // from the end. With 10 rows, removing row 7 moves 2.
    memmove(&gInstrData[r], &gInstrData[r + 1], sizeof(InstrRecord) * (size_t)(gInstrCount - 1 - r));
    gInstrCount--;
}

int editAppendInstr(const InstrRecord& in)
{
    // A full table stays unchanged, and the instruction is not stored.
    if (gInstrCount >= DEMO_MAX_INSTRS) return -1;
    gInstrData[gInstrCount] = in;
    return gInstrCount++;
}

int editVisibleFrame(int64_t number)
{
    for (int f = 0; f < gFrameCount; f++)
        if (gFrameData[f].frameNumber == number) return f;
    return -1;
}

bool editFrameNameIs(int frame, const char* name)
{
    if (frame < 0 || frame >= gFrameCount) return false;
    int64_t slot = gFrameData[frame].nameText;
    // A frame without text matches only the empty name.
    if (!editSlotHoldsText(slot)) return name[0] == 0;
    char text[DEMO_TEXT_BYTES];
    demoGetTextValue((int)slot, text);
    return strcmp(text, name) == 0;
}
