// The image import's work on the frame recording: finding a record by frame
// number, writing the new recording under the name its record gives, with the
// records at both ends of the range rewritten to cover the imported
// rectangle, and patching the imported pixels into its records. The old
// recording is only read until the new one is whole.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/edit/image_import.h"
#include "editor/edit/image_import_internal.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"

namespace {

// One record of the recording as read at its offset.
struct RecordAt {
    CaptureRecord rec;
    std::string line;        // the header line, "\r\n" included
    int64_t pixelStart;      // offset of its pixel block
};

// Reads and checks the record at offset: a readable header, a rectangle on
// the screen and a pixel block inside the file.
bool readRecordAt(FILE* f, int64_t fileSize, int64_t offset, RecordAt* out)
{
    char line[REC_LINE_MAX + 1];
    if (offset < 0 || fseeko(f, offset, SEEK_SET) != 0) return false;
    if (recReadHeader(f, &out->rec, line) != REC_OK) return false;
    if (!recRectInsideScreen(&out->rec, out->rec.screenW, out->rec.screenH)) return false;
    out->pixelStart = ftello(f);
    if (out->pixelStart < 0 || recPixelBytes(&out->rec) > fileSize - out->pixelStart) return false;
    out->line = line;
    return true;
}

// The difference rectangle in capture pixels: {L, T, R, B}, inclusive.
void captureRect(const int rect[4], int64_t out[4])
{
    out[0] = (int64_t)gCropSize[0] + rect[0];
    out[1] = (int64_t)gCropSize[1] + rect[1];
    out[2] = (int64_t)gCropSize[0] + rect[2];
    out[3] = (int64_t)gCropSize[1] + rect[3];
}

bool covers(const CaptureRecord& r, const int64_t c[4])
{
    return r.x <= c[0] && c[2] < r.x + r.w && r.y <= c[1] && c[3] < r.y + r.h;
}

// A replacement record: the crop, widened to keep every pixel the old
// record held outside it (they show again after a change of crop), with the
// picture the recording gives at that record.
struct Replacement {
    bool wanted = false;
    int64_t offset = -1, oldBytes = 0;
    std::string line;
    std::vector<unsigned char> pixels;    // B, G, R
    int64_t growth = 0;
};

[[noreturn]] void failOpen(FILE* f, const char* code)
{
    if (f) fclose(f);
    importFail(code);
}

void prepareReplacement(const char* dmr, const RecordAt& at, int64_t offset, Replacement* out)
{
    const CaptureRecord& r = at.rec;
    const int64_t x0 = std::min<int64_t>(r.x, gCropSize[0]);
    const int64_t y0 = std::min<int64_t>(r.y, gCropSize[1]);
    const int64_t x1 = std::max<int64_t>(r.x + r.w, (int64_t)gCropSize[0] + gCropSize[2]);
    const int64_t y1 = std::max<int64_t>(r.y + r.h, (int64_t)gCropSize[1] + gCropSize[3]);
    const PalRect area = {(int32_t)x0, (int32_t)y0, (int32_t)(x1 - x0), (int32_t)(y1 - y0)};

    // Fields 0 to 4 with their commas, the new rectangle, then the old line
    // from its second-to-last comma on (time, click and the line end).
    const std::string& old = at.line;
    size_t afterFifth = std::string::npos, ninth = std::string::npos;
    int commas = 0;
    for (size_t i = 0; i < old.size(); i++) {
        if (old[i] != ',') continue;
        commas++;
        if (commas == 5) afterFifth = i + 1;
        if (commas == 9) ninth = i;
    }
    if (afterFifth == std::string::npos || ninth == std::string::npos) importFail("ImportFail Err EAS034");
    char rectText[64];
    snprintf(rectText, sizeof rectText, "%d,%d,%d,%d", area.x, area.y, area.w, area.h);
    out->line = old.substr(0, afterFifth) + rectText + old.substr(ninth);
    if (out->line.size() > (size_t)REC_LINE_MAX) importFail("ImportFail Err EAS034");

    out->pixels.resize((size_t)area.w * (size_t)area.h * 3);
    if (demoRecframeCroppedToMembuff(dmr, 0, offset, &area, out->pixels.data(), 3, 1) < 0)
        importFail("ImportFail Err EAS034");
    out->wanted = true;
    out->offset = offset;
    out->oldBytes = (int64_t)old.size() + recPixelBytes(&r);
    out->growth = (int64_t)out->line.size() + (int64_t)out->pixels.size() - out->oldBytes;
}

// Copies bytes [from, to) of in to out, publishing the copy's progress.
// Returns 0, or the failure's code (reading the old recording, or writing
// the new one).
const char* copyRange(FILE* in, FILE* out, int64_t from, int64_t to, int64_t fileSize,
                      std::vector<unsigned char>& scratch)
{
    if (fseeko(in, from, SEEK_SET) != 0) return "ImportFail Err EAS044";
    for (int64_t at = from; at < to;) {
        gProgressDecaPercent = fileSize > 0 ? (int)(at * 500 / fileSize) : 0;
        size_t piece = (size_t)std::min<int64_t>((int64_t)scratch.size(), to - at);
        if (fread(scratch.data(), 1, piece, in) != piece) return "ImportFail Err EAS044";
        if (fwrite(scratch.data(), 1, piece, out) != piece) return "ImportFail Err EAS048";
        at += (int64_t)piece;
    }
    return nullptr;
}

const char* writeReplacement(FILE* out, const Replacement& r)
{
    if (fwrite(r.line.data(), 1, r.line.size(), out) != r.line.size() ||
        fwrite(r.pixels.data(), 1, r.pixels.size(), out) != r.pixels.size())
        return "ImportFail Err EAS048";
    return nullptr;
}

// The new recording, whole, under the record's name for it: every byte of the old
// one but the two replaced records (so that nothing behind them can be
// lost). The old recording is only read; any failure ends the import with
// it in place.
void writeNewRecording(const char* dmr, int64_t size, const Replacement& a,
                       const Replacement& b)
{
    FILE* in = fopen(dmr, "rb");
    if (!in) importFail("ImportFail Err EAS044");
    // The record first; the new recording is then made where its record
    // found nothing, and never over anything that came meanwhile.
    char tmp[DEMO_PATH_BYTES];
    if (!importBeginNewRecording() || !importTmpPath(tmp, sizeof tmp)) failOpen(in, "ImportFail Err EAS048");
    FILE* out = fopen(tmp, "wbx");
    if (!out) failOpen(in, "ImportFail Err EAS048");
    std::vector<unsigned char> scratch((size_t)1 << 20);
    const char* failure = nullptr;
    int64_t at = 0;
    for (const Replacement* r : {&a, &b}) {
        if (!r->wanted || failure) continue;
        failure = copyRange(in, out, at, r->offset, size, scratch);
        if (!failure) failure = writeReplacement(out, *r);
        at = r->offset + r->oldBytes;
    }
    if (!failure) failure = copyRange(in, out, at, size, size, scratch);
    fclose(in);
    bool ok = fflush(out) == 0 && ferror(out) == 0;
    ok = fclose(out) == 0 && ok;
    if (!failure && !ok) failure = "ImportFail Err EAS048";
    if (failure) importFail(failure);
}

int64_t moved(int64_t offset, const Replacement& a, const Replacement& b)
{
    int64_t result = offset;
    if (a.wanted && offset > a.offset) result += a.growth;
    if (b.wanted && offset > b.offset) result += b.growth;
    return result;
}

}  // namespace

