// The worker of the abstraction screen: the crop guess, a new demo in the
// tables, and one frame with one first instruction per record of the
// capture (a click record gives a click around the pointer, any other a
// timed wait until the next record). Pictures stay in the recording; only
// offsets are kept.
#include <errno.h>

#include <cstdio>
#include <cstdlib>

#include "editor/capture/abstract.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"

std::atomic<int> gAbstractLoadResult{ABSTRACT_LOAD_OK};

namespace {

const int kLongestWait = 1000;
const int kUnknownWait = 500;   // the records' clock went backwards (a combined recording)
// The last record has no next record to wait for; it waits like a long pause.
const int kLastWait = 1000;

[[noreturn]] void fatal(const char* header, const char* text) {
    pal_Alert(1, header, text);
    exit(0);
}

int32_t clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

// Screen 30 can be reached without a capture having named its files (a
// start-up without a pending pair never does); the TempCapture pair is what
// the abstraction reads in every case.
void nameCaptureFiles() {
    if (gCurrRecName[0] == 0) abstractTempCapturePath(gCurrRecName, sizeof gCurrRecName, ".DMR");
    if (gCurrWinName[0] == 0) abstractTempCapturePath(gCurrWinName, sizeof gCurrWinName, ".DMW");
}

void guessCrop() {
    FILE* f = fopen(gCurrRecName, "rb");
    if (f == nullptr) fatal("Fatal Error", "Unexpected Error GCBG-002");
    char line[REC_LINE_MAX + 1];
    if (fgets(line, sizeof line, f) == nullptr) line[0] = 0;
    fclose(f);
    int64_t W = getLinePosValue(line, 3);
    int64_t H = getLinePosValue(line, 4);
    if (line[0] == 0 || W < INT32_MIN || W > INT32_MAX) W = -1;
    if (line[0] == 0 || H < INT32_MIN || H > INT32_MAX) H = -1;
    gFrameSize[0] = (int)W;
    gFrameSize[1] = (int)H;
    gCropSize[0] = 0;
    gCropSize[1] = 0;
    gCropSize[2] = (int)W;
    gCropSize[3] = (int)H;

    FILE* win = fopen(gCurrWinName, "rb");
    if (win == nullptr) {
        // Only a file that is not there leaves the crop at the whole screen
        // unsaid: one that is there and cannot be read would pass for it.
        if (errno != ENOENT)
            pal_Alert(0, "Damaged Capture",
                      "The window positions of the capture cannot be read; the crop is the whole screen.");
        printf(" would have thrown 'Unexpected Error GCBG-004' before VT162 ");
        fflush(stdout);
        return;
    }
    int crop[4];
    const bool guessed = abstractGuessCropFromWinFile(win, (int)W, (int)H, crop) != 0;
    // A read that failed part way would pass for a file of fewer lines, and
    // give another crop: the crop stays the whole screen, and that is said.
    if (ferror(win)) {
        pal_Alert(0, "Damaged Capture",
                  "The window positions of the capture cannot be read; the crop is the whole screen.");
    } else if (guessed) {
        printf(" SETTINGbb ");
        fflush(stdout);
        for (int k = 0; k < 4; k++) gCropSize[k] = crop[k];
    }
    fclose(win);
}

void startNewDemo() {
    demoInitDatastores();
    gHeaderCount = 0;
    char crop[80];
    snprintf(crop, sizeof crop, "%d,%d,%d,%d\r\n", gCropSize[0], gCropSize[1], gCropSize[2],
             gCropSize[3]);
    int slot = demoStoreNewTextValue(crop);
    gHeaderData[0] = slot > 0 ? slot : 0;
    gHeaderData[1] = 0;
    gHeaderData[2] = 0;
    gHeaderData[3] = 1;
    gHeaderCount = 4;
}

bool cropInside(int64_t W, int64_t H) {
    const int* c = gCropSize;
    return c[0] >= 0 && c[1] >= 0 && c[2] > 0 && c[3] > 0 && c[0] <= W - c[2] && c[1] <= H - c[3];
}

// Checks a record against the writers' rules before anything is taken from
// it: a damaged record ends the loading with the frames before it.
int checkRecord(const CaptureRecord* rec, int index, int64_t* W, int64_t* H) {
    if (index == 0) {
        *W = rec->screenW;
        *H = rec->screenH;
        if (!recRectInsideScreen(rec, *W, *H)) return REC_ERR_RECT;
        if (!recIsFull(rec, *W, *H)) return REC_ERR_FIRST_NOT_FULL;
        if (!cropInside(*W, *H)) return ABSTRACT_LOAD_CROP;
        return REC_OK;
    }
    if (rec->screenW != *W || rec->screenH != *H) return REC_ERR_SCREEN;
    if (!recRectInsideScreen(rec, *W, *H)) return REC_ERR_RECT;
    return REC_OK;
}

int loadRecords() {
    FILE* f = fopen(gCurrRecName, "rb");
    if (f == nullptr) fatal("Exiting...", "Unexpected WID002");
    setvbuf(f, nullptr, _IOFBF, 1 << 16);
    int64_t size = recFileSize(f);
    gFrameCount = 0;
    gInstrCount = 0;
    if (size < 0) {
        fclose(f);
        return REC_ERR_IO;
    }
    int result = ABSTRACT_LOAD_OK;
    int64_t base = 0, offset = 0, W = 0, H = 0;
    char line[REC_LINE_MAX + 1];
    for (;;) {
        CaptureRecord rec;
        int rc = recReadHeader(f, &rec, line);
        if (rc == REC_END) break;
        int i = gFrameCount;
        if (rc == REC_OK) rc = checkRecord(&rec, i, &W, &H);
        if (rc == REC_OK) rc = recSkipPixels(f, &rec, size);
        if (rc == REC_OK && i >= DEMO_MAX_FRAMES) rc = ABSTRACT_LOAD_TOO_LONG;
        if (rc != REC_OK) {
            result = rc;
            break;
        }
        if (recIsFull(&rec, W, H)) base = offset;
        FrameRecord& fr = gFrameData[i];
        fr.nameText = rec.timeMs;
        fr.frameNumber = i;
        fr.baseOffset = base;
        fr.recordOffset = offset;
        fr.noteText = 0;
        fr.noteX = rec.mouseX;
        fr.noteY = rec.mouseY;
        InstrRecord& in = gInstrData[i];
        in.frame = i;
        in.target = -1;
        if (rec.click == 1) {
            in.type = 'L';
            int32_t box[4];
            abstractClickBox(rec.mouseX, rec.mouseY, gCropSize, box);
            in.left = box[0];
            in.top = box[1];
            in.right = box[2];
            in.bottom = box[3];
        } else {
            in.type = 'T';
            in.left = kLastWait;
            in.top = in.right = in.bottom = 0;
        }
        if (i % 3 == 0 && size > 0) {
            int64_t p = offset * 940 / size;
            gProgressDecaPercent = (int)(p > 999 ? 999 : p);
        }
        offset = ftello(f);
        gFrameCount = i + 1;
    }
    fclose(f);
    gInstrCount = gFrameCount;
    if (result == ABSTRACT_LOAD_OK && gFrameCount == 0) result = ABSTRACT_LOAD_EMPTY;
    return result;
}

void setWaits() {
    int n = gFrameCount;
    for (int i = 0; i + 1 < n; i++) {
        InstrRecord& in = gInstrData[i];
        if (in.type == 'T') {
            int64_t d = gFrameData[i + 1].nameText - gFrameData[i].nameText;
            if (d < 0) d = kUnknownWait;
            if (d > kLongestWait) d = kLongestWait;
            in.left = (int32_t)d;
        }
        if (i % 700 == 0) {
            int p = 940 + (int)(60LL * i / n);
            gProgressDecaPercent = p > 999 ? 999 : p;
        }
    }
}

}  // namespace

