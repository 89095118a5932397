// Appending capture records and window-rectangle lines. Both files are
// written without a stream buffer, each entry in one write of bytes staged
// whole beforehand: a failed write (a full disk) is noticed at that entry,
// cut off again through the descriptor still open, and nothing of it is left
// in a buffer for the close to write after the cut. The recording the author
// keeps is always whole records, as every reader expects. The files go to
// the disk once, when the capture ends, not record by record.
#include "editor/capture/capture_write.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "editor/editor_globals.h"
#include "platform/pal.h"

void captureFatal(const char* header, const char* text) {
    pal_Alert(1, header, text);
    exit(0);
}

namespace {

// One grabber at a time writes a recording, so one staging buffer serves
// them all; it keeps the room of the largest record between records.
std::vector<unsigned char> sStage;

// Opens path for appending, unbuffered; *good = where its whole entries end.
FILE* openForAppend(const char* path, int64_t* good) {
    *good = -1;
    FILE* f = fopen(path, "ab");
    if (f == nullptr) return nullptr;
    setvbuf(f, nullptr, _IONBF, 0);
    if (fseeko(f, 0, SEEK_END) == 0) *good = ftello(f);
    // Without knowing where the whole entries end, a failed write could not
    // be cut off again.
    if (*good < 0) {
        fclose(f);
        return nullptr;
    }
    return f;
}

// Writes one staged entry; on failure cuts the file back to good and closes
// it. Its own failure to cut leaves nothing more to do: the alert that
// follows says why.
bool appendOrCut(FILE* f, const unsigned char* bytes, size_t n, int64_t good) {
    if (fwrite(bytes, 1, n, f) == n && ferror(f) == 0) return true;
    int rc = ftruncate(fileno(f), (off_t)good);
    (void)rc;
    fclose(f);
    return false;
}

}  // namespace

bool captureOpenRecording(CaptureRecFile* rec) {
    rec->f = openForAppend(gCurrRecName, &rec->good);
    return rec->f != nullptr;
}

void captureAppendRecord(CaptureRecFile* rec, const CaptureRecord* header,
                         const unsigned char* picture) {
    bool staged = false;
    try {
        staged = recStageRecord(header, picture, &sStage) == REC_OK;
    } catch (const std::bad_alloc&) {
        staged = false;
    }
    if (!staged || !appendOrCut(rec->f, sStage.data(), sStage.size(), rec->good)) {
        if (!staged) fclose(rec->f);
        rec->f = nullptr;
        captureFatal("Exiting...", "Unexpected RecErr009_L");
    }
    rec->good += (int64_t)sStage.size();
}

void captureCloseRecording(CaptureRecFile* rec) {
    if (rec->f == nullptr) return;
    FILE* f = rec->f;
    rec->f = nullptr;
    // Every record went to the file whole as it was written: nothing waits
    // for the close, whose failure still says that the disk failed.
    if (fclose(f) != 0) captureFatal("Exiting...", "Unexpected RecErr009_L");
}

void captureSyncRecording() {
    // A capture of one picture and no settled window has no window file,
    // and one whose run never started no recording: the abstraction says so.
    const bool ok = (access(gCurrRecName, F_OK) != 0 || pal_SyncPath(gCurrRecName) == 1) &&
                    (access(gCurrWinName, F_OK) != 0 || pal_SyncPath(gCurrWinName) == 1) &&
                    pal_SyncParentFolder(gCurrRecName) == 1;
    if (!ok) captureFatal("Exiting...", "Unexpected RecErr009_L");
}

void captureAppendWinLine(const PalBounds* bounds, const char* openCode) {
    int64_t good;
    FILE* f = openForAppend(gCurrWinName, &good);
    if (f == nullptr) captureFatal("Exiting...", openCode);
    char line[64];
    int n = recFormatWinLine(line, sizeof line, bounds);
    bool written = n > 0 && appendOrCut(f, (const unsigned char*)line, (size_t)n, good);
    if (!written) {
        if (n <= 0) fclose(f);
        captureFatal("Exiting...", "Unexpected RecErr009_W");
    }
    if (fclose(f) != 0) captureFatal("Exiting...", "Unexpected RecErr009_W");
}