int64_t findFrameStartByte(int frameNumber)
{
    if (frameNumber < 0) return -9;
    int64_t offset = 0, count = 0;
    for (int i = gFrameCount - 1; i >= 0; i--) {
        if (gFrameData[i].frameNumber > frameNumber) continue;
        if (gFrameData[i].frameNumber == frameNumber) return gFrameData[i].recordOffset;
        offset = gFrameData[i].recordOffset;
        count = gFrameData[i].frameNumber;
        break;
    }
    char dmr[DEMO_PATH_BYTES];
    FILE* f = importRecordingPath(dmr, sizeof dmr) ? fopen(dmr, "rb") : nullptr;
    if (!f) {
        pal_Alert(0, "FFSB Fail", "FFSBFail Err0024");
        return -1;
    }
    int64_t size = recFileSize(f);
    // A recording that cannot be read through is no answer: taking it for
    // one without the record would leave a record unrewritten.
    int64_t result = -1;
    if (size >= 0 && offset >= 0 && fseeko(f, offset, SEEK_SET) == 0) {
        char line[REC_LINE_MAX + 1];
        CaptureRecord rec;
        int rc = REC_OK;
        while (count < frameNumber) {
            rc = recReadHeader(f, &rec, line);
            if (rc == REC_OK) rc = recSkipPixels(f, &rec, size);
            if (rc != REC_OK) break;
            count++;
        }
        int64_t at = ftello(f);
        // The number is reached only where a further record begins.
        if (rc == REC_END || (rc == REC_OK && at == size)) result = -9;
        else if (rc == REC_OK && at >= 0 && at < size) result = at;
    }
    fclose(f);
    return result;
}

