// The image import's worker thread and its way out on failure: the old
// recording is kept under the demo's ".tmp" name until the new one is
// complete and the data file saved, so a failure can always put it back.
// While it is, "<demo>.DMD.new" tells the start-up which way to go: empty,
// back to the old recording; holding the new data file, on to the new one.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/image_import.h"
#include "editor/edit/image_import_internal.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"

namespace {

bool sRecordingMoved = false;
std::vector<int64_t> sSavedOffsets;   // base, record of every frame

bool demoFile(char* out, int size, const char* ext)
{
    int n = snprintf(out, (size_t)size, "%s%s/%s%s", gDemoFilePath, gCurrDemoName, gCurrDemoName, ext);
    return n > 0 && n < size;
}

bool markPath(char* out, int size) { return demoFile(out, size, ".DMD.new"); }

void restore()
{
    if (sRecordingMoved) {
        char dmr[DEMO_PATH_BYTES], tmp[DEMO_PATH_BYTES];
        // The new recording goes only when the old one is there to take
        // its place.
        FILE* old = importDmrPath(dmr, sizeof dmr) && importTmpPath(tmp, sizeof tmp) ? fopen(tmp, "rb")
                                                                                       : nullptr;
        if (old) {
            fclose(old);
            remove(dmr);
            if (rename(tmp, dmr) == 0) sRecordingMoved = false;
        }
    }
    // With the old recording back the mark has nothing left to tell.
    char mark[DEMO_PATH_BYTES];
    if (!sRecordingMoved && markPath(mark, sizeof mark)) remove(mark);
    if (sSavedOffsets.size() == (size_t)gFrameCount * 2) {
        for (int i = 0; i < gFrameCount; i++) {
            gFrameData[i].baseOffset = sSavedOffsets[(size_t)i * 2];
            gFrameData[i].recordOffset = sSavedOffsets[(size_t)i * 2 + 1];
        }
    }
    sSavedOffsets.clear();
}

}  // namespace

bool importDmrPath(char* out, int size) { return demoFile(out, size, ".DMR"); }
bool importTmpPath(char* out, int size) { return demoFile(out, size, ".tmp"); }

bool importMarkRewrite()
{
    char mark[DEMO_PATH_BYTES];
    FILE* f = markPath(mark, sizeof mark) ? fopen(mark, "wb") : nullptr;
    return f && fclose(f) == 0;
}

void importNoteRecordingMoved() { sRecordingMoved = true; }

void importSaveFrameOffsets()
{
    sSavedOffsets.resize((size_t)gFrameCount * 2);
    for (int i = 0; i < gFrameCount; i++) {
        sSavedOffsets[(size_t)i * 2] = gFrameData[i].baseOffset;
        sSavedOffsets[(size_t)i * 2 + 1] = gFrameData[i].recordOffset;
    }
}

void importDropOldRecording()
{
    if (sRecordingMoved) {
        char tmp[DEMO_PATH_BYTES];
        if (importTmpPath(tmp, sizeof tmp)) remove(tmp);
    }
    sRecordingMoved = false;
    sSavedOffsets.clear();
}

void importFail(const char* code)
{
    restore();
    fflush(stdout);
    pal_Alert(1, "Import Fail", code);
    gProgressDecaPercent = 1000;
    exit(0);
}

void importFailSave(const char* path)
{
    restore();
    char body[PAL_ALERTBODY];
    snprintf(body, sizeof body, "Unexpected SFAM002 - '%s'", path);
    fflush(stdout);
    pal_Alert(1, "Exiting...", body);
    gProgressDecaPercent = 1000;
    exit(0);
}

void doImportPNGorBMP()
{
    const int kind = gProgressDecaPercent;
    gProgressDecaPercent = 0;
    const int from = gImportFrom, to = gImportTo;

    // The file is read again: the one the author was asked about must be
    // the one imported. The program ends after a refusal here, so its
    // reason is shown blocking.
    if (!importImageBuffers()) importFail("ImportFail Err EAS034");
    gImportAlertMode = 1;
    int rc = kind == IMPORT_KIND_BMP
                 ? loadAndCompareBMPandCurrimage(from, gImportImage, gImportFrameImage, gImportDeltaRect)
                 : loadAndComparePNGandCurrimage(from, gImportImage, gImportFrameImage, gImportDeltaRect);
    gImportAlertMode = 0;
    if (rc != IMPORT_FOUND) {
        if (rc == IMPORT_NO_FILE) {
            char body[PAL_ALERTBODY];
            snprintf(body, sizeof body, "Could not load 'Demos/%s/%d.png' or 'Demos/%s/%d.bmp'",
                     gCurrDemoName, from, gCurrDemoName, from);
            pal_Alert(1, "Import file missing or corrupt", body);
        }
        gProgressDecaPercent = 1000;
        exit(0);
    }

    expandAsNeededForImport(from, to, gImportDeltaRect);

    // Every record of the range is found and checked before the first
    // pixel is written, so a damaged record cannot leave half a range patched.
    std::vector<int64_t> offsets;
    if (!importCollectRecordOffsets(from, to, &offsets)) importFail("ImportFail ErrUA0034");
    for (int n = from; n <= to; n++) {
        int progress = from == to ? 890 : 500 + (int)(500LL * (n - from) / (to - from));
        gProgressDecaPercent = progress > 999 ? 999 : progress;
        updateAnyIncludedPixels(offsets[(size_t)(n - from)], gImportImage, gImportDeltaRect,
                                gImportFrameImage);
    }

    char dmd[DEMO_PATH_BYTES], next[DEMO_PATH_BYTES];
    if (!demoFile(dmd, sizeof dmd, ".DMD") || !markPath(next, sizeof next)) importFailSave(dmd);
    if (!sRecordingMoved) {
        if (demoSaveDataFile(dmd) != 1) importFailSave(dmd);
    } else {
        // The new data file in the mark's place is the point of no return:
        // from there the start-up finishes the import.
        if (demoSaveDataFile(next) != 1) importFailSave(dmd);
        char tmp[DEMO_PATH_BYTES];
        importDropOldRecording();
        // An old recording left beside a mark that is gone could no longer
        // be told from one still needed: the mark stays until it is gone.
        struct stat st;
        if (!importTmpPath(tmp, sizeof tmp) || lstat(tmp, &st) == 0 || rename(next, dmd) != 0) {
            char body[PAL_ALERTBODY];
            snprintf(body, sizeof body, "Unexpected SFAM002 - '%s'", dmd);
            fflush(stdout);
            pal_Alert(1, "Exiting...", body);
            gProgressDecaPercent = 1000;
            exit(0);
        }
    }
    gProgressDecaPercent = 1000;
}
