// The search coder on several threads: the pipeline over a ring of rows
// that reads, searches and writes at once, from the first row or from where
// the one-row coder hands over, and the count of threads the process may
// run on.
#include "line_stack.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "engine/pkg/line_stack_internal.h"
#include "engine/pkg/line_stack_row_cache.h"
#include "engine/pkg/row_pool.h"

std::atomic<int64_t> gLineStackTestHelpersStarted{0};
std::atomic<bool> gLineStackTestReaderAhead{false};

namespace {

// The search coder on several threads: a pipeline over a ring of rows. The
// workers (the calling thread being one of them) each take whichever job is
// ready, in this order: write the records of the next slice of rows, read the
// next chunk of rows and make their labels, choose the references of a slice
// of rows and code its records. Each choice depends on the stack alone, so
// slices are searched in any order and on any thread, while the records, the
// progress and the traces go out in row order, as from the one-row coder. A
// row stays in the ring until every row whose window holds it is written;
// the first H rows stay in memory throughout. A stack that fits the ring is
// held in it whole, and then the ring is the head as well.
constexpr int64_t SEARCH_SLICE_ROWS = LS_SEARCH_SLICE_ROWS;   // rows a worker searches at a time

struct SearchPipeline {
    FILE* in = nullptr;
    FILE* out = nullptr;
    int64_t R = 0, H = 0;
    int width = 0;
    size_t rb = 0, lb = 0, recMax = 0;
    int64_t chunk = 0;       // rows read at a time
    int64_t cap = 0;         // rows the ring holds: H + 2 chunks + a slice, or the stack
    int64_t headRows = 0;    // rows kept apart from the ring: H, or 0 when it holds the stack
    int64_t slices = 0;
    int64_t slots = 0;       // slices coded and not yet written, at most
    // Uninitialised: every row and label is read from the stack before a
    // search looks at it.
    std::unique_ptr<unsigned char[]> head, headLab, ring, ringLab;
    // Per slot: the records of a slice, and per row where its record ends,
    // the pixel count of the choice and the first candidate not tried (the
    // trace).
    std::vector<std::unique_ptr<unsigned char[]>> recs;
    std::vector<size_t> recEnds;
    std::vector<int> bests;
    std::vector<int64_t> nexts;
    std::vector<char> coded;

    // Under mu: rows read (all rows before readRows are in memory with their
    // labels), the next slice to search, the slices written, the jobs held.
    std::mutex mu;
    std::condition_variable cv;
    int64_t readRows = 0, nextSlice = 0, writtenSlices = 0;
    bool reading = false, writing = false;
    int rc = LS_OK;

    const unsigned char* rowAt(int64_t j) const
    {
        return j < headRows ? head.get() + (size_t)j * rb : ring.get() + (size_t)(j % cap) * rb;
    }
    const unsigned char* labAt(int64_t j) const
    {
        return j < headRows ? headLab.get() + (size_t)j * lb : ringLab.get() + (size_t)(j % cap) * lb;
    }
    int64_t sliceEnd(int64_t s) const { return std::min((s + 1) * SEARCH_SLICE_ROWS, R); }

    // Row j (labels lab), coded before the threads took over, where a search
    // finds it.
    void seedRow(int64_t j, const unsigned char* row, const unsigned char* lab)
    {
        memcpy(ring.get() + (size_t)(j % cap) * rb, row, rb);
        memcpy(ringLab.get() + (size_t)(j % cap) * lb, lab, lb);
        if (j < headRows) {
            memcpy(head.get() + (size_t)j * rb, row, rb);
            memcpy(headLab.get() + (size_t)j * lb, lab, lb);
        }
    }