bool importCollectRecordOffsets(int from, int to, std::vector<int64_t>* offsets)
{
    offsets->clear();
    int64_t at = findFrameStartByte(from);
    if (at < 0) return false;
    char dmr[DEMO_PATH_BYTES];
    FILE* f = importRecordingPath(dmr, sizeof dmr) ? fopen(dmr, "rb") : nullptr;
    if (!f) return false;
    int64_t size = recFileSize(f);
    bool ok = size >= 0;
    for (int n = from; ok && n <= to; n++) {
        RecordAt r;
        ok = readRecordAt(f, size, at, &r);
        if (!ok) break;
        offsets->push_back(at);
        at = r.pixelStart + recPixelBytes(&r.rec);
    }
    fclose(f);
    return ok;
}

int expandAsNeededForImport(int from, int to, const int rect[4])
{
    int64_t c[4];
    captureRect(rect, c);
    const int64_t start = findFrameStartByte(from);
    if (start < 0) importFail("ImportFail Err EAS034");
    const int64_t end = findFrameStartByte(to + 1);
    if (end == -1) importFail("ImportFail Err EAS034");

    char dmr[DEMO_PATH_BYTES];
    if (!importDmrPath(dmr, sizeof dmr)) importFail("ImportFail Err EAS034");
    FILE* in = fopen(dmr, "rb");
    if (!in) importFail("ImportFail Err EAS034");
    const int64_t size = recFileSize(in);
    RecordAt recA, recB;
    if (size < 0 || !readRecordAt(in, size, start, &recA)) failOpen(in, "ImportFail Err EAS034");
    const bool haveB = end > 0;
    if (haveB && !readRecordAt(in, size, end, &recB)) failOpen(in, "ImportFail Err EAS034");
    fclose(in);

    // A record that does not cover the rectangle would let the patched
    // pixels of From show only where it reaches (and those of To show on in
    // To + 1): both ends are rewritten whole, whatever their size.
    Replacement a, b;
    if (!covers(recA.rec, c)) prepareReplacement(dmr, recA, start, &a);
    if (haveB && !covers(recB.rec, c)) prepareReplacement(dmr, recB, end, &b);

    importSaveFrameOffsets();
    writeNewRecording(dmr, size, a, b);
    for (int i = 0; i < gFrameCount; i++) {
        gFrameData[i].baseOffset = moved(gFrameData[i].baseOffset, a, b);
        gFrameData[i].recordOffset = moved(gFrameData[i].recordOffset, a, b);
    }
    gProgressDecaPercent = 500;
    return 1;
}

void updateAnyIncludedPixels(int64_t offset, const unsigned char* importImage, const int rect[4],
                             const unsigned char* frameImage)
{
    int64_t c[4];
    captureRect(rect, c);
    char dmr[DEMO_PATH_BYTES];
    FILE* f = importRecordingPath(dmr, sizeof dmr) ? fopen(dmr, "rb") : nullptr;
    if (!f) importFail("ImportFail ErrUA0034");
    const int64_t size = recFileSize(f);
    RecordAt at;
    if (size < 0 || !readRecordAt(f, size, offset, &at)) failOpen(f, "ImportFail ErrUA0034");
    fclose(f);

    const CaptureRecord& r = at.rec;
    const int64_t x0 = std::max(c[0], r.x), x1 = std::min(c[2], r.x + r.w - 1);
    const int64_t y0 = std::max(c[1], r.y), y1 = std::min(c[3], r.y + r.h - 1);
    if (x0 > x1 || y0 > y1) return;

    f = fopen(dmr, "r+b");
    if (!f) importFail("ImportFail ErrUA0036");
    std::vector<unsigned char> row((size_t)(x1 - x0 + 1) * 3);
    const int64_t cropW = gCropSize[2];
    for (int64_t py = y0; py <= y1; py++) {
        const int64_t rowAt = at.pixelStart + ((py - r.y) * r.w + (x0 - r.x)) * 3;
        if (fseeko(f, rowAt, SEEK_SET) != 0 || fread(row.data(), 1, row.size(), f) != row.size())
            failOpen(f, "ImportFail ErrUA0034");
        bool changed = false;
        for (int64_t px = x0; px <= x1; px++) {
            const size_t k = (size_t)(((py - gCropSize[1]) * cropW + (px - gCropSize[0])) * 3);
            if (memcmp(importImage + k, frameImage + k, 3) == 0) continue;
            unsigned char* p = &row[(size_t)(px - x0) * 3];
            p[0] = importImage[k + 2];
            p[1] = importImage[k + 1];
            p[2] = importImage[k + 0];
            changed = true;
        }
        if (!changed) continue;
        if (fseeko(f, rowAt, SEEK_SET) != 0 || fwrite(row.data(), 1, row.size(), f) != row.size())
            failOpen(f, "ImportFail ErrUA0036");
    }
    bool ok = fflush(f) == 0;
    ok = fclose(f) == 0 && ok;
    if (!ok) importFail("ImportFail ErrUA0036");
}
