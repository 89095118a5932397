// Frame rebuild: replays a frame recording into a working picture (B, G, R,
// W x H) and cuts the wanted rectangle out of it.
#include "frame_rebuild.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vector>

#include "demo_model.h"
#include "frame_cover.h"
#include "recording.h"

std::atomic<bool> gRebuildReplayEveryRecord{false};

namespace {

struct Picture {
    unsigned char* bits = nullptr;   // W x H x 3, B G R
    int64_t w = 0, h = 0;
};

// Codes of one variant for the failures both share.
struct RebuildCodes {
    int open, endOutside, notFull, position;
};

const size_t kReadBuffer = 1 << 20;
// The covering rebuild seeks from record to record; a small stdio buffer
// keeps each seek from refilling a megabyte it never uses. Pixel blocks are
// read in single large reads that bypass the buffer.
const size_t kSeekingBuffer = 16 << 10;

int64_t truncOrRecord(int rc)
{
    return rc == REC_ERR_TRUNC_HEADER || rc == REC_END ? REBUILD_ERR_TRUNCATED : REBUILD_ERR_RECORD;
}

// One step of the walk over the records from start through end: the
// header of the next record (none to read for the first, whose header the
// caller has read), checked against the screen and the file's size. 1 with
// rec and pos (where its pixels start) filled, 0 past end, or a code.
int64_t nextRecord(FILE* f, int64_t size, int64_t end, bool first, CaptureRecord* rec,
                   const RebuildCodes& codes, int64_t* result, int64_t* pos)
{
    const int64_t W = rec->screenW, H = rec->screenH;
    if (!first) {
        char line[REC_LINE_MAX + 1];
        int64_t p = ftello(f);
        if (p < 0) return codes.position;
        if (p > end) return 0;
        int rc = recReadHeader(f, rec, line);
        if (rc != REC_OK) return truncOrRecord(rc);
        if (rec->screenW != W || rec->screenH != H || !recRectInsideScreen(rec, W, H))
            return REBUILD_ERR_RECORD;
        if (recIsFull(rec, W, H)) *result = p;
    }
    *pos = ftello(f);
    if (*pos < 0) return codes.position;
    if (recPixelBytes(rec) > size - *pos) return REBUILD_ERR_TRUNCATED;
    return 1;
}

// Every record from the one just read (at start) through end, replayed in
// file order, each one whole. Returns 0 or a code; *result the last full record.
int64_t replayEveryRecord(FILE* f, int64_t size, int64_t start, int64_t end, CaptureRecord rec,
                          bool wantPixels, unsigned char* bits, const RebuildCodes& codes, int64_t* result)
{
    const int64_t W = rec.screenW;
    *result = start;
    for (bool first = true;; first = false) {
        int64_t pos;
        int64_t step = nextRecord(f, size, end, first, &rec, codes, result, &pos);
        if (step < 0) return step;
        if (step == 0) break;
        int64_t block = recPixelBytes(&rec);
        if (!wantPixels) {
            if (fseeko(f, block, SEEK_CUR) != 0) return codes.position;
            continue;
        }
        size_t rowBytes = (size_t)rec.w * 3;
        bool ok = true;
        if (rec.x == 0 && rec.w == W) {
            // Whole rows: the block lands in the picture in one piece.
            size_t n = rowBytes * (size_t)rec.h;
            ok = fread(bits + (size_t)rec.y * rowBytes, 1, n, f) == n;
        } else {
            for (int64_t r = 0; r < rec.h && ok; r++) {
                unsigned char* dst = bits + ((size_t)(rec.y + r) * (size_t)W + (size_t)rec.x) * 3;
                ok = fread(dst, 1, rowBytes, f) == rowBytes;
            }
        }
        if (!ok) return REBUILD_ERR_TRUNCATED;
    }
    return 0;
}

// The same picture inside area, reading only what shows: every header from
// start through end is read and checked first (so a damaged or truncated
// record anywhere in the range is refused exactly as by the replay), then
// the records are walked newest first to find the rows of each that no
// later record covers, and only those rows are read, in file order.
int64_t replayCoveredRows(FILE* f, int64_t size, int64_t start, int64_t end, CaptureRecord rec,
                          bool wantPixels, unsigned char* bits, const RebuildCodes& codes,
                          const PalRect* area, int64_t* result)
{
    const int64_t W = rec.screenW;
    std::vector<CoverRecord> recs;
    *result = start;
    for (bool first = true;; first = false) {
        int64_t pos;
        int64_t step = nextRecord(f, size, end, first, &rec, codes, result, &pos);
        if (step < 0) return step;
        if (step == 0) break;
        int64_t block = recPixelBytes(&rec);
        if (wantPixels) recs.push_back(CoverRecord{pos, rec.x, rec.y, rec.w, rec.h, -1, -1});
        if (fseeko(f, block, SEEK_CUR) != 0) return codes.position;
    }
    if (!wantPixels) return 0;
    coverPlanRows(recs, *area);
    unsigned char* scratch = nullptr;
    size_t scratchBytes = 0;
    int64_t err = 0;
    for (const CoverRecord& r : recs) {
        if (r.firstRow < 0) continue;
        const size_t rowBytes = (size_t)r.w * 3;
        const size_t rows = (size_t)(r.lastRow - r.firstRow + 1);
        const size_t n = rowBytes * rows;
        if (fseeko(f, r.pixels + (r.firstRow - r.y) * (int64_t)rowBytes, SEEK_SET) != 0) {
            err = codes.position;
            break;
        }
        if (r.x == 0 && r.w == W) {
            if (fread(bits + (size_t)r.firstRow * rowBytes, 1, n, f) != n) {
                err = REBUILD_ERR_TRUNCATED;
                break;
            }
            continue;
        }
        // Rows narrower than the screen: one read of the whole block and a
        // copy per row costs less than a read per row through the stream.
        if (n > scratchBytes) {
            free(scratch);
            scratch = (unsigned char*)malloc(n);
            scratchBytes = scratch ? n : 0;
            if (scratch == nullptr) {
                err = REBUILD_ERR_MEMORY;
                break;
            }
        }
        if (fread(scratch, 1, n, f) != n) {
            err = REBUILD_ERR_TRUNCATED;
            break;
        }
        for (size_t k = 0; k < rows; k++)
            memcpy(bits + ((size_t)(r.firstRow + (int64_t)k) * (size_t)W + (size_t)r.x) * 3,
                   scratch + k * rowBytes, rowBytes);
    }
    free(scratch);
    return err;
}

// The common rebuild. On success returns the last full record's offset and
// leaves pic holding the picture (the caller frees it).
int64_t rebuild(const char* path, int64_t start, int64_t end, bool wantPixels,
                const RebuildCodes& codes, const PalRect* area, Picture* pic)
{
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return codes.open;
    const bool everyRecord = gRebuildReplayEveryRecord.load(std::memory_order_relaxed);
    setvbuf(f, nullptr, _IOFBF, everyRecord ? kReadBuffer : kSeekingBuffer);
    int64_t size = recFileSize(f);
    if (size < 0) {
        fclose(f);
        return codes.position;
    }
    if (end >= size) {
        fclose(f);
        return codes.endOutside;
    }
    if (fseeko(f, start, SEEK_SET) != 0) {
        fclose(f);
        return codes.position;
    }
    char line[REC_LINE_MAX + 1];
    CaptureRecord rec;
    int rc = recReadHeader(f, &rec, line);
    if (rc != REC_OK) {
        fclose(f);
        return truncOrRecord(rc);
    }
    const int64_t W = rec.screenW, H = rec.screenH;
    if (!recIsFull(&rec, W, H)) {
        fclose(f);
        return codes.notFull;
    }
    if (!recRectInsideScreen(&rec, W, H) || recPixelBytes(&rec) < 0) {
        fclose(f);
        return REBUILD_ERR_RECORD;
    }
    // The start record's pixels must be in the file before the picture is
    // allocated: a damaged header cannot ask for memory the file never held.
    int64_t bytes = recPixelBytes(&rec);
    int64_t here = ftello(f);
    if (here < 0) {
        fclose(f);
        return codes.position;
    }
    if (bytes > size - here) {
        fclose(f);
        return REBUILD_ERR_TRUNCATED;
    }
    if (area != nullptr) {
        if (area->x < 0 || area->y < 0 || area->w < 0 || area->h < 0 ||
            (int64_t)area->x + area->w > W || (int64_t)area->y + area->h > H) {
            fclose(f);
            return REBUILD_ERR_AREA;
        }
    }
    unsigned char* bits = nullptr;
    if (wantPixels) {
        if ((uint64_t)bytes > SIZE_MAX) {
            fclose(f);
            return REBUILD_ERR_MEMORY;
        }
        bits = (unsigned char*)malloc((size_t)bytes);
        if (bits == nullptr) {
            fclose(f);
            return REBUILD_ERR_MEMORY;
        }
    }
    int64_t result = start;
    int64_t err = everyRecord || area == nullptr
                      ? replayEveryRecord(f, size, start, end, rec, wantPixels, bits, codes, &result)
                      : replayCoveredRows(f, size, start, end, rec, wantPixels, bits, codes, area, &result);
    fclose(f);
    if (err != 0) {
        free(bits);
        return err;
    }
    pic->bits = bits;
    pic->w = W;
    pic->h = H;
    return result;
}

}  // namespace

