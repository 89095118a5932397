// Finishing at start-up an image import the editor ended in. Past its point
// of no return (the new data file standing whole under its own name) the
// import is finished, the new recording put in place first; before it, what
// the import made is removed and the demo stays as it was. Only the names
// the import's record lists are touched.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

#include "editor/library/recover.h"
#include "platform/pal.h"

namespace {

// 1 something stands at path, 0 nothing, -1 it cannot be told.
int present(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0) return 1;
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

bool demoFile(const OwnRecord* r, const char* ext, char* out, size_t size)
{
    const int n = snprintf(out, size, "%s%s/%s%s", r->folder, r->keys[0], r->keys[0], ext);
    return n > 0 && (size_t)n < size;
}

}  // namespace

int recoverImport(OwnRecord* r)
{
    enum { kPath = OWN_FOLDER_BYTES * 2 };
    char recording[kPath], data[kPath], dataTemp[kPath], dmr[kPath], dmd[kPath];
    if (r->keyCount < 1 || !ownRecordPath(r, OWN_NAME_IMPORT_RECORDING, 0, recording, sizeof recording) ||
        !ownRecordPath(r, OWN_NAME_IMPORT_DATA, 0, data, sizeof data) ||
        !ownRecordPath(r, OWN_NAME_IMPORT_DATA_TEMP, 0, dataTemp, sizeof dataTemp) ||
        !demoFile(r, ".DMR", dmr, sizeof dmr) || !demoFile(r, ".DMD", dmd, sizeof dmd))
        return RECOVER_FAILED;
    const int waiting = present(data);
    if (waiting < 0) return RECOVER_FAILED;
    if (waiting == 1) {
        // The recording first, and on the disk before the data file moves:
        // while the data file waits, a recording beside it is the new one.
        const int newRecording = present(recording);
        if (newRecording < 0 || (newRecording == 1 && rename(recording, dmr) != 0) ||
            pal_SyncParentFolder(dmr) != 1 || rename(data, dmd) != 0 || pal_SyncParentFolder(dmd) != 1)
            return RECOVER_FAILED;
    }
    for (const char* made : {recording, dataTemp})
        if (unlink(made) != 0 && errno != ENOENT) return RECOVER_FAILED;
    return ownRecordEnd(r) == 1 ? RECOVER_DONE : RECOVER_FAILED;
}
