// The pending re-abstraction pair: at start-up vtra.DMR and vtra.DMW in the
// working folder are copied over the TempCapture pair (each copy made whole
// under a temporary name first), so that the same capture is abstracted
// again. The vtra files themselves are never changed.
#include <cstdio>

#include "editor/capture/abstract.h"
#include "editor/editor_globals.h"
#include "engine/recording.h"

namespace {

const int kPendingPathBytes = 299;
const size_t kCopyChunk = 29996;

// The copy is made under a temporary name and checked to hold every byte
// of the source (a read cut short looks like the end of the file) before it
// takes the destination's name: a TempCapture file is the whole capture, or
// the one it was before.
int copyFile(const char* from, const char* part) {
    FILE* in = fopen(from, "rb");
    if (in == nullptr) return -1;
    const int64_t size = recFileSize(in);
    FILE* out = size >= 0 ? fopen(part, "wb") : nullptr;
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
    ok = fflush(out) == 0 && ferror(out) == 0 && ok;
    if (fclose(out) != 0) ok = false;
    if (!ok) {
        remove(part);
        return -1;
    }
    return 0;
}

bool partPath(char* out, size_t size, const char* path) {
    int n = snprintf(out, size, "%s.tmp", path);
    return n > 0 && (size_t)n < size;
}

bool canRead(const char* path) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return false;
    fclose(f);
    return true;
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
    // Both copies are made whole before either replaces the capture that
    // waits for abstraction; a pair that cannot be put in place leaves it.
    char partRec[PAL_PATH_MAX + 8], partWin[PAL_PATH_MAX + 8];
    if (!partPath(partRec, sizeof partRec, tempRec) || !partPath(partWin, sizeof partWin, tempWin)) return -1;
    if (copyFile(vtraRec, partRec) != 0) return -1;
    if (copyFile(vtraWin, partWin) != 0 || rename(partRec, tempRec) != 0 || rename(partWin, tempWin) != 0) {
        remove(partRec);
        remove(partWin);
        return -1;
    }

    snprintf(gCurrRecName, sizeof gCurrRecName, "%s", tempRec);
    snprintf(gCurrWinName, sizeof gCurrWinName, "%s", tempWin);
    return 1;
}
