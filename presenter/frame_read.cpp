// Assembling one frame from the package into pixel buffer 1: its row
// references from the LinePointerTable, each row's pixels from the
// LineStack. Rows are read straight from the file every time a frame is
// shown; the whole-file read at start-up keeps those reads quick.
#include <cstdio>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_io.h"
#include "presenter/presenter.h"

void pkgFrameToBuff(int frame) {
    if (frame < 0 || frame >= gFrameCount) return;
    const int64_t W = gCropSize[2], H = gCropSize[3];
    if (W < 1 || W > PRESENTER_MAX_SIDE || H < 1 || H > PRESENTER_MAX_SIDE) return;
    FILE* f = fopen(gDemoFilePath, "rb");
    if (!f) presenterReadFailure("Fatal ErrPFTB-02");

    unsigned char refs[PRESENTER_MAX_SIDE * 3];
    unsigned char row[PRESENTER_MAX_SIDE * 3];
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
        unsigned char* out = bits + i * bw * 4;
        for (int64_t j = 0; j < cols; j++) {
            out[j * 4 + PAL_B] = row[j * 3];
            out[j * 4 + PAL_G] = row[j * 3 + 1];
            out[j * 4 + PAL_R] = row[j * 3 + 2];
        }
    }
    fclose(f);
}
