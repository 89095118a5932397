// The image import's worker thread and its way out on failure. The import
// first writes its record (own_record.h), naming the new recording and the
// new data file it is about to make beside the demo's own; then the new
// recording is written whole while the old one stays in place, then the
// data file holding its offsets is saved whole under its own name. That
// save is the point of no return: before it a failure removes what the
// import made and leaves the old recording and data file as they were;
// after it the renames that put both in place are finished by the next
// start-up (recoverImport) should they fail or the program end between
// them. Nothing else in the demo's folder is touched, whatever its name.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/image_import.h"
#include "editor/edit/image_import_internal.h"
#include "engine/demo_model.h"
#include "engine/own_record.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"

namespace {

OwnRecord sRecord;                    // the import under way, once its record is written
bool sNewRecording = false;           // the record's new recording is the one being written
std::vector<int64_t> sSavedOffsets;   // base, record of every frame

bool demoFile(char* out, int size, const char* ext)
{
    int n = snprintf(out, (size_t)size, "%s%s/%s%s", gDemoFilePath, gCurrDemoName, gCurrDemoName, ext);
    return n > 0 && n < size;
}

bool madePath(OwnName name, char* out, int size)
{
    return sRecord.op == OWN_OP_IMPORT && ownRecordPath(&sRecord, name, 0, out, (size_t)size);
}

void restore()
{
    if (sSavedOffsets.size() == (size_t)gFrameCount * 2) {
        for (int i = 0; i < gFrameCount; i++) {
            gFrameData[i].baseOffset = sSavedOffsets[(size_t)i * 2];
            gFrameData[i].recordOffset = sSavedOffsets[(size_t)i * 2 + 1];
        }
    }
    sSavedOffsets.clear();
    // Only what the record names goes, and the record only once nothing of
    // it is left: otherwise the next start-up removes the rest.
    if (sRecord.op == OWN_OP_IMPORT) {
        bool gone = true;
        for (OwnName made : {OWN_NAME_IMPORT_RECORDING, OWN_NAME_IMPORT_DATA_TEMP}) {
            char path[DEMO_PATH_BYTES];
            if (!madePath(made, path, sizeof path) || (unlink(path) != 0 && errno != ENOENT)) gone = false;
        }
        if (gone) ownRecordEnd(&sRecord);
    }
    sRecord = OwnRecord();
    sNewRecording = false;
}

[[noreturn]] void endProgram(const char* title, const char* body)
{
    fflush(stdout);
    pal_Alert(1, title, body);
    gProgressDecaPercent = 1000;
    exit(0);
}

[[noreturn]] void endPastReturn()
{
    endProgram("Import Fail", "ImportFail Err EAS048 - the import is finished at the next start");
}

}  // namespace

bool importDmrPath(char* out, int size) { return demoFile(out, size, ".DMR"); }
bool importTmpPath(char* out, int size) { return madePath(OWN_NAME_IMPORT_RECORDING, out, size); }

bool importRecordingPath(char* out, int size)
{
    return sNewRecording ? importTmpPath(out, size) : importDmrPath(out, size);
}

bool importBeginNewRecording()
{
    const char* keys[1] = {gCurrDemoName};
    if (ownRecordBegin(&sRecord, gDemoFilePath, OWN_OP_IMPORT, keys) != 1) {
        sRecord = OwnRecord();
        return false;
    }
    sNewRecording = true;
    return true;
}

void importSaveFrameOffsets()
{
    sSavedOffsets.resize((size_t)gFrameCount * 2);
    for (int i = 0; i < gFrameCount; i++) {
        sSavedOffsets[(size_t)i * 2] = gFrameData[i].baseOffset;
        sSavedOffsets[(size_t)i * 2 + 1] = gFrameData[i].recordOffset;
    }
}

void importAbandonNewRecording() { restore(); }

void importCommitRecording()
{
    char dmr[DEMO_PATH_BYTES], tmp[DEMO_PATH_BYTES], dmd[DEMO_PATH_BYTES], next[DEMO_PATH_BYTES];
    if (!sNewRecording || !importDmrPath(dmr, sizeof dmr) || !importTmpPath(tmp, sizeof tmp) ||
        !demoFile(dmd, sizeof dmd, ".DMD") || !madePath(OWN_NAME_IMPORT_DATA, next, sizeof next))
        importFail("ImportFail Err EAS048");
    // The recording is on the disk before a data file naming its offsets
    // can be; the save writes the data file whole under its temporary
    // (the record's "<new data file>.tmp"), then gives it its own name.
    if (pal_SyncPath(tmp) != 1) importFail("ImportFail Err EAS048");
    if (demoSaveDataFile(next) != 1) importFailSave(next);
    // Nothing is put back from here on: the new recording and data file are
    // what the next start-up puts in place. Each rename reaches the disk
    // before the next, so that a data file left waiting always means a
    // recording that may still be waiting too.
    if (pal_SyncParentFolder(next) != 1 || rename(tmp, dmr) != 0 || pal_SyncParentFolder(dmr) != 1 ||
        rename(next, dmd) != 0)
        endPastReturn();
    // The import is whole. A record left (its folder not synced, or not
    // removed) names nothing left to do: the start-up just removes it.
    if (pal_SyncParentFolder(dmd) == 1) ownRecordEnd(&sRecord);
    sRecord = OwnRecord();
    sNewRecording = false;
    sSavedOffsets.clear();
}

void importFail(const char* code)
{
    restore();
    endProgram("Import Fail", code);
}

void importFailSave(const char* path)
{
    restore();
    char body[PAL_ALERTBODY];
    snprintf(body, sizeof body, "Unexpected SFAM002 - '%s'", path);
    endProgram("Exiting...", body);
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

    importCommitRecording();
    gProgressDecaPercent = 1000;
}
