// The line stack expander: a CompressedLineStack decoded back into the rows
// of the LineStack. The rows a reference may name most often (the first H
// rows and the last H rows) stay in memory, so that a search-mode stack
// expands without a seek in a file; older ones are read back from the output.
#include "line_stack.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/pkg/line_stack_internal.h"
#include "engine/pkg/line_stack_row_cache.h"
#include "engine/pkg/pkg_io.h"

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