    // Rows first..first+n-1 into the ring (two reads where it wraps), their
    // labels, and those among the first H rows into the head as well.
    bool readChunk(int64_t first, int64_t n)
    {
        for (int64_t j = first; j < first + n;) {
            const int64_t slot = j % cap;
            const int64_t run = std::min(first + n - j, cap - slot);
            unsigned char* rows = ring.get() + (size_t)slot * rb;
            unsigned char* labs = ringLab.get() + (size_t)slot * lb;
            if (fread(rows, 1, (size_t)run * rb, in) != (size_t)run * rb) return false;
            for (int64_t k = 0; k < run; k++) {
                pixelLabels(rows + (size_t)k * rb, width, labs + (size_t)k * lb);
                if (j + k < headRows) {
                    memcpy(head.get() + (size_t)(j + k) * rb, rows + (size_t)k * rb, rb);
                    memcpy(headLab.get() + (size_t)(j + k) * lb, labs + (size_t)k * lb, lb);
                }
            }
            j += run;
        }
        return true;
    }

    void searchSlice(int64_t s)
    {
        const int64_t slot = s % slots;
        unsigned char* rec = recs[(size_t)slot].get();
        size_t len = 0;
        auto rowFn = [this](int64_t j) { return rowAt(j); };
        auto labFn = [this](int64_t j) { return labAt(j); };
        int64_t work = 0;   // measured, unused: the threads are running already
        for (int64_t m = s * SEARCH_SLICE_ROWS; m < sliceEnd(s); m++) {
            const size_t at = (size_t)(slot * SEARCH_SLICE_ROWS + m - s * SEARCH_SLICE_ROWS);
            if (m == 0) {
                memcpy(rec, rowAt(0), rb);
                len = rb;
            } else {
                int64_t r = chooseReference(m, H, rowAt(m), labAt(m), width, true, rowFn, labFn, &bests[at],
                                            &nexts[at], &work);
                len += encodeRecord(rowAt(m), rowAt(r), r, width, rec + len);
            }
            recEnds[at] = len;
        }
    }

    // Record by record, each after its row's progress and trace, as one
    // row at a time goes: the first write that fails ends the slice.
    bool writeSlice(int64_t s)
    {
        const int64_t slot = s % slots;
        const unsigned char* rec = recs[(size_t)slot].get();
        size_t from = 0;
        for (int64_t m = s * SEARCH_SLICE_ROWS; m < sliceEnd(s); m++) {
            const size_t at = (size_t)(slot * SEARCH_SLICE_ROWS + m - s * SEARCH_SLICE_ROWS);
            if (m != 0) {
                if (m % 100 == 0) {
                    int p = (int)(m * 1000 / R);
                    gProgressDecaPercent = p < 1 ? 1 : p;
                }
                if (bests[at] == 0)
                    printf("DUPE SHOULD BE FATAL!:%lld:%lld ", (long long)nexts[at], (long long)m);
            }
            if (fwrite(rec + from, 1, recEnds[at] - from, out) != recEnds[at] - from) return false;
            from = recEnds[at];
        }
        return true;
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(mu);
        while (rc == LS_OK && writtenSlices < slices) {
            if (!writing && writtenSlices < nextSlice && coded[(size_t)(writtenSlices % slots)]) {
                const int64_t s = writtenSlices;
                writing = true;
                lock.unlock();
                bool ok = writeSlice(s);
                lock.lock();
                writing = false;
                coded[(size_t)(s % slots)] = 0;
                writtenSlices++;
                if (!ok) rc = LS_ERR_WRITE;
                cv.notify_all();
                continue;
            }
            if (!reading && readRows < R) {
                // Row j leaves the ring once row j + H is written.
                const int64_t written = std::min(writtenSlices * SEARCH_SLICE_ROWS, R);
                const int64_t freed = written > H ? written - H : 0;
                const int64_t first = readRows, n = std::min(R - first, chunk);
                if (first + n <= freed + cap) {
                    reading = true;
                    lock.unlock();
                    bool ok = readChunk(first, n);
                    lock.lock();
                    reading = false;
                    readRows = first + n;
                    if (!ok) rc = LS_ERR_SHORT;
                    cv.notify_all();
                    continue;
                }
            }
            // The test hook holds the search back until the reader can go no
            // further and every slice before this one is written.
            const bool held = gLineStackTestReaderAhead.load(std::memory_order_relaxed) &&
                              (reading || nextSlice != writtenSlices);
            if (nextSlice < slices && sliceEnd(nextSlice) <= readRows && nextSlice < writtenSlices + slots &&
                !held) {
                const int64_t s = nextSlice++;
                lock.unlock();
                searchSlice(s);
                lock.lock();
                coded[(size_t)(s % slots)] = 1;
                cv.notify_all();
                continue;
            }
            cv.wait(lock);
        }
    }
};

}  // namespace

