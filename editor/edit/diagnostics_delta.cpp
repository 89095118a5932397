// Where the shown frame differs from the frame before it: the rectangle of
// change is left visible and everything around it painted green.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/edit/diagnostics.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "engine/frame_rebuild.h"

// Compares the picture of the shown frame with that of the frame before it and reports where they
// differ. reportFrameDelta rebuilds both crops from the demo's .DMR recording at 3 bytes per
// pixel, and frameDifferenceRect reduces the difference to one bounding rectangle. Everything
// outside that rectangle is painted green in buffer 1, which is then scaled onto the main buffer.
// Alerts cover a first frame, a failed rebuild, equal pictures, and a small or full-frame
// difference.
bool frameDifferenceRect(const unsigned char* a, const unsigned char* b, int w, int h,
                         int bytesPerPixel, int rect[4])
{
    // The start values are a rectangle turned inside out, so the first differing pixel replaces
    // all four. Pixels (3,2) and (7,5) alone give {3,2,7,5}; with no difference maxY stays -1 and
    // rect is not written.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    const size_t rowBytes = (size_t)w * bytesPerPixel;
    for (int y = 0; y < h; y++) {
        const unsigned char* ra = a + (size_t)y * rowBytes;
        const unsigned char* rb = b + (size_t)y * rowBytes;
        if (memcmp(ra, rb, rowBytes) == 0) continue;
        for (int x = 0; x < w; x++) {
            if (memcmp(ra + (size_t)x * bytesPerPixel, rb + (size_t)x * bytesPerPixel, bytesPerPixel) == 0)
                continue;
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
        }
        if (y < minY) minY = y;
        maxY = y;
    }
    if (maxY < 0) return false;
    rect[0] = minX;
    rect[1] = minY;
    rect[2] = maxX;
    rect[3] = maxY;
    return true;
}

namespace {

bool rebuild(const char* dmr, int index, const PalRect& crop, unsigned char* out)
{
    const FrameRecord& fr = gFrameData[index];
    return demoRecframeCroppedToMembuff(dmr, fr.baseOffset, fr.recordOffset, &crop, out, 3, 0) >= 0;
}

}  // namespace

void reportFrameDelta()
{
    const int index = gCurrEditFrame;
    if (index < 0 || index >= gFrameCount) return;
    if (index == 0) {
        pal_Alert(0, "No prior frame", "There is no prior frame to compare with");
        return;
    }
    const int w = gCropSize[2], h = gCropSize[3];
    if (w <= 0 || h <= 0) return;
    char dmr[DEMO_PATH_BYTES];
    const bool named = recDemoFilePath(dmr, gCurrDemoName, ".DMR") == 0;
    const PalRect crop = {gCropSize[0], gCropSize[1], w, h};
    std::vector<unsigned char> before((size_t)w * h * 3), shown((size_t)w * h * 3);
    // The tests run left to right, so dmr is used only once recDemoFilePath has filled it, and a
    // failed rebuild ends the command before anything is painted.
    if (!named || !rebuild(dmr, index - 1, crop, before.data()) ||
        !rebuild(dmr, index, crop, shown.data())) {
        pal_Alert(0, "Frame Delta Fail", "A frame cannot be rebuilt from the recording");
        return;
    }
    int r[4];
    if (!frameDifferenceRect(before.data(), shown.data(), w, h, 3, r)) {
        pal_Alert(0, "Same as prior frame", "There is no difference from the prior frame");
        return;
    }

    // Buffer 1 is the editor's crop-sized picture of the shown frame; a
    // buffer of any other size is left alone.
    if (gpal_ImageBuffBits[1] && gpal_ImageBuffSize[1][0] == w && gpal_ImageBuffSize[1][1] == h) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (x < r[0] || x > r[2] || y < r[1] || y > r[3]) pal_SetBufferPixelRGB(1, x, y, 0, 255, 0);
        const PalRect image = {gEdSizes[0], gEdSizes[1], gEdSizes[2], gEdSizes[3]};
        pal_ScaleBufferOntoMainBuffer(1, &image);
    }

    char body[120];
    // Both edges are inclusive: 10 to 14 subtracts to 4 but is 5 pixels, so five or fewer in
    // either direction count as small. This comes before the full-frame test, so a crop that
    // narrow is called small even when all of it differs.
    if (r[2] - r[0] < 5 || r[3] - r[1] < 5) {
        snprintf(body, sizeof body, "Difference is: %d,%d to %d,%d", r[0], r[1], r[2], r[3]);
        pal_Alert(0, "Difference is small...", body);
    } else if (r[0] == 0 && r[1] == 0 && r[2] == w - 1 && r[3] == h - 1) {
        pal_Alert(0, "Full frame", "Entire frame is different");
    }
}
