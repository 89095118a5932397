// The line stack coder one row at a time (the previous-row mode, and the
// search on the calling thread), the record coder, and the coder on open
// streams, which chooses how many threads search. The rows a reference may
// name stay in memory (the first H rows and the last H rows), so that the
// search windows never seek in the stack. The search on several threads
// lives in line_stack_threads.cpp.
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

namespace {

// Writes record m (reference r) of cur into out; false on a write error.
bool writeRecord(FILE* out, const unsigned char* cur, const unsigned char* ref, int64_t r, int width,
                 std::vector<unsigned char>& rec)
{
    size_t n = encodeRecord(cur, ref, r, width, rec.data());
    return fwrite(rec.data(), 1, n, out) == n;
}

// One row at a time: the previous-row coder, and the search coder on one
// thread, over the R rows of in.
int compressRowByRow(FILE* in, FILE* out, int64_t R, int width, int height, bool search)
{
    const size_t rb = (size_t)width * 3;
    const int64_t H = search ? height : 1;
    const int M = (width + 7) / 8;
    lineStackTestAllocation();
    RowCache cache;
    cache.init(rb, search ? H : 1, R, search ? (size_t)width : 0);
    std::vector<unsigned char> cur(rb), rec(3 + (size_t)M + rb);
    std::vector<unsigned char> curLab(search ? (size_t)width : 0);
    int rc = LS_OK;
    for (int64_t m = 0; m < R && rc == LS_OK; m++) {
        if (fread(cur.data(), 1, rb, in) != rb) {
            rc = LS_ERR_SHORT;
            break;
        }
        if (search) pixelLabels(cur.data(), width, curLab.data());
        if (m == 0) {
            if (fwrite(cur.data(), 1, rb, out) != rb) rc = LS_ERR_WRITE;
            cache.store(0, cur.data(), search ? curLab.data() : nullptr);
            continue;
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
            &c);
        if (best == 0) printf("DUPE SHOULD BE FATAL!:%lld:%lld ", (long long)c, (long long)m);
        if (!writeRecord(out, cur.data(), cache.row(r, m - 1), r, width, rec)) rc = LS_ERR_WRITE;
        cache.store(m, cur.data(), search ? curLab.data() : nullptr);
    }
    return rc;
}

// The threads the search takes when none are asked for. Below this many
// candidate pixels (rows x window rows x width, the most the search can
// compare) reading the stack into the ring and filling the pipeline cost
// about what the threads save. Measured as whole processes on 4 cores with
// rows of 1920 pixels and a window of 16 rows: 500 rows (2^24) come out
// even, 2000 rows (2^26) 0.6 to 0.9 of one thread's time on an idle machine
// but up to 1.1 on a busy one, 5000 rows (2^27) 0.7 to 0.8.
constexpr int64_t SEARCH_WORK_FOR_THREADS = (int64_t)1 << 27;

int automaticThreads(int64_t R, int width, int height)
{
    const int64_t window = std::min(2 * (int64_t)height, R);
    if (R * window * width < SEARCH_WORK_FOR_THREADS) return 1;
    return lineStackThreadsAvailable();
}

}  // namespace

int lineStackCompressStreams(FILE* in, FILE* out, int64_t R, int width, int height, bool search, int threads,
                             int blockRows)
{
    // A larger stack would need row numbers of more than 3 bytes: refused
    // before anything is read.
    if (R > LS_MAX_ROWS) return LS_ERR_ROWS;
    if (threads <= 0) threads = search ? automaticThreads(R, width, height) : 1;
    if (threads > LS_MAX_THREADS) threads = LS_MAX_THREADS;
    // Out of memory is one more refusal: the buffers taken so far go with
    // the exception, and the caller still closes its files.
    try {
        if (!search || threads == 1) return compressRowByRow(in, out, R, width, height, search);
        // Chunks of about 8 MB: the ring holds two of them beyond the search
        // window, so that one is read while the rows of the other are searched.
        // A smaller stack goes in eighths: the search starts after the first
        // of them, not after most of the stack, and the ring stays small.
        const size_t rb = (size_t)width * 3;
        int64_t rows = blockRows > 0 ? blockRows : std::min((int64_t)((8u << 20) / rb), R / 8);
        if (rows < 64) rows = 64;
        if (rows > 8192) rows = 8192;
        return compressSearchParallel(in, out, R, width, height, threads, rows);
    } catch (const std::bad_alloc&) {
        return LS_ERR_MEMORY;
    }
}
