// Table helpers shared by the frame-table edits (not for other callers).
#pragma once

// Removes frame i and its instructions and renumbers frame and target
// indices above it. i must be inside the table.
void frameTableRemoveAt(int i);
