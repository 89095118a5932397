// Small table operations shared by the step edits, the speaker note editor
// and the image clicks: frame names written in place, text slots given up
// only when nothing else refers to them, and instruction removal and
// appending that keep the table's order (which is its priority).
#pragma once

#include <cstdint>

#include "engine/demo_model.h"

// A slot that holds a text now: 9..49998 and in use.
bool editSlotHoldsText(int64_t slot);

// Writes name over the frame's name slot, so every frame sharing the slot
// reads the new name. A frame without a usable name slot keeps its name.
void editWriteFrameName(int frame, const char* name);

// Gives the frame the text as its name: over its own slot when it has a
// usable one, else in a new slot. Texts longer than the store takes are cut.
void editSetOwnFrameName(int frame, const char* name);

// A new slot holding text, or 0 (no text) when the store has no room: a
// negative slot number would leave the tables pointing outside the store.
int64_t editStoreNewText(const char* text);

// Frees a slot that a frame has just given up, unless a frame (other than
// exceptFrame, -1 for none) or the crop text still refers to it.
void editGiveUpSlot(int64_t slot, int exceptFrame);

// True when a frame other than `frame` has the same note slot.
bool editNoteShared(int frame);

// The frame's instructions in table order.
int editFirstInstrOf(int frame);
int editInstrCountOf(int frame);
// The first instruction of every frame from..to in one pass over the table:
// out[f - from] (-1 for none).
void editFirstInstrsOfRange(int from, int to, int* out);
// Removes instruction r; those behind it close up.
void editRemoveInstr(int r);
// Appends an instruction; its index, or -1 when the table is full.
int editAppendInstr(const InstrRecord& in);

// The index of the visible frame with this number (the first frame of the
// table with it), or -1.
int editVisibleFrame(int64_t number);

// Case-sensitive equality of a frame's name (read from a slot in use, else "").
bool editFrameNameIs(int frame, const char* name);
