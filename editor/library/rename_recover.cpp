// The next start after a rename ended part way. With the folder at its new
// name, the demo files the record names ("<new>/<old>.DMR .DMW .DMD") take
// the new name, as the rename would have; with the folder still at its old
// name nothing was changed. Any other file, whatever its name, stays.
#include <sys/stat.h>

#include <cstdio>
#include <initializer_list>

#include "editor/library/library_files.h"
#include "editor/library/recover.h"
#include "platform/pal.h"

namespace {

bool realFolder(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int recoverRename(OwnRecord* record)
{
    if (record->keyCount != 2) return RECOVER_FAILED;
    const char* oldName = record->keys[0];
    const char* newName = record->keys[1];
    char newFolder[OWN_FOLDER_BYTES + OWN_FOLDER_BYTES];
    if (!ownRecordPath(record, OWN_NAME_DEMO, 1, newFolder, sizeof newFolder)) return RECOVER_FAILED;
    if (realFolder(newFolder)) {
        for (const char* ext : {".DMW", ".DMD", ".DMR"}) {
            char from[sizeof newFolder + OWN_KEY_BYTES], to[sizeof newFolder + OWN_KEY_BYTES];
            const int a = snprintf(from, sizeof from, "%s/%s%s", newFolder, oldName, ext);
            const int b = snprintf(to, sizeof to, "%s/%s%s", newFolder, newName, ext);
            if (a < 0 || a >= (int)sizeof from || b < 0 || b >= (int)sizeof to) return RECOVER_FAILED;
            // A file of the new name standing there already is never
            // replaced: the repair stops and says so.
            if (libPathExists(from) && pal_RenameNoReplace(from, to) != 1) return RECOVER_FAILED;
        }
        if (pal_SyncPath(newFolder) != 1) return RECOVER_FAILED;
    }
    return ownRecordEnd(record) == 1 ? RECOVER_DONE : RECOVER_FAILED;
}
