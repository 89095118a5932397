// Finishing at start-up the naming of a capture the editor ended in. A
// staging folder that is whole (data file, frames and window file in, none
// of them still beside the program) becomes the demo; otherwise the
// recording goes back where capture left it, moved the way the naming moved
// it (a copy where a rename crosses file systems), and the staging folder
// goes. Only the names the naming's record lists are touched.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "editor/capture/abstract.h"
#include "editor/capture/name_demo.h"
#include "editor/library/library_files.h"
#include "editor/library/recover.h"
#include "platform/pal.h"

namespace {

enum { kPath = OWN_FOLDER_BYTES * 2 };

// 1 a file stands at path (its size in size), 0 nothing, -1 anything else
// (a folder, a link: not what the naming made), or it cannot be told.
int present(const char* path, long long* size = nullptr)
{
    struct stat st;
    if (lstat(path, &st) == 0) {
        if (size) *size = (long long)st.st_size;
        return S_ISREG(st.st_mode) ? 1 : -1;
    }
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

int folderPresent(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0) return S_ISDIR(st.st_mode) ? 1 : -1;
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

bool stagedFile(const char* staging, const char* name, const char* ext, char* out)
{
    const int n = snprintf(out, kPath, "%s/%s%s", staging, name, ext);
    return n > 0 && n < kPath;
}

// The staged file back to where capture keeps it. Both there: the naming's
// copy into the staging folder cut short, or done before the original went
// (the original is whole: at least as long), or a copy back cut short (it
// is the shorter: it goes, and the copy starts again).
int putBack(const char* staged, const char* captured)
{
    long long stagedSize = 0, capturedSize = 0;
    const int s = present(staged, &stagedSize), c = present(captured, &capturedSize);
    if (s < 0 || c < 0) return -1;
    if (s == 0) return 1;
    if (c == 1) {
        if (capturedSize >= stagedSize) return 1;
        if (unlink(captured) != 0) return -1;
    }
    return nameMoveFile(staged, captured);
}

}  // namespace

int recoverNameCapture(OwnRecord* r)
{
    const char* const exts[2] = {".DMR", ".DMW"};
    char staging[kPath], folder[kPath], dataFile[kPath], staged[2][kPath], captured[2][kPath];
    if (r->keyCount < 1 || !ownRecordPath(r, OWN_NAME_STAGING, 0, staging, sizeof staging) ||
        !ownRecordPath(r, OWN_NAME_DEMO, 0, folder, sizeof folder) ||
        !stagedFile(staging, r->keys[0], ".DMD", dataFile))
        return RECOVER_FAILED;
    for (int k = 0; k < 2; k++)
        if (!stagedFile(staging, r->keys[0], exts[k], staged[k]) ||
            abstractTempCapturePath(captured[k], kPath, exts[k]) != 0)
            return RECOVER_FAILED;

    // No staging folder: never made, or already placed as the demo.
    const int made = folderPresent(staging);
    if (made < 0) return RECOVER_FAILED;
    if (made == 0) return ownRecordEnd(r) == 1 ? RECOVER_DONE : RECOVER_FAILED;

    int whole = present(dataFile);
    for (int k = 0; k < 2 && whole == 1; k++) {
        const int in = present(staged[k]), left = present(captured[k]);
        if (in < 0 || left < 0) return RECOVER_FAILED;
        whole = in == 1 && left == 0 ? 1 : 0;
    }
    if (whole < 0) return RECOVER_FAILED;
    if (whole == 1) {
        if (pal_SyncPath(staging) != 1) return RECOVER_FAILED;
        const int placed = pal_RenameNoReplace(staging, folder);
        if (placed < 0) return RECOVER_FAILED;
        if (placed == 1)
            return pal_SyncParentFolder(folder) == 1 && ownRecordEnd(r) == 1 ? RECOVER_DONE
                                                                              : RECOVER_FAILED;
        // Something of the author's took the name meanwhile: the capture
        // goes back, to be named again.
    }
    for (int k = 0; k < 2; k++)
        if (putBack(staged[k], captured[k]) != 1) return RECOVER_FAILED;
    if (pal_SyncParentFolder(captured[0]) != 1 || libRemoveEntry(staging) != 1 ||
        pal_SyncParentFolder(staging) != 1)
        return RECOVER_FAILED;
    return ownRecordEnd(r) == 1 ? RECOVER_DONE : RECOVER_FAILED;
}
