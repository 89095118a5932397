// Table helpers shared by the frame-table edits (not for other callers).
#pragma once

// Removes frame i and its instructions and renumbers frame and target
// indices above it. i must be inside the table.
void frameTableRemoveAt(int i);
// Removes instruction r; the entries behind it close up.
void frameTableRemoveInstrAt(int r);
// The first instruction of the frame in table order, or -1.
int frameTableFirstInstr(int frame);
// True when the frame's name (from a valid slot in use, else "") is text.
bool frameTableNameIs(int frame, const char* text);
