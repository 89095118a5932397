// The pending re-abstraction pair: at start-up vtra.DMR and vtra.DMW in the
// working folder are copied over the TempCapture pair, which is replaced as
// one pair (engine/own_pair.h): the abstraction finds the earlier capture or
// the copy, never a recording of one beside the window file of the other.
// The vtra files themselves are never changed.
#include <cstdio>

#include "editor/capture/abstract.h"
#include "editor/editor_globals.h"
#include "engine/own_pair.h"
#include "engine/recording.h"

namespace {

const int kPendingPathBytes = 299;
const size_t kCopyChunk = 29996;
const char kRecordingName[] = "TempCapture.DMR";
const char kWindowsName[] = "TempCapture.DMW";

// The copy is made where nothing stands and checked to hold every byte of
// the source (a read cut short looks like the end of the file); it is on
// the disk before the pair takes it.
int copyFile(const char* from, const char* part) {
    FILE* in = fopen(from, "rb");
    if (in == nullptr) return -1;
    const int64_t size = recFileSize(in);
    FILE* out = size >= 0 ? fopen(part, "wbx") : nullptr;
    if (out == nullptr) {
        fclose(in);
        return -1;
    }
    static unsigned char chunk[kCopyChunk];
    bool ok = true;
    int64_t copied = 0;
    size_t n;
    while (ok && copied < size && (n = fread(chunk, 1, sizeof chunk, in)) > 0) {
        ok = fwrite(chunk, 1, n, out) == n;
        copied += (int64_t)n;
    }
    if (ferror(in) || copied != size) ok = false;
    fclose(in);
    ok = pal_SyncStream(out) == 1 && ferror(out) == 0 && ok;
    if (fclose(out) != 0) ok = false;
    return ok ? 0 : -1;
}

bool canRead(const char* path) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return false;
    fclose(f);
    return true;
}

// Once: the abstraction is not offered, and the next start tries again.
void sayLeft() {
    pal_Alert(0, "Capture Not Restored",
              "The capture waiting for abstraction could not be set back in place; Vantorile sets "
              "it right when it starts again.");
}

}  // namespace

int abstractTempCapturePath(char* out, int size, const char* ext) {
    int n = snprintf(out, size, "%sTempCapture%s", gPathToFiles, ext);
    if (n < 0 || n >= size) {
        out[0] = 0;
        return -1;
    }
    return 0;
}

int checkPendingAbstraction() {
    // A replacing that an end of the editor cut short is finished or undone
    // first, whether or not a pair is pending now.
    if (ownPairFinishAll(gPathToFiles) > 0) {
        sayLeft();
        return -1;
    }
    char vtraWin[kPendingPathBytes], vtraRec[kPendingPathBytes];
    int a = snprintf(vtraWin, sizeof vtraWin, "%s%s%s", gPathToFiles, "vtra", ".DMW");
    int b = snprintf(vtraRec, sizeof vtraRec, "%s%s%s", gPathToFiles, "vtra", ".DMR");
    // A cut path could name another file; such a folder has no pending pair.
    if (a < 0 || a >= (int)sizeof vtraWin || b < 0 || b >= (int)sizeof vtraRec) return -1;
    if (!canRead(vtraWin) || !canRead(vtraRec)) return -1;

    char tempRec[PAL_PATH_MAX], tempWin[PAL_PATH_MAX];
    if (abstractTempCapturePath(tempRec, sizeof tempRec, ".DMR") != 0 ||
        abstractTempCapturePath(tempWin, sizeof tempWin, ".DMW") != 0)
        return -1;
    // The recording is what the abstraction opens first: the gate of the
    // pair, its copy made last.
    OwnRecord record;
    if (ownPairBegin(&record, gPathToFiles, kRecordingName, kWindowsName) != 1) return -1;
    char newRec[OWN_FOLDER_BYTES * 2], newWin[OWN_FOLDER_BYTES * 2];
    int placed = OWN_PAIR_OLD;
    if (ownPairNewPath(&record, OWN_PAIR_GATE, newRec, sizeof newRec) &&
        ownPairNewPath(&record, OWN_PAIR_PARTNER, newWin, sizeof newWin) && copyFile(vtraWin, newWin) == 0 &&
        copyFile(vtraRec, newRec) == 0)
        placed = ownPairCommit(&record);
    else
        placed = ownPairAbandon(&record);
    if (placed == OWN_PAIR_LEFT) sayLeft();
    if (placed != OWN_PAIR_NEW) return -1;

    snprintf(gCurrRecName, sizeof gCurrRecName, "%s", tempRec);
    snprintf(gCurrWinName, sizeof gCurrWinName, "%s", tempWin);
    return 1;
}
