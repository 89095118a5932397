// Which rows of which records a frame rebuild still has to read: walking the
// records newest first, a pixel already covered by a later record is never
// needed from an earlier one. Used by the frame rebuild only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pal.h"

struct CoverRecord {
    int64_t pixels;              // file offset of the record's first pixel
    int64_t x, y, w, h;          // its rectangle, inside the screen
    int64_t firstRow, lastRow;   // screen rows to read (inclusive); firstRow -1: none
};

// Fills firstRow and lastRow of every record (given in file order, the first
// one full) so that replaying those rows in file order gives the same pixels
// inside area as replaying every record whole.
void coverPlanRows(std::vector<CoverRecord>& recs, const PalRect& area);
