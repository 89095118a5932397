// Working pictures of the abstraction, kept from one comparison to the next
// while a background abstraction runs: buffers of a crop's size taken and
// given back for every frame would cost the memory system far more than
// the comparisons themselves.
#pragma once

#include <cstddef>

enum {
    SCRATCH_PREV = 0,   // the picture of the frame before
    SCRATCH_CUR,        // the next picture
    SCRATCH_DIFF,       // the difference map, or the grey picture
    SCRATCH_ROW,        // one row of a record
    SCRATCH_COUNT
};

// At least bytes bytes of buffer `which` (its contents are not kept when it
// grows); null when the memory cannot be had.
unsigned char* abstractScratch(int which, size_t bytes);
// Gives every buffer back.
void abstractReleaseScratch();