int64_t demoRecFrameCroppedToPALbuff(const char* path, int64_t start, int64_t end, int buffer)
{
    if (buffer < 0 || buffer >= PAL_BUFFERS || gpal_ImageBuffBits[buffer] == nullptr ||
        gpal_ImageBuffSize[buffer][0] != gCropSize[2] || gpal_ImageBuffSize[buffer][1] != gCropSize[3])
        return -1;
    if (start < 0 || end < 0) return -2;
    if (end < start) return -3;
    static const RebuildCodes codes = {-4, -5, -6, -7};
    PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
    Picture pic;
    int64_t result = rebuild(path, start, end, true, codes, &crop, &pic);
    if (result < 0) return result;
    unsigned char* dst = gpal_ImageBuffBits[buffer];
    const int bw = gpal_ImageBuffSize[buffer][0];
    for (int i = 0; i < crop.h; i++) {
        const unsigned char* src = pic.bits + ((size_t)(crop.y + i) * (size_t)pic.w + (size_t)crop.x) * 3;
        unsigned char* row = dst + (size_t)i * (size_t)bw * 4;
        for (int k = 0; k < crop.w; k++) {
            row[k * 4 + PAL_B] = src[k * 3 + 0];
            row[k * 4 + PAL_G] = src[k * 3 + 1];
            row[k * 4 + PAL_R] = src[k * 3 + 2];
        }
    }
    free(pic.bits);
    return result;
}