void abstractClickBox(int64_t px, int64_t py, const int crop[4], int32_t out[4]) {
    const int64_t cx = crop[0], cy = crop[1], cw = crop[2], ch = crop[3];
    // Pointers far off every screen are held where they cannot overflow.
    const int64_t bound = (int64_t)1 << 30;
    px = px > bound ? bound : px < -bound ? -bound : px;
    py = py > bound ? bound : py < -bound ? -bound : py;
    int64_t d = 40;
    if (px - cx < d) d = px - cx;
    if (cx + cw - 1 - px < d) d = cx + cw - 1 - px;
    int64_t left = px - d, right = px + d;
    if (right - left < 9) {
        if (left > cx + cw / 2) left = right - 9;
        else right = left + 9;
    }
    int64_t e = 15;
    if (py - cy < e) e = py - cy;
    int64_t top = py - e, bottom = py + e;
    if (bottom - top < 9) {
        if (top > cy + ch / 2) top = bottom - 9;
        else bottom = top + 9;
    }
    out[0] = clamp32(left);
    out[1] = clamp32(top);
    out[2] = clamp32(right);
    out[3] = clamp32(bottom);
}

void getCropBestGuessAndLoadFramesToMem() {
    nameCaptureFiles();
    if (gFrameSize[0] == -1) guessCrop();
    startNewDemo();
    int result = loadRecords();
    setWaits();
    gAbstractLoadResult = result;
    gProgressDecaPercent = 1000;
}