int compressSearchParallel(FILE* in, FILE* out, int64_t R, int width, int64_t H, int threads,
                           int64_t chunkRows, int64_t from, RowCache* coded)
{
    SearchPipeline p;
    p.in = in;
    p.out = out;
    p.R = R;
    p.H = H;
    p.width = width;
    p.rb = (size_t)width * 3;
    p.lb = (size_t)width;
    p.recMax = 3 + (size_t)((width + 7) / 8) + p.rb;
    p.chunk = chunkRows < SEARCH_SLICE_ROWS ? SEARCH_SLICE_ROWS : chunkRows;
    const int64_t reach = H + 2 * p.chunk + SEARCH_SLICE_ROWS;
    p.cap = std::min(reach, R);
    p.headRows = p.cap == R ? 0 : H;
    p.slices = (R + SEARCH_SLICE_ROWS - 1) / SEARCH_SLICE_ROWS;
    p.slots = std::min((reach - H) / SEARCH_SLICE_ROWS + 2, p.slices);
    lineStackTestAllocation();
    p.head.reset(new unsigned char[(size_t)p.headRows * p.rb]);
    p.headLab.reset(new unsigned char[(size_t)p.headRows * p.lb]);
    lineStackTestAllocation();
    p.ring.reset(new unsigned char[(size_t)p.cap * p.rb]);
    p.ringLab.reset(new unsigned char[(size_t)p.cap * p.lb]);
    lineStackTestAllocation();
    // Left uninitialised: only the bytes of the records coded are touched.
    p.recs.resize((size_t)p.slots);
    for (auto& r : p.recs) r.reset(new unsigned char[(size_t)SEARCH_SLICE_ROWS * p.recMax]);
    p.recEnds.assign((size_t)(p.slots * SEARCH_SLICE_ROWS), 0);
    p.bests.assign((size_t)(p.slots * SEARCH_SLICE_ROWS), 0);
    p.nexts.assign((size_t)(p.slots * SEARCH_SLICE_ROWS), 0);
    p.coded.assign((size_t)p.slots, 0);
    if (from > 0) {
        // The first window, then the rows before `from` that the windows
        // still to come reach: where the ring is shorter than the stack, a
        // first-window row the ring holds in the same slot is read from
        // the head.
        for (int64_t j = 0; j < std::min(H, from); j++) p.seedRow(j, coded->row(j, from - 1), coded->labels(j));
        for (int64_t j = std::max((int64_t)0, from - H); j < from; j++)
            p.seedRow(j, coded->row(j, from - 1), coded->labels(j));
        *coded = RowCache();
        p.readRows = from;
        p.nextSlice = p.writtenSlices = from / SEARCH_SLICE_ROWS;
    }

    std::vector<std::thread> helpers;
    helpers.reserve((size_t)threads);
    // A helper that cannot be started leaves its share to the others: the
    // calling thread alone still does all of it. Those started are joined
    // below whatever happens, so nothing may throw past this point.
    try {
        const int64_t slicesLeft = p.slices - p.nextSlice;
        for (int t = 1; t < threads && t < slicesLeft; t++)
            helpers.emplace_back([&p]() {
                gLineStackTestHelpersStarted++;
                p.work();
            });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    p.work();
    for (std::thread& t : helpers) t.join();
    return p.rc;
}

int lineStackThreadsAvailable()
{
#if defined(__linux__)
    // The calling thread's affinity set: what taskset, a container's cpuset
    // or the caller left this process to run on.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n > LS_MAX_THREADS ? LS_MAX_THREADS : n;
    }
#endif
    unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : hw > LS_MAX_THREADS ? LS_MAX_THREADS : (int)hw;
}
