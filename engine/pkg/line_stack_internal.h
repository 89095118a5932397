// What the line stack coder's own files share (not for other callers): the
// pixel counts and the choice of a reference, the record coder, the coder on
// open streams, the rule that gives the search threads, the threaded search,
// and the hooks its tests drive.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>

// Pixels in which a and b (w pixels) differ; counting stops once it reaches
// limit.
int diffPixels(const unsigned char* a, const unsigned char* b, int w, int limit);

// Pixels in which row a (labels la) and row b (labels lb) differ, or some
// number at or above limit once the count cannot stay below it. Adds to
// *work the bytes it compared: one per label, three per pixel.
int diffByLabels(const unsigned char* a, const unsigned char* b, const unsigned char* la,
                 const unsigned char* lb, int width, int limit, int64_t* work);

// The search's one-byte labels of the width pixels of row into out.
void pixelLabels(const unsigned char* row, int width, unsigned char* out);

// Record m of cur against row r (ref) at rec, which holds 3 + ceil(width / 8)
// + 3 x width bytes; returns the record's length.
size_t encodeRecord(const unsigned char* cur, const unsigned char* ref, int64_t r, int width,
                    unsigned char* rec);

// The reference for row m: the previous row, or in search mode the first
// tried among the candidates with the fewest differing pixels. rowAt(j) and
// labAt(j) give row j and its labels; the choice depends on the stack's
// rows only, never on the choices made for other rows. *nextCandidate is
// the first candidate the search did not try (for the duplicate trace);
// *work grows by the bytes the search compared beyond the previous row.
template <typename RowAt, typename LabAt>
int64_t chooseReference(int64_t m, int64_t H, const unsigned char* cur, const unsigned char* curLab, int width,
                        bool search, RowAt rowAt, LabAt labAt, int* bestOut, int64_t* nextCandidate,
                        int64_t* work)
{
    int64_t r = m - 1;
    int best = diffPixels(cur, rowAt(m - 1), width, INT_MAX);
    int64_t c = 0;
    if (search && best >= 2) {
        for (; c < H && c < m - 1 && best >= 2; c++) {
            int d = diffByLabels(cur, rowAt(c), curLab, labAt(c), width, best, work);
            if (d < best) {
                best = d;
                r = c;
            }
        }
        for (int64_t j = c > m - H ? c : m - H; j <= m - 2 && best >= 2; j++) {
            c = j + 1;
            int d = diffByLabels(cur, rowAt(j), curLab, labAt(j), width, best, work);
            if (d < best) {
                best = d;
                r = j;
            }
        }
    }
    *bestOut = best;
    *nextCandidate = c;
    return r;
}

// The coder on open streams: the R whole rows of width pixels from in, the
// records to out. search false is the previous-row mode; height, threads and
// blockRows as lineStackCompressFileThreads takes them (checked there).
// LS_OK, LS_ERR_SHORT, LS_ERR_WRITE, LS_ERR_MEMORY, or LS_ERR_ROWS before
// anything is read when R is above LS_MAX_ROWS.
int lineStackCompressStreams(FILE* in, FILE* out, int64_t R, int width, int height, bool search, int threads,
                             int blockRows);

// Whether `threads` threads pay for the search of a stack of R rows, now
// that the first done rows (a multiple of LS_SEARCH_SLICE_ROWS) took work
// bytes compared beyond their previous rows: the search the other threads
// would take off each row, at the work per row measured so far, is enough
// to pay for passing rows between threads, and over the rows still to come
// enough to pay for starting them.
bool searchPaysForThreads(int64_t R, int threads, int64_t done, int64_t work);

struct RowCache;

// Rows the threaded search takes at a time; a one-row coder hands its rows
// over to the threads at a multiple of it.
constexpr int64_t LS_SEARCH_SLICE_ROWS = 16;

// The search on threads (2 or more) with chunks of chunkRows rows read at a
// time, from row `from` on: the rows before it are coded already, and
// `coded` (null when from is 0) holds those a reference may still name; its
// buffers are freed once the threads have their own copies. Throws
// std::bad_alloc when its rows and records cannot be allocated.
int compressSearchParallel(FILE* in, FILE* out, int64_t R, int width, int64_t H, int threads,
                           int64_t chunkRows, int64_t from, RowCache* coded);

// The search one row at a time on the calling thread up to row handOver (a
// multiple of LS_SEARCH_SLICE_ROWS), then on threads (2 or more) from the
// rows the one-row coder holds; handOver -1: at the first multiple where
// searchPaysForThreads says so, or never. Throws std::bad_alloc as
// compressSearchParallel does.
int compressSearchHandingOver(FILE* in, FILE* out, int64_t R, int width, int height, int threads, int blockRows,
                              int64_t handOver);

// ---------------------------------------------------------------- test hooks

// Buffer allocations of the coder that still succeed before the next one
// fails as when memory runs out (std::bad_alloc); -1: none fails.
extern std::atomic<int> gLineStackTestAllocsBeforeFailure;
// Called before each of the coder's buffer allocations: throws std::bad_alloc
// when the hook says this one fails.
void lineStackTestAllocation();

// Helper threads the threaded search has started, ever.
extern std::atomic<int64_t> gLineStackTestHelpersStarted;
// The row at which the last coder that chose its own thread count handed
// the search over to threads; -1 when it coded every row on its own thread.
extern std::atomic<int64_t> gLineStackTestHandOverRow;

// On: the threaded search reads as far ahead as the ring lets it before each
// slice is searched, and searches one slice at a time in row order, so that
// a ring row is overwritten at the first moment the ring gives it up.
extern std::atomic<bool> gLineStackTestReaderAhead;