int64_t demoRecframeCroppedToMembuff(const char* path, int64_t start, int64_t end,
                                     const PalRect* rect, unsigned char* out,
                                     int bytesPerPixel, int keepBlueFirst)
{
    if (end < 0 || start < 0) return -1;
    if (end < start) return -2;
    static const RebuildCodes codes = {-3, -4, -5, -7};
    bool wantPixels = out != nullptr;
    if (wantPixels && (rect == nullptr || (bytesPerPixel != 3 && bytesPerPixel != 4)))
        return REBUILD_ERR_AREA;
    Picture pic;
    int64_t result = rebuild(path, start, end, wantPixels, codes, rect, &pic);
    if (result < 0 || !wantPixels) return result;
    const int bpp = bytesPerPixel;
    const int c0 = keepBlueFirst == 1 ? 0 : 2;
    const int c2 = keepBlueFirst == 1 ? 2 : 0;
    for (int k = 0; k < rect->h; k++) {
        const unsigned char* src = pic.bits + ((size_t)(rect->y + k) * (size_t)pic.w + (size_t)rect->x) * 3;
        unsigned char* dst = out + (size_t)k * (size_t)rect->w * bpp;
        if (bpp == 3 && c0 == 0) {
            memcpy(dst, src, (size_t)rect->w * 3);
            continue;
        }
        for (int l = 0; l < rect->w; l++) {
            dst[0] = src[c0];
            dst[1] = src[1];
            dst[2] = src[c2];
            if (bpp == 4) dst[3] = 255;
            dst += bpp;
            src += 3;
        }
    }
    free(pic.bits);
    return result;
}
