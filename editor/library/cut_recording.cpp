// The frame recording of a cut: every source record of the range (hidden
// frames' records included) re-encoded as a recording of the crop alone. A
// record is written full on every click and at least every 49th record,
// otherwise only the rectangle in which the cropped picture changed.
//
// The cropped picture is carried forward record by record: applying each
// record's pixels inside the crop to the previous picture gives exactly the
// picture a rebuild from the last full record would give, since a full
// record overwrites the whole crop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/editor_globals.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"

namespace {

const int kForcedFullEvery = 49;

[[noreturn]] void unreadable()
{
    libFatal("Exiting...", "Unexpected pcgdnh02");
}

[[noreturn]] void unwritable()
{
    libFatal("Exiting...", "Unexpected pcgdnh03");
}

// The part of a record's rectangle inside the crop, copied into the picture.
void applyRecord(const CaptureRecord& rec, const unsigned char* pixels, const PalRect& crop,
                 unsigned char* picture)
{
    int64_t x0 = rec.x > crop.x ? rec.x : crop.x;
    int64_t y0 = rec.y > crop.y ? rec.y : crop.y;
    int64_t x1 = rec.x + rec.w < (int64_t)crop.x + crop.w ? rec.x + rec.w : (int64_t)crop.x + crop.w;
    int64_t y1 = rec.y + rec.h < (int64_t)crop.y + crop.h ? rec.y + rec.h : (int64_t)crop.y + crop.h;
    if (x0 >= x1 || y0 >= y1) return;
    size_t rowBytes = (size_t)(x1 - x0) * 3;
    for (int64_t y = y0; y < y1; y++) {
        const unsigned char* src = pixels + ((y - rec.y) * rec.w + (x0 - rec.x)) * 3;
        unsigned char* dst = picture + ((y - crop.y) * crop.w + (x0 - crop.x)) * 3;
        memcpy(dst, src, rowBytes);
    }
}

// The smallest rectangle holding every pixel that differs; a single pixel
// at the origin when none does.
void changedRect(const unsigned char* a, const unsigned char* b, int w, int h, CaptureRecord* out)
{
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; y++) {
        const unsigned char* pa = a + (size_t)y * w * 3;
        const unsigned char* pb = b + (size_t)y * w * 3;
        if (memcmp(pa, pb, (size_t)w * 3) == 0) continue;
        if (y < top) top = y;
        bottom = y;
        for (int x = 0; x < w; x++) {
            if (memcmp(pa + x * 3, pb + x * 3, 3) == 0) continue;
            if (x < left) left = x;
            if (x > right) right = x;
        }
    }
    if (right < 0) {
        out->x = out->y = 0;
        out->w = out->h = 1;
        return;
    }
    out->x = left;
    out->y = top;
    out->w = right - left + 1;
    out->h = bottom - top + 1;
}

// Header of an output record: the mouse moved into the crop's pixels, the
// screen the crop, time and click as they were.
CaptureRecord outputRecord(const CaptureRecord& src, const PalRect& crop)
{
    CaptureRecord o = {};
    o.mouseX = src.mouseX - crop.x;
    o.mouseY = src.mouseY - crop.y;
    o.screenW = crop.w;
    o.screenH = crop.h;
    o.timeMs = src.timeMs;
    o.click = src.click;
    return o;
}

unsigned char* allocate(int64_t bytes)
{
    unsigned char* p = bytes > 0 && (uint64_t)bytes <= SIZE_MAX ? (unsigned char*)malloc((size_t)bytes)
                                                                 : nullptr;
    if (!p) unreadable();
    return p;
}

}  // namespace

