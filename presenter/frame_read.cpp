// Assembling one frame from the package into pixel buffer 1: its row
// references from the LinePointerTable, each row's pixels from the
// LineStack. Rows are read straight from the file every time a frame is
// shown; the whole-file read at start-up keeps those reads quick.
//
// The references are read in one piece; the rows they name are read in
// ascending order, neighbouring rows of the stack (a frame's new rows lie
// side by side) together in one read, so that a frame costs a few reads
// rather than a seek and a read per row.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_io.h"
#include "presenter/presenter.h"

std::atomic<bool> gPresenterReadRowByRow{false};

namespace {

// Stack rows this far apart or closer are read in one go, the rows between
// them read and dropped: cheaper than another seek and read.
const int64_t kGapBytes = 64 << 10;
// The most one read brings in.
const int64_t kRunBytes = 1 << 20;

struct RowRef {
    int64_t number;   // row of the LineStack
    int64_t row;      // row of the frame
};

void putRow(const unsigned char* src, int64_t i, int64_t cols, unsigned char* bits, int64_t bw)
{
    unsigned char* out = bits + i * bw * 4;
    for (int64_t j = 0; j < cols; j++) {
        out[j * 4 + PAL_B] = src[j * 3];
        out[j * 4 + PAL_G] = src[j * 3 + 1];
        out[j * 4 + PAL_R] = src[j * 3 + 2];
    }
}

// One seek and one read per frame row, in the frame's order.
void readRowByRow(FILE* f, const unsigned char* refs, int64_t W, int64_t H, int64_t stack, unsigned char* bits,
                  int64_t bw, int64_t bh)
{
    unsigned char row[PRESENTER_MAX_SIDE * 3];
    const int64_t cols = W < bw ? W : bw;
    for (int64_t i = 0; i < H; i++) {
        int64_t number = pkgGetBE24(refs + i * 3);
        // A row number beyond the stack reads past the end of the file: the
        // package is damaged, and showing a half-read frame would hide it.
        if (pkgSeek(f, stack + number * W * 3, SEEK_SET) != 0 ||
            fread(row, 1, (size_t)(W * 3), f) != (size_t)(W * 3)) {
            fclose(f);
            presenterReadFailure("Fatal ErrPFTB-04");
        }
        if (i >= bh) continue;
        putRow(row, i, cols, bits, bw);
    }
}

// The frame's rows sorted by stack row, each run of near rows in one read.
void readInRuns(FILE* f, const unsigned char* refs, int64_t W, int64_t H, int64_t stack, unsigned char* bits,
                int64_t bw, int64_t bh)
{
    const int64_t rb = W * 3;
    const int64_t cols = W < bw ? W : bw;
    std::vector<RowRef> order((size_t)H);
    for (int64_t i = 0; i < H; i++) order[(size_t)i] = RowRef{pkgGetBE24(refs + i * 3), i};
    std::sort(order.begin(), order.end(),
              [](const RowRef& a, const RowRef& b) { return a.number < b.number; });
    const int64_t gapRows = kGapBytes / rb;
    int64_t runRows = kRunBytes / rb > 1 ? kRunBytes / rb : 1;
    // A frame whose rows lie close together needs no more room than they span.
    const int64_t span = H > 0 ? order.back().number - order.front().number + 1 : 1;
    if (span < runRows) runRows = span;
    unsigned char* run = (unsigned char*)malloc((size_t)(runRows * rb));
    if (run == nullptr) {
        fclose(f);
        presenterReadFailure("Fatal ErrPFTB-04");
    }
    for (size_t k = 0; k < order.size();) {
        const int64_t first = order[k].number;
        size_t end = k + 1;
        while (end < order.size() && order[end].number - order[end - 1].number <= gapRows + 1 &&
               order[end].number - first < runRows)
            end++;
        const int64_t rows = order[end - 1].number - first + 1;
        // A row number beyond the stack reads past the end of the file: the
        // package is damaged, and showing a half-read frame would hide it.
        if (pkgSeek(f, stack + first * rb, SEEK_SET) != 0 ||
            fread(run, 1, (size_t)(rows * rb), f) != (size_t)(rows * rb)) {
            free(run);
            fclose(f);
            presenterReadFailure("Fatal ErrPFTB-04");
        }
        for (; k < end; k++)
            if (order[k].row < bh) putRow(run + (order[k].number - first) * rb, order[k].row, cols, bits, bw);
    }
    free(run);
}

}  // namespace

void pkgFrameToBuff(int frame) {
    if (frame < 0 || frame >= gFrameCount) return;
    const int64_t W = gCropSize[2], H = gCropSize[3];
    if (W < 1 || W > PRESENTER_MAX_SIDE || H < 1 || H > PRESENTER_MAX_SIDE) return;
    FILE* f = fopen(gDemoFilePath, "rb");
    if (!f) presenterReadFailure("Fatal ErrPFTB-02");
    const bool rowByRow = gPresenterReadRowByRow.load(std::memory_order_relaxed);
    // Every read of the runs is exact; the stream's own buffer would only copy twice.
    if (!rowByRow) setvbuf(f, nullptr, _IONBF, 0);

    unsigned char refs[PRESENTER_MAX_SIDE * 3];
    const int64_t table = gDemoPackageOffsetBytes[1];
    const int64_t stack = table + (int64_t)gFrameCount * H * 3;
    if (pkgSeek(f, table + (int64_t)frame * H * 3, SEEK_SET) != 0 ||
        fread(refs, 1, (size_t)(H * 3), f) != (size_t)(H * 3)) {
        fclose(f);
        presenterReadFailure("Fatal ErrPFTB-03");
    }

    unsigned char* bits = gpal_ImageBuffBits[1];
    const int64_t bw = bits ? gpal_ImageBuffSize[1][0] : 0;
    const int64_t bh = bits ? gpal_ImageBuffSize[1][1] : 0;
    if (rowByRow)
        readRowByRow(f, refs, W, H, stack, bits, bw, bh);
    else
        readInRuns(f, refs, W, H, stack, bits, bw, bh);
    fclose(f);
}
