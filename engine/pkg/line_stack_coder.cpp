// The line stack coder one row at a time (the previous-row mode, and the
// search on the calling thread), the record coder, and the coder on open
// streams. Left to choose its threads, it searches on the calling thread
// and measures the search's work, and hands the rest of the stack over to
// threads once that work shows they pay. The rows a reference may name stay
// in memory (the first H rows and the last H rows), so that the search
// windows never seek in the stack. The search on several threads lives in
// line_stack_threads.cpp.
#include "line_stack.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/pkg/line_stack_internal.h"
#include "engine/pkg/line_stack_row_cache.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"

size_t encodeRecord(const unsigned char* cur, const unsigned char* ref, int64_t r, int width,
                    unsigned char* rec)
{
    const int M = (width + 7) / 8;
    pkgPutBE24(rec, (uint32_t)r);
    unsigned char* mask = rec + 3;
    memset(mask, 0, (size_t)M);
    unsigned char* px = mask + M;
    for (int x = 0; x < width; x++) {
        const unsigned char* s = cur + x * 3;
        const unsigned char* t = ref + x * 3;
        if (s[0] != t[0] || s[1] != t[1] || s[2] != t[2]) {
            mask[x >> 3] |= (unsigned char)(0x80 >> (x & 7));
            memcpy(px, s, 3);
            px += 3;
        }
    }
    return (size_t)(px - rec);
}

std::atomic<int64_t> gLineStackTestHandOverRow{-1};

// Threads pay for the search once the search they take off the calling
// thread (all but a thread's share of it) comes to this many bytes compared
// per row on average. A row passed between threads (read into the ring,
// labelled, searched and coded on another core, written in order, each
// step handed over under a lock) costs far more than one that stays in the
// cache of one thread: measured as whole processes on 8 shared cores, a
// search that ends at once (one colour, repeated rows) took 2 to 3 times as
// long on threads, and rows of 64 pixels whose search compares 130 k bytes
// (a window of 1080 rows) 1.1 to 1.4 times as long, while the rows of a
// 1920 x 1080 recording, 300 k to 500 k bytes a row, gain when cores are
// free.
constexpr int64_t SEARCH_BYTES_PER_ROW_FOR_THREADS = (int64_t)1 << 18;
// ... and once that saving, over the rows still to come, reaches this many
// bytes (40 to 60 ms of one thread's search there): below it, starting the
// threads, allocating the ring and reading its first chunk before any row
// is searched take much of what they save.
constexpr int64_t SEARCH_WORK_FOR_THREADS = (int64_t)1 << 29;

bool searchPaysForThreads(int64_t R, int threads, int64_t done, int64_t work)
{
    if (threads < 2 || done < 1 || done >= R) return false;
    const int64_t perRow = work / done;
    const int64_t saved = perRow - perRow / threads;
    return saved >= SEARCH_BYTES_PER_ROW_FOR_THREADS && saved * (R - done) >= SEARCH_WORK_FOR_THREADS;
}

namespace {

// Writes record m (reference r) of cur into out; false on a write error.
bool writeRecord(FILE* out, const unsigned char* cur, const unsigned char* ref, int64_t r, int width,
                 std::vector<unsigned char>& rec)
{
    size_t n = encodeRecord(cur, ref, r, width, rec.data());
    return fwrite(rec.data(), 1, n, out) == n;
}

// The coder one row at a time: the previous-row coder, and the search coder
// on one thread, over the R rows of in. It keeps the rows a reference may
// name, and counts the search's work, so that threads can take over.
struct RowCoder {
    FILE* in = nullptr;
    FILE* out = nullptr;
    int64_t R = 0, H = 1;
    int width = 0;
    bool search = false;
    size_t rb = 0;
    RowCache cache;
    std::vector<unsigned char> cur, rec, curLab;
    int64_t next = 0;        // rows coded
    int64_t work = 0;        // bytes the search compared beyond the previous rows

    RowCoder(FILE* fin, FILE* fout, int64_t rows, int w, int height, bool searchMode)
        : in(fin), out(fout), R(rows), H(searchMode ? height : 1), width(w), search(searchMode),
          rb((size_t)w * 3)
    {
        const int M = (width + 7) / 8;
        lineStackTestAllocation();
        cache.init(rb, H, R, search ? (size_t)width : 0);
        cur.resize(rb);
        rec.resize(3 + (size_t)M + rb);
        curLab.resize(search ? (size_t)width : 0);
    }