void pCropGenDMR_keepHidden(const char* sourceName, const char* newName, const PalRect* rect,
                            int fromNumber, int toNumber, int reportProgress)
{
    const PalRect crop = *rect;
    char outPath[DEMO_PATH_BYTES];
    if (recDemoFilePath(gCurrRecName, sourceName, ".DMR") != 0) unreadable();
    FILE* in = fopen(gCurrRecName, "rb");
    if (!in) unreadable();
    if (!libBuildFile(outPath, newName, ".DMR")) unwritable();
    FILE* out = fopen(outPath, "wb");
    if (!out) unwritable();
    const int64_t fileSize = recFileSize(in);

    // The first kept frame's record sets the screen every later record must share.
    CaptureRecord rec;
    char line[REC_LINE_MAX + 1];
    const int64_t firstOffset = gFrameData[0].recordOffset;
    if (fileSize < 0 || firstOffset < 0 || fseeko(in, firstOffset, SEEK_SET) != 0 ||
        recReadHeader(in, &rec, line) != REC_OK)
        unreadable();
    const int64_t W = rec.screenW, H = rec.screenH;
    if (!recRectInsideScreen(&rec, W, H) || recSkipPixels(in, &rec, fileSize) != REC_OK ||
        crop.w < 1 || crop.h < 1 || crop.x < 0 || crop.y < 0 || crop.x > W - crop.w ||
        crop.y > H - crop.h)
        unreadable();

    const int64_t pictureBytes = (int64_t)crop.w * crop.h * 3;
    unsigned char* current = allocate(pictureBytes);
    unsigned char* previous = allocate(pictureBytes);
    unsigned char* raw = allocate(W * H * 3);
    if (demoRecframeCroppedToMembuff(gCurrRecName, gFrameData[0].baseOffset, firstOffset, &crop,
                                     current, 3, 1) < 0)
        unreadable();

    CaptureRecord o = outputRecord(rec, crop);
    o.w = crop.w;
    o.h = crop.h;
    if (recWriteRecord(out, &o, current) != REC_OK) unwritable();
    int next = 0;
    while (next < gFrameCount && gFrameData[next].recordOffset == firstOffset) {
        gFrameData[next].frameNumber = 0;
        gFrameData[next].baseOffset = 0;
        gFrameData[next].recordOffset = 0;
        next++;
    }

    const int64_t span = (int64_t)toNumber - fromNumber;
    int64_t outputBase = 0;
    int sinceFull = 0;
    for (int64_t n = 1; n <= span; n++) {
        if (reportProgress == 1 && n % 6 == 0) gPcropCombineProgress[1] = (int)(n * 100 / span);
        const int64_t sourceOffset = ftello(in);
        if (recReadHeader(in, &rec, line) != REC_OK || rec.screenW != W || rec.screenH != H ||
            !recRectInsideScreen(&rec, W, H))
            unreadable();
        sinceFull++;
        const int64_t bytes = recPixelBytes(&rec);
        if (bytes < 0 || bytes > fileSize - ftello(in) || fread(raw, 1, (size_t)bytes, in) != (size_t)bytes)
            unreadable();
        memcpy(previous, current, (size_t)pictureBytes);
        applyRecord(rec, raw, crop, current);

        o = outputRecord(rec, crop);
        if (rec.click != 0 || sinceFull >= kForcedFullEvery) {
            o.w = crop.w;
            o.h = crop.h;
            sinceFull = 0;
        } else {
            changedRect(previous, current, crop.w, crop.h, &o);
        }
        const int64_t outputEnd = ftello(out);
        if (outputEnd < 0) unwritable();
        if (o.w == crop.w && o.h == crop.h) outputBase = outputEnd;
        while (next < gFrameCount && gFrameData[next].recordOffset == sourceOffset) {
            gFrameData[next].frameNumber = n;
            gFrameData[next].baseOffset = outputBase;
            gFrameData[next].recordOffset = outputEnd;
            next++;
        }
        if (recWriteRecord(out, &o, current) != REC_OK) unwritable();
    }
    free(current);
    free(previous);
    free(raw);
    fclose(in);
    if (fclose(out) != 0) unwritable();
    // Every kept frame must have met its record: one left over would keep an
    // offset into the source recording.
    if (next < gFrameCount) unreadable();
}
