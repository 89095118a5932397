// The pending re-abstraction pair: at start-up vtra.DMR and vtra.DMW in the
// working folder are copied over the TempCapture pair, so that the same
// capture is abstracted again. The vtra files themselves are never changed.
#include <cstdio>

#include "editor/capture/abstract.h"
#include "editor/editor_globals.h"

namespace {

const int kPendingPathBytes = 299;
const size_t kCopyChunk = 29996;

// A copy that fails half way leaves no partial destination behind: a
// TempCapture file must be either the whole capture or absent.
int copyFile(const char* from, const char* to) {
    FILE* in = fopen(from, "rb");
    if (in == nullptr) return -1;
    FILE* out = fopen(to, "wb");
    if (out == nullptr) {
        fclose(in);
        return -1;
    }
    static unsigned char chunk[kCopyChunk];
    bool ok = true;
    size_t n;
    while (ok && (n = fread(chunk, 1, sizeof chunk, in)) > 0) ok = fwrite(chunk, 1, n, out) == n;
    if (ferror(in)) ok = false;
    fclose(in);
    if (fclose(out) != 0) ok = false;
    if (!ok) {
        remove(to);
        return -1;
    }
    return 0;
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
    remove(tempRec);
    remove(tempWin);
    if (copyFile(vtraRec, tempRec) != 0) return -1;
    if (copyFile(vtraWin, tempWin) != 0) return -1;

    snprintf(gCurrRecName, sizeof gCurrRecName, "%s", tempRec);
    snprintf(gCurrWinName, sizeof gCurrWinName, "%s", tempWin);
    return 1;
}