    // Codes row `next`.
    int codeRow()
    {
        const int64_t m = next++;
        if (fread(cur.data(), 1, rb, in) != rb) return LS_ERR_SHORT;
        if (search) pixelLabels(cur.data(), width, curLab.data());
        if (m == 0) {
            cache.store(0, cur.data(), search ? curLab.data() : nullptr);
            return fwrite(cur.data(), 1, rb, out) == rb ? LS_OK : LS_ERR_WRITE;
        }
        if (m % 100 == 0) {
            int p = (int)(m * 1000 / R);
            gProgressDecaPercent = p < 1 ? 1 : p;
        }
        int best = 0;
        int64_t c = 0;
        int64_t r = chooseReference(
            m, H, cur.data(), curLab.data(), width, search,
            [&](int64_t j) { return cache.row(j, m - 1); }, [&](int64_t j) { return cache.labels(j); }, &best,
            &c, &work);
        if (best == 0) printf("DUPE SHOULD BE FATAL!:%lld:%lld ", (long long)c, (long long)m);
        int rc = writeRecord(out, cur.data(), cache.row(r, m - 1), r, width, rec) ? LS_OK : LS_ERR_WRITE;
        cache.store(m, cur.data(), search ? curLab.data() : nullptr);
        return rc;
    }
};

int compressRowByRow(FILE* in, FILE* out, int64_t R, int width, int height, bool search)
{
    RowCoder coder(in, out, R, width, height, search);
    int rc = LS_OK;
    while (coder.next < R && rc == LS_OK) rc = coder.codeRow();
    return rc;
}

// Rows the threaded search reads at a time. Chunks of about 8 MB: the ring
// holds two of them beyond the search window, so that one is read while the
// rows of the other are searched. A smaller stack goes in eighths: the
// search starts after the first of them, not after most of the stack, and
// the ring stays small.
int64_t chunkRows(int64_t R, int width, int blockRows)
{
    const size_t rb = (size_t)width * 3;
    int64_t rows = blockRows > 0 ? blockRows : std::min((int64_t)((8u << 20) / rb), R / 8);
    if (rows < 64) rows = 64;
    if (rows > 8192) rows = 8192;
    return rows;
}

}  // namespace

int compressSearchHandingOver(FILE* in, FILE* out, int64_t R, int width, int height, int threads, int blockRows,
                              int64_t handOver)
{
    gLineStackTestHandOverRow = -1;
    RowCoder coder(in, out, R, width, height, true);
    while (coder.next < R) {
        int rc = coder.codeRow();
        if (rc != LS_OK) return rc;
        if (coder.next % LS_SEARCH_SLICE_ROWS != 0 || coder.next == R) continue;
        if (handOver < 0 ? searchPaysForThreads(R, threads, coder.next, coder.work) : coder.next == handOver) {
            gLineStackTestHandOverRow = coder.next;
            return compressSearchParallel(in, out, R, width, height, threads, chunkRows(R, width, blockRows),
                                          coder.next, &coder.cache);
        }
    }
    return LS_OK;
}

int lineStackCompressStreams(FILE* in, FILE* out, int64_t R, int width, int height, bool search, int threads,
                             int blockRows)
{
    // A larger stack would need row numbers of more than 3 bytes: refused
    // before anything is read.
    if (R > LS_MAX_ROWS) return LS_ERR_ROWS;
    const bool automatic = threads <= 0;
    if (automatic) threads = search ? lineStackThreadsAvailable() : 1;
    if (threads > LS_MAX_THREADS) threads = LS_MAX_THREADS;
    // Out of memory is one more refusal: the buffers taken so far go with
    // the exception, and the caller still closes its files.
    try {
        if (!search || threads == 1) return compressRowByRow(in, out, R, width, height, search);
        // One row at a time until the search's work says that threads pay
        // for the rest.
        if (automatic) return compressSearchHandingOver(in, out, R, width, height, threads, blockRows, -1);
        return compressSearchParallel(in, out, R, width, height, threads, chunkRows(R, width, blockRows), 0,
                                      nullptr);
    } catch (const std::bad_alloc&) {
        return LS_ERR_MEMORY;
    }
}
