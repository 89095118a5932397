// Rebuilding a frame's picture from its frame recording: from the full
// record at start through every record up to and including the one at end.
// Both variants return the offset of the last full record they applied
// (callers keep it as the frame's baseOffset) or a negative code, and touch
// their destination only when the whole rebuild succeeded.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/pal.h"

// Codes met by both variants on damaged recordings or bad rectangles.
enum {
    REBUILD_ERR_RECORD = -8,     // a header line unreadable, a negative or overflowing size,
                                 // a screen size unlike the start record's, or a
                                 // rectangle outside the screen
    REBUILD_ERR_TRUNCATED = -9,  // the file ends inside a record
    REBUILD_ERR_AREA = -10,      // the crop (or rect) is not inside the screen; for the
                                 // memory variant also: out given without a rect, or
                                 // bytesPerPixel other than 3 and 4
    REBUILD_ERR_MEMORY = -11,    // the working picture cannot be allocated
};

// Into a pixel buffer exactly the size of gCropSize, cut to the crop.
// -1 buffer size, -2 negative offset, -3 end below start, -4 cannot open,
// -5 end not inside the file, -6 start record not full, -7 position unreadable.
int64_t demoRecFrameCroppedToPALbuff(const char* path, int64_t start, int64_t end, int buffer);

// Into out (rect.w x rect.h pixels of bytesPerPixel 3 or 4, rows without gaps),
// blue first when keepBlueFirst is 1, else red first; out may be null.
// -1 negative offset, -2 end below start, -3 cannot open, -4 end not inside
// the file, -5 start record not full, -7 position unreadable.
int64_t demoRecframeCroppedToMembuff(const char* path, int64_t start, int64_t end,
                                     const PalRect* rect, unsigned char* out,
                                     int bytesPerPixel, int keepBlueFirst);

// Off (the default): only the rows of each record that no later record
// covers are read. On: every record is replayed whole, in file order. Both
// give the same pixels and the same codes; tests and benchmarks switch it
// to compare the two on the same recording.
extern std::atomic<bool> gRebuildReplayEveryRecord;
