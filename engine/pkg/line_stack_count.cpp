// The rows a CompressedLineStack expands to, counted from the records'
// masks without expanding them.
#include "line_stack.h"

#include "engine/pkg/pkg_io.h"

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
