// CompressedLineStack (tmpStackCompr.tmp): the LineStack coded row by row
// against an earlier row. Record 0 is row 0 raw; record m is a 3-byte
// big-endian reference row r < m, a mask of ceil(W / 8) bytes (bit 7 first:
// the pixel differs from row r) and the 3 bytes of each marked pixel.
// A stack holds at most LS_MAX_ROWS rows, as many as a 3-byte reference can
// number: the coder refuses a longer stack and the reader a longer piece.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

enum {
    LS_MAX_WIDTH = 3999,
    LS_MAX_HEIGHT = 2999,    // the search keeps 2 x height rows in memory
    LS_MAX_THREADS = 16,     // search threads at most
    LS_MAX_ROWS = 16777216,  // rows of a stack at most: row numbers 0..2^24 - 1 fit 3 bytes
    LS_OK = 0,
    LS_ERR_WIDTH = -2,       // row width outside 1..3999
    LS_ERR_SHORT = -3,       // the input ends before the piece does
    LS_ERR_RECORD = -4,      // a record runs past the end of the piece, or a partial row
    LS_ERR_REF = -5,         // a reference row at or beyond the row being built
    LS_ERR_WRITE = -6,       // the output cannot be written or read back
    LS_ERR_OPEN = -7,
    LS_ERR_HEIGHT = -8,      // search window (crop height) outside 1..2999
    LS_ERR_MEMORY = -9,      // the coder's buffers cannot be allocated
    LS_ERR_ROWS = -10,       // more than LS_MAX_ROWS rows
};

// Compresses tmpStackDat.tmp of the demo's folder into tmpStackCompr.tmp:
// previousRowOnly 1 = every row against the row before it, any other value =
// search the nearest rows for the reference with the fewest differing pixels.
// Publishes gProgressDecaPercent but leaves the final 1000 to the caller.
// 0, or a negative code after an alert (crop width or height beyond the
// limits, a stack that is not whole rows or has more than LS_MAX_ROWS rows,
// not enough memory).
int compressStackFileViaLineRefs(int previousRowOnly);

// The coder on named files, without alerts: width W (1 to 3999), search
// window height (1 to 2999; unused in previous-row mode). A stack of more
// than LS_MAX_ROWS rows gives LS_ERR_ROWS before the output is created.
int lineStackCompressFile(const char* stackPath, const char* outPath, int width, int height,
                          int previousRowOnly);

// The same with the search spread over threads (0: lineStackThreadsAvailable(),
// or one thread for a stack whose search is too short for threads to pay;
// 1: one row at a time on the calling thread, never more than LS_MAX_THREADS)
// and blocks of blockRows rows read at a time (0: about 8 MB, less for a
// small stack). The output is the same bytes for every thread count and
// block size.
int lineStackCompressFileThreads(const char* stackPath, const char* outPath, int width, int height,
                                 int previousRowOnly, int threads, int blockRows);

// The cores the calling thread may run on (its affinity set, which taskset
// and container limits narrow; where there is none, the machine's), 1 to
// LS_MAX_THREADS.
int lineStackThreadsAvailable();

// On: the search counts every candidate's pixels (stopping once it cannot
// win) without the cheaper bound first. The bytes are the same; tests and
// benchmarks compare the two.
extern std::atomic<bool> gLineStackSearchWithoutBound;

// Decodes size bytes of a CompressedLineStack from the current position of in
// and appends the rows to out (opened for appending and reading). Rows are
// width pixels; heightHint (the crop height) sizes the rows kept in memory for
// references; older references are read back from out. progress, when given,
// gets used x 90 / size as it changes and 94 at the end. LS_OK or LS_ERR_*
// (LS_ERR_MEMORY when its buffers cannot be had, LS_ERR_ROWS at a record
// past row LS_MAX_ROWS - 1, after the rows before it).
int lineStackExpand(FILE* in, FILE* out, int64_t size, int width, int heightHint,
                    std::atomic<int>* progress, int64_t* rowsOut);

// The rows that size bytes of a CompressedLineStack from the current
// position of in expand to, without expanding them (references unchecked).
// LS_OK, LS_ERR_WIDTH, LS_ERR_SHORT, LS_ERR_RECORD or LS_ERR_ROWS (more
// than LS_MAX_ROWS).
int lineStackCountRows(FILE* in, int64_t size, int width, int64_t* rows);
