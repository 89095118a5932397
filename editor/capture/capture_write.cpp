// Appending capture records and window-rectangle lines. Every record is
// pushed to the file as soon as it is written, so a failed write (a full
// disk) is noticed at that record and cut off again: the recording the
// author keeps is always whole records, as every reader expects.
#include "editor/capture/capture_write.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

#include "editor/editor_globals.h"
#include "platform/pal.h"

void captureFatal(const char* header, const char* text) {
    pal_Alert(1, header, text);
    exit(0);
}

// Drops whatever a failed write left behind the last whole entry.
// Its own failure leaves nothing more to do: the alert that follows says why.
static void cutBack(const char* path, int64_t good) {
    if (good < 0) return;
    int rc = truncate(path, (off_t)good);
    (void)rc;
}

// A changed rectangle goes to the file in one write rather than in pieces
// of the library's small default buffer. One grabber at a time writes a
// recording, so one buffer serves them all.
static char sRecBuffer[1 << 20];

bool captureOpenRecording(CaptureRecFile* rec) {
    rec->f = fopen(gCurrRecName, "ab");
    rec->good = -1;
    if (rec->f == nullptr) return false;
    setvbuf(rec->f, sRecBuffer, _IOFBF, sizeof sRecBuffer);
    if (fseeko(rec->f, 0, SEEK_END) == 0) rec->good = ftello(rec->f);
    return true;
}

static void recordFailed(CaptureRecFile* rec) {
    fclose(rec->f);
    rec->f = nullptr;
    cutBack(gCurrRecName, rec->good);
    captureFatal("Exiting...", "Unexpected RecErr009_L");
}

void captureAppendRecord(CaptureRecFile* rec, const CaptureRecord* header,
                         const unsigned char* picture) {
    if (recWriteRecord(rec->f, header, picture) != REC_OK || fflush(rec->f) != 0)
        recordFailed(rec);
    int64_t at = ftello(rec->f);
    if (at >= 0) rec->good = at;
}

void captureCloseRecording(CaptureRecFile* rec) {
    if (rec->f == nullptr) return;
    FILE* f = rec->f;
    rec->f = nullptr;
    if (fclose(f) != 0) {
        cutBack(gCurrRecName, rec->good);
        captureFatal("Exiting...", "Unexpected RecErr009_L");
    }
}

void captureAppendWinLine(const PalBounds* bounds, const char* openCode) {
    FILE* f = fopen(gCurrWinName, "ab");
    if (f == nullptr) captureFatal("Exiting...", openCode);
    int64_t good = -1;
    if (fseeko(f, 0, SEEK_END) == 0) good = ftello(f);
    bool written = recWriteWinLine(f, bounds) == REC_OK;
    if (fclose(f) != 0 || !written) {
        cutBack(gCurrWinName, good);
        captureFatal("Exiting...", "Unexpected RecErr009_W");
    }
}
