// Compressed line stack: the pixel counts of the search, the coder one row
// at a time (previous-row and search modes), the file entry points, and the
// expander. Both keep the rows a reference may name in memory (the first H
// rows and the last H rows) so that the search windows and the expansion of
// a search-mode stack never seek in a file. The search on several threads
// lives in line_stack_threads.cpp.
#include "line_stack.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/demo_model.h"
#include "engine/pkg/line_stack_internal.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

std::atomic<bool> gLineStackSearchWithoutBound{false};
std::atomic<int> gLineStackTestAllocsBeforeFailure{-1};

void lineStackTestAllocation()
{
    int left = gLineStackTestAllocsBeforeFailure.load();
    while (left >= 0) {
        if (gLineStackTestAllocsBeforeFailure.compare_exchange_weak(left, left - 1)) {
            if (left == 0) throw std::bad_alloc();
            return;
        }
    }
}

namespace {

// Differing pixels among the 8 pixels (24 bytes) at a and b: the bytes are
// compared a word at a time, each byte that differs leaves one bit, and the
// three bits of a pixel are folded onto its first.
inline int diffEight(const unsigned char* a, const unsigned char* b)
{
    uint32_t bytes = 0;
    for (int w = 0; w < 3; w++) {
        uint64_t p, q;
        memcpy(&p, a + 8 * w, 8);
        memcpy(&q, b + 8 * w, 8);
        uint64_t x = p ^ q;
        if (x == 0) continue;
        // Bit 7 of each byte of y is set when that byte of x is not 0.
        uint64_t y = (((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x) & 0x8080808080808080ull;
        uint64_t m = y >> 7;                  // one bit per byte, at bit 8k
        m |= m >> 7;
        m |= m >> 14;
        m |= m >> 28;                         // bit k of the low byte: byte k differs
        // The words hold bytes in memory order only on a little-endian machine.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        uint32_t r = 0;
        for (int k = 0; k < 8; k++) r |= ((uint32_t)(m >> (7 - k)) & 1) << k;
        m = r;
#endif
        bytes |= (uint32_t)(m & 0xFF) << (8 * w);
    }
    bytes |= (bytes >> 1) | (bytes >> 2);
    // Counted in the register: without a popcount instruction in the target
    // the builtin becomes a library call.
    uint32_t v = bytes & 0x249249u;
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return (int)((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

#if defined(__SSE2__)
// Differing pixels among 16 pixels (48 bytes): one bit per byte from the
// vector compare, folded per pixel as above.
inline int diffSixteen(const unsigned char* a, const unsigned char* b)
{
    uint64_t eq = 0;
    for (int k = 0; k < 3; k++) {
        __m128i x = _mm_loadu_si128((const __m128i*)(a + 16 * k));
        __m128i y = _mm_loadu_si128((const __m128i*)(b + 16 * k));
        eq |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) << (16 * k);
    }
    uint64_t v = ~eq & 0xFFFFFFFFFFFFull;
    v |= (v >> 1) | (v >> 2);
    v &= 0x249249249249ull;
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    return (int)((((v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full) * 0x0101010101010101ull) >> 56);
}
#endif

// Differing pixels of a and b in pixels from..to-1; counting stops once it
// reaches limit (tested every 8 or 16 pixels: a count past it only says the
// candidate lost).
int diffRange(const unsigned char* a, const unsigned char* b, int from, int to, int limit)
{
    int count = 0, x = from;
#if defined(__SSE2__)
    for (; x + 16 <= to; x += 16) {
        count += diffSixteen(a + x * 3, b + x * 3);
        if (count >= limit) return count;
    }
#endif
    for (; x + 8 <= to; x += 8) {
        count += diffEight(a + x * 3, b + x * 3);
        if (count >= limit) return count;
    }
    for (; x < to; x++) {
        const unsigned char* s = a + x * 3;
        const unsigned char* t = b + x * 3;
        count += s[0] != t[0] || s[1] != t[1] || s[2] != t[2];
    }
    return count;
}

// Search mode first compares one byte per pixel, a label made from the
// pixel's three bytes: pixels whose labels differ differ, so the number of
// differing labels is a lower bound of the differing pixels, reached or
// nearly so on screen pictures, at a third of the bytes. Only a candidate
// whose bound stays below the best count is counted exactly; the others
// cannot beat it, so the choice is the one of counting every candidate.
inline unsigned char pixelLabel(const unsigned char* p)
{
    uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
    return (unsigned char)((v * 0x9E3779B1u) >> 24);
}

// Labels of a and b (width bytes) that differ; counting stops once it
// reaches limit (tested every 64 labels).
int labelDiff(const unsigned char* a, const unsigned char* b, int width, int limit)
{
    int count = 0, x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (x + 16 <= width) {
        // Equal bytes count down from 0 in each lane: at most 4 per lane.
        __m128i equal = zero;
        int n = 0;
        for (; n < 4 && x + 16 <= width; n++, x += 16)
            equal = _mm_sub_epi8(equal, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(a + x)),
                                                       _mm_loadu_si128((const __m128i*)(b + x))));
        __m128i sums = _mm_sad_epu8(equal, zero);
        count += 16 * n - (_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
        if (count >= limit) return count;
    }
#else
    while (x + 8 <= width) {
        for (int n = 0; n < 8 && x + 8 <= width; n++, x += 8) {
            uint64_t p, q;
            memcpy(&p, a + x, 8);
            memcpy(&q, b + x, 8);
            uint64_t d = p ^ q;
            // Bit 7 of each byte that differs, then those bits summed.
            d = (((d & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | d) & 0x8080808080808080ull;
            count += (int)(((d >> 7) * 0x0101010101010101ull) >> 56);
        }
        if (count >= limit) return count;
    }
#endif
    for (; x < width; x++) count += a[x] != b[x];
    return count;
}

}  // namespace

int diffPixels(const unsigned char* a, const unsigned char* b, int w, int limit)
{
    return diffRange(a, b, 0, w, limit);
}

void pixelLabels(const unsigned char* row, int width, unsigned char* out)
{
    for (int x = 0; x < width; x++) out[x] = pixelLabel(row + (size_t)x * 3);
}

int diffByLabels(const unsigned char* a, const unsigned char* b, const unsigned char* la,
                 const unsigned char* lb, int width, int limit)
{
    if (gLineStackSearchWithoutBound.load(std::memory_order_relaxed)) return diffRange(a, b, 0, width, limit);
    int bound = labelDiff(la, lb, width, limit);
    if (bound >= limit) return bound;
    return diffRange(a, b, 0, width, limit);
}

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

// Rows a reference may name, kept in memory: rows 0..keep-1 and the last
// keep + 1 rows in a ring, no more than a stack of rowsMax rows fills. The
// buffers are left uninitialised: a row is stored before any reference to
// it is read.
struct RowCache {
    size_t rowBytes = 0;
    int64_t keep = 0;
    int64_t ringRows = 0;                // 0 when the head holds every row
    std::unique_ptr<unsigned char[]> head, ring;
    size_t labelBytes = 0;               // labels kept per row (search mode)
    std::unique_ptr<unsigned char[]> headLab, ringLab;
    void init(size_t rb, int64_t k, int64_t rowsMax, size_t labels = 0)
    {
        rowBytes = rb;
        keep = k < 1 ? 1 : k;
        if (rowsMax < 1) rowsMax = 1;
        const int64_t headRows = keep < rowsMax ? keep : rowsMax;
        // Where the stack is no longer than keep + 1 rows, row j sits at
        // slot j of the ring, so the ring needs no more than rowsMax slots.
        ringRows = rowsMax <= keep ? 0 : keep + 1 < rowsMax ? keep + 1 : rowsMax;
        labelBytes = labels;
        head.reset(new unsigned char[rowBytes * (size_t)headRows]);
        ring.reset(new unsigned char[rowBytes * (size_t)ringRows]);
        headLab.reset(new unsigned char[labelBytes * (size_t)headRows]);
        ringLab.reset(new unsigned char[labelBytes * (size_t)ringRows]);
    }
    size_t ringSlot(int64_t j) const { return (size_t)(j % (keep + 1)); }
    void store(int64_t j, const unsigned char* row, const unsigned char* labels = nullptr)
    {
        if (j < keep) memcpy(head.get() + (size_t)j * rowBytes, row, rowBytes);
        if (ringRows > 0) memcpy(ring.get() + ringSlot(j) * rowBytes, row, rowBytes);
        if (labels == nullptr) return;
        if (j < keep) memcpy(headLab.get() + (size_t)j * labelBytes, labels, labelBytes);
        if (ringRows > 0) memcpy(ringLab.get() + ringSlot(j) * labelBytes, labels, labelBytes);
    }
    // Labels of a row that row() finds.
    const unsigned char* labels(int64_t j) const
    {
        if (j < keep) return headLab.get() + (size_t)j * labelBytes;
        return ringLab.get() + ringSlot(j) * labelBytes;
    }
    // The row in memory, or null when it has left both windows.
    const unsigned char* row(int64_t j, int64_t newest) const
    {
        if (j < keep) return head.get() + (size_t)j * rowBytes;
        if (j <= newest && newest - j <= keep) return ring.get() + ringSlot(j) * rowBytes;
        return nullptr;
    }
};

// Writes record m (reference r) of cur into out; false on a write error.
bool writeRecord(FILE* out, const unsigned char* cur, const unsigned char* ref, int64_t r, int width,
                 std::vector<unsigned char>& rec)
{
    size_t n = encodeRecord(cur, ref, r, width, rec.data());
    return fwrite(rec.data(), 1, n, out) == n;
}

// Stream buffers of the files: with the 4 KiB ones the C library picks for
// a file, the previous-row coder makes a read call per row and a write call
// per 4 KiB of records and takes about twice as long (the one-thread search
// a sixth longer).
constexpr size_t STREAM_BUFFER_BYTES = 1 << 20;

// The stack (whole rows of width pixels) opened for reading and the output
// for writing, over the buffers given (STREAM_BUFFER_BYTES each); 0, or a
// code with nothing left open.
int openStackAndOutput(const char* stackPath, const char* outPath, int width, char* inBuffer, char* outBuffer,
                       FILE** in, FILE** out, int64_t* size)
{
    *in = fopen(stackPath, "rb");
    if (*in == nullptr) return LS_ERR_OPEN;
    setvbuf(*in, inBuffer, _IOFBF, STREAM_BUFFER_BYTES);
    const size_t rb = (size_t)width * 3;
    *size = pkgSeek(*in, 0, SEEK_END) == 0 ? pkgTell(*in) : -1;
    int code = 0;
    if (*size < 0 || pkgSeek(*in, 0, SEEK_SET) != 0)
        code = LS_ERR_SHORT;
    else if (*size % (int64_t)rb != 0)
        code = LS_ERR_RECORD;
    else if (*size / (int64_t)rb > LS_MAX_ROWS)
        code = LS_ERR_ROWS;
    else if ((*out = fopen(outPath, "wb")) == nullptr)
        code = LS_ERR_WRITE;
    else
        setvbuf(*out, outBuffer, _IOFBF, STREAM_BUFFER_BYTES);
    if (code != 0) fclose(*in);
    return code;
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

int lineStackCompressFileThreads(const char* stackPath, const char* outPath, int width, int height,
                                 int previousRowOnly, int threads, int blockRows)
{
    if (width < 1 || width > LS_MAX_WIDTH) return LS_ERR_WIDTH;
    const bool search = previousRowOnly != 1;
    if (search && (height < 1 || height > LS_MAX_HEIGHT)) return LS_ERR_HEIGHT;
    // Freed after both files are closed.
    std::unique_ptr<char[]> inBuffer, outBuffer;
    try {
        lineStackTestAllocation();
        inBuffer.reset(new char[STREAM_BUFFER_BYTES]);
        outBuffer.reset(new char[STREAM_BUFFER_BYTES]);
    } catch (const std::bad_alloc&) {
        return LS_ERR_MEMORY;
    }
    FILE* in;
    FILE* out;
    int64_t size;
    int opened =
        openStackAndOutput(stackPath, outPath, width, inBuffer.get(), outBuffer.get(), &in, &out, &size);
    if (opened != 0) return opened;
    const int64_t R = size / ((int64_t)width * 3);
    int rc = lineStackCompressStreams(in, out, R, width, height, search, threads, blockRows);
    fclose(in);
    if (fclose(out) != 0 && rc == LS_OK) rc = LS_ERR_WRITE;
    return rc;
}

int lineStackCompressFile(const char* stackPath, const char* outPath, int width, int height,
                          int previousRowOnly)
{
    return lineStackCompressFileThreads(stackPath, outPath, width, height, previousRowOnly, 0, 0);
}

int compressStackFileViaLineRefs(int previousRowOnly)
{
    char stackPath[PAL_PATH_MAX], outPath[PAL_PATH_MAX], msg[300];
    const int W = gCropSize[2], H = gCropSize[3];
    if (W < 1 || W > LS_MAX_WIDTH || H < 1 || H > LS_MAX_HEIGHT) {
        snprintf(msg, sizeof msg, "The crop %d x %d is outside the package's limits of %d x %d", W, H,
                 LS_MAX_WIDTH, LS_MAX_HEIGHT);
        return pkgRefuse(W < 1 || W > LS_MAX_WIDTH ? LS_ERR_WIDTH : LS_ERR_HEIGHT, msg);
    }
    if (pkgDemoFolderFile(stackPath, sizeof stackPath, "tmpStackDat.tmp") != 0 ||
        pkgFileSize(stackPath) < 0)
        pkgFatal("Compress Package Fail", "Compr PKG Error 002");
    if (pkgDemoFolderFile(outPath, sizeof outPath, "tmpStackCompr.tmp") != 0)
        pkgFatal("Compress Package Fail", "Compr PKG Error 004");
    int rc = lineStackCompressFile(stackPath, outPath, W, H, previousRowOnly);
    if (rc == LS_ERR_OPEN || rc == LS_ERR_SHORT) pkgFatal("Compress Package Fail", "Compr PKG Error 002");
    if (rc == LS_ERR_WRITE) pkgFatal("Compress Package Fail", "Compr PKG Error 004");
    if (rc == LS_ERR_RECORD) {
        snprintf(msg, sizeof msg, "The row stack is not made of whole rows of %d pixels", W);
        return pkgRefuse(rc, msg);
    }
    if (rc == LS_ERR_MEMORY) {
        snprintf(msg, sizeof msg, "There is not enough memory to compress the row stack of the %d x %d crop",
                 W, H);
        return pkgRefuse(rc, msg);
    }
    if (rc == LS_ERR_ROWS) {
        snprintf(msg, sizeof msg, "The row stack has %lld rows, more than the %d a package can number",
                 (long long)(pkgFileSize(stackPath) / ((int64_t)W * 3)), (int)LS_MAX_ROWS);
        return pkgRefuse(rc, msg);
    }
    return rc;
}

namespace {

// Reads the piece in large slices, never past its end.
struct PieceReader {
    FILE* f;
    int64_t left;            // bytes of the piece not yet taken from the file
    std::vector<unsigned char> buf;
    size_t pos = 0, len = 0;
    bool shortRead = false;
    // Makes n bytes available at data(); false when the piece or the file ends first.
    bool need(size_t n)
    {
        if (len - pos >= n) return true;
        memmove(buf.data(), buf.data() + pos, len - pos);
        len -= pos;
        pos = 0;
        if (buf.size() < n) buf.resize(n);
        while (len < n && left > 0) {
            size_t want = buf.size() - len;
            if ((int64_t)want > left) want = (size_t)left;
            size_t got = fread(buf.data() + len, 1, want, f);
            len += got;
            left -= (int64_t)got;
            if (got < want) {
                shortRead = true;
                break;
            }
        }
        return len - pos >= n;
    }
    const unsigned char* data() const { return buf.data() + pos; }
    bool exhausted() const { return left == 0 && pos == len; }
};

int expandRows(FILE* in, FILE* out, int64_t size, int width, int heightHint, std::atomic<int>* progress,
               int64_t* rowsOut)
{
    if (width < 1 || width > LS_MAX_WIDTH) return LS_ERR_WIDTH;
    const size_t rb = (size_t)width * 3;
    const int M = (width + 7) / 8;
    if (size < (int64_t)rb) return LS_ERR_SHORT;
    if (pkgSeek(out, 0, SEEK_END) != 0) return LS_ERR_WRITE;
    const int64_t P = pkgTell(out);
    if (P < 0) return LS_ERR_WRITE;

    // Buffers sized to the piece: small pieces (and damaged tables) cost little.
    const size_t slice = size < (1 << 20) ? (size_t)size : (size_t)1 << 20;
    lineStackTestAllocation();
    PieceReader rd{in, size, std::vector<unsigned char>(slice)};
    int hint = heightHint < 1 ? 1 : heightHint > 2999 ? 2999 : heightHint;
    RowCache cache;
    lineStackTestAllocation();
    // Every record takes at least its reference and mask.
    const int64_t rowsMax = 1 + (size - (int64_t)rb) / (3 + M);
    cache.init(rb, hint, rowsMax);
    // Output rows collect here and go to the file in writes of up to 4 MB.
    const int64_t pendingRows = std::max((int64_t)1, std::min(rowsMax, (int64_t)(4u << 20) / (int64_t)rb));
    lineStackTestAllocation();
    std::unique_ptr<unsigned char[]> pending(new unsigned char[(size_t)pendingRows * rb]);
    int64_t pendingLen = 0;  // rows collected
    int64_t written = 0;     // rows already in the file
    std::vector<unsigned char> row(rb), back(rb);
    auto flush = [&]() -> bool {
        if (pendingLen == 0) return true;
        const size_t bytes = (size_t)pendingLen * rb;
        bool ok = fwrite(pending.get(), 1, bytes, out) == bytes;
        written += pendingLen;
        pendingLen = 0;
        return ok && fflush(out) == 0;
    };
    // The row in hand joins them, written out once they fill the buffer.
    auto collect = [&]() -> bool {
        memcpy(pending.get() + (size_t)pendingLen * rb, row.data(), rb);
        pendingLen++;
        return pendingLen < pendingRows || flush();
    };
    auto finish = [&](int rc, int64_t rows) {
        if (!flush() && rc == LS_OK) rc = LS_ERR_WRITE;
        if (rowsOut) *rowsOut = rows;
        if (rc == LS_OK && progress) *progress = 94;
        return rc;
    };

    if (!rd.need(rb)) return finish(LS_ERR_SHORT, 0);
    memcpy(row.data(), rd.data(), rb);
    rd.pos += rb;
    cache.store(0, row.data());
    if (!collect()) return finish(LS_ERR_WRITE, 1);
    int64_t used = (int64_t)rb;
    int lastShown = -1;
    int64_t m = 1;
    for (; used < size; m++) {
        // No coder makes a stack longer than its references can number: such
        // a piece was not coded faithfully, and its rows are not made up.
        if (m >= LS_MAX_ROWS) return finish(LS_ERR_ROWS, m);
        if (progress) {
            int v = (int)(used * 90 / size);
            if (v != lastShown) {
                *progress = v;
                lastShown = v;
            }
        }
        if (!rd.need(3 + (size_t)M)) return finish(rd.shortRead ? LS_ERR_SHORT : LS_ERR_RECORD, m);
        const unsigned char* p = rd.data();
        int64_t r = pkgGetBE24(p);
        const unsigned char* mask = p + 3;
        int count = 0;
        for (int k = 0; k < M; k++) count += __builtin_popcount(mask[k]);
        if (!rd.need(3 + (size_t)M + 3 * (size_t)count))
            return finish(rd.shortRead ? LS_ERR_SHORT : LS_ERR_RECORD, m);
        p = rd.data();
        mask = p + 3;
        if (r >= m) return finish(LS_ERR_REF, m);
        if (r != m - 1) {
            const unsigned char* src = cache.row(r, m - 1);
            if (src == nullptr) {
                // Left both windows: still pending, or read back from the file.
                if (r >= written) {
                    src = pending.get() + (size_t)(r - written) * rb;
                } else {
                    if (pkgSeek(out, P + r * (int64_t)rb, SEEK_SET) != 0 ||
                        fread(back.data(), 1, rb, out) != rb || pkgSeek(out, 0, SEEK_END) != 0)
                        return finish(LS_ERR_WRITE, m);
                    src = back.data();
                }
            }
            memcpy(row.data(), src, rb);
        }
        const unsigned char* px = mask + M;
        for (int k = 0; k < M; k++) {
            unsigned bits = mask[k];
            while (bits != 0) {
                int b = __builtin_clz(bits) - 24;   // bit 7 first
                bits &= ~(0x80u >> b);
                int x = k * 8 + b;
                if (x < width) memcpy(row.data() + (size_t)x * 3, px, 3);
                px += 3;
            }
        }
        size_t recLen = 3 + (size_t)M + 3 * (size_t)count;
        rd.pos += recLen;
        used += (int64_t)recLen;
        if (used > size) return finish(LS_ERR_RECORD, m);
        cache.store(m, row.data());
        if (!collect()) return finish(LS_ERR_WRITE, m + 1);
    }
    return finish(LS_OK, m);
}

}  // namespace

int lineStackExpand(FILE* in, FILE* out, int64_t size, int width, int heightHint,
                    std::atomic<int>* progress, int64_t* rowsOut)
{
    if (rowsOut) *rowsOut = 0;
    try {
        return expandRows(in, out, size, width, heightHint, progress, rowsOut);
    } catch (const std::bad_alloc&) {
        // The files are the caller's; the rows written so far stay for it
        // to keep or drop.
        return LS_ERR_MEMORY;
    }
}

int lineStackCountRows(FILE* in, int64_t size, int width, int64_t* rows)
{
    *rows = 0;
    if (width < 1 || width > LS_MAX_WIDTH) return LS_ERR_WIDTH;
    const int64_t rb = (int64_t)width * 3;
    const int M = (width + 7) / 8;
    if (size < rb) return LS_ERR_SHORT;
    if (pkgSeek(in, rb, SEEK_CUR) != 0) return LS_ERR_SHORT;
    int64_t used = rb, count = 1;
    unsigned char head[3 + (LS_MAX_WIDTH + 7) / 8], skip[4096];
    while (used < size) {
        if (count >= LS_MAX_ROWS) return LS_ERR_ROWS;
        if (used + 3 + M > size) return LS_ERR_RECORD;
        if (fread(head, 1, (size_t)(3 + M), in) != (size_t)(3 + M)) return LS_ERR_SHORT;
        int64_t marked = 0;
        for (int k = 0; k < M; k++) marked += __builtin_popcount(head[3 + k]);
        used += 3 + M + 3 * marked;
        if (used > size) return LS_ERR_RECORD;
        // Read past the pixel bytes, not seeked: a seek is a system call,
        // and a narrow stack has millions of records.
        for (int64_t left = 3 * marked; left > 0;) {
            const size_t n = left < (int64_t)sizeof skip ? (size_t)left : sizeof skip;
            if (fread(skip, 1, n, in) != n) return LS_ERR_SHORT;
            left -= (int64_t)n;
        }
        count++;
    }
    *rows = count;
    return LS_OK;
}
