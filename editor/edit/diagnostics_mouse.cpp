// The recorded pointer of the shown frame, drawn as dotted cross-hairs over
// the frame picture.
#include <cstdio>

#include "editor/edit/diagnostics.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/recording.h"

namespace {

// Black on even steps, white on odd ones, so the line shows on any picture.
void dot(int x, int y, int step)
{
    const int v = (step & 1) ? 255 : 0;
    pal_SetBufferPixelRGB(1, x, y, v, v, v);
}

}  // namespace

void drawMouseLocation()
{
    const int index = gCurrEditFrame;
    if (index < 0 || index >= gFrameCount) return;
    char dmr[DEMO_PATH_BYTES];
    FILE* f = recDemoFilePath(dmr, gCurrDemoName, ".DMR") == 0 ? fopen(dmr, "rb") : nullptr;
    CaptureRecord rec;
    char line[REC_LINE_MAX + 1];
    bool ok = f && fseeko(f, gFrameData[index].recordOffset, SEEK_SET) == 0 &&
              recReadHeader(f, &rec, line) == REC_OK;
    if (f) fclose(f);
    if (!ok) {
        pal_Alert(0, "DrawMouse Fail", "DM Error 3");
        return;
    }
    if (!gpal_ImageBuffBits[1]) return;
    const int bw = gpal_ImageBuffSize[1][0], bh = gpal_ImageBuffSize[1][1];
    const int cw = gCropSize[2] < bw ? gCropSize[2] : bw;
    const int ch = gCropSize[3] < bh ? gCropSize[3] : bh;
    // Pointer positions may lie anywhere, off the screen too.
    const int64_t lx = rec.mouseX - gCropSize[0];
    const int64_t ly = rec.mouseY - gCropSize[1];
    if (lx >= 0 && lx < bw)
        for (int y = 0; y < ch; y++) dot((int)lx, y, y);
    if (ly >= 0 && ly < bh)
        for (int x = 0; x < cw; x++) dot(x, (int)ly, x);
    const PalRect image = {gEdSizes[0], gEdSizes[1], gEdSizes[2], gEdSizes[3]};
    pal_ScaleBufferOntoMainBuffer(1, &image);
}
