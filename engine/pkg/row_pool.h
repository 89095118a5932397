// Row pool: every frame's crop reduced to references into one pool of
// distinct pixel rows. LineStack (tmpStackDat.tmp): the distinct rows, W x 3
// bytes each (B, G, R), in first-use order. LinePointerTable
// (tmpLinesDat.tmp): per frame and pixel row the 3-byte big-endian number of
// the LineStack row it shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

// Progress of the packaging and export workers in tenths of a percent (1000 =
// done); a negative value is the code of a refusal the worker has alerted.
extern std::atomic<int> gProgressDecaPercent;
// Set to 1 by Cancel on a packaging screen; the row pool stops after the frame
// in hand and sets it back to 0.
extern std::atomic<int> gBackgroundThreadKillFlag;

enum {
    POOL_MAX_WIDTH = 3999,           // the readers' row buffers
    POOL_MAX_HEIGHT = 2999,          // the per-row arrays
    POOL_MAX_ROWS = 16777216,        // what a 3-byte row number addresses
};

enum {
    POOL_DONE = 0,
    POOL_CANCELLED = 1,
    POOL_ERR_CROP = -2,              // crop outside 1..3999 x 1..2999
    POOL_ERR_FRAME = -3,             // a frame cannot be rebuilt from the recording
    POOL_ERR_FULL = -4,              // more distinct rows than the package can address
    POOL_ERR_WRITE = -5,             // the pool files could not be written
};

// Builds both files in the demo's folder from the loaded demo. POOL_DONE,
// POOL_CANCELLED (the files hold the frames finished so far), or a negative
// code after an alert that names the frame or the limit (the files are
// removed then). gProgressDecaPercent ends at 1000, or at the negative code.
int buildStackAndLinePointerFiles();

// The row test: 1 when LineStack row k (read from the stack file) equals the
// width x 3 bytes of row, -1 otherwise.
int compareLines(const unsigned char* row, int64_t k, int width, FILE* stack);

// Largest pool for a crop width: what the row numbers address, and what keeps
// the stack below the 2 GiB its 32-bit header words can describe.
int64_t poolRowLimit(int width);
