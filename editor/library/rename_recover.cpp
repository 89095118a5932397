// The next start after a rename ended part way. With the folder at its new
// name, the demo files the record names ("<new>/<old>.DMR .DMW .DMD") take
// the new name, as the rename would have; with the folder still at its old
// name nothing was changed. Any other file, whatever its name, stays.
#include <cstdio>

#include "editor/library/lib_paths.h"
#include "editor/library/recover.h"
#include "platform/pal.h"

int recoverRename(OwnRecord* record)
{
    if (record->keyCount != 2) return RECOVER_FAILED;
    const char* oldName = record->keys[0];
    const char* newName = record->keys[1];
    char newFolder[OWN_FOLDER_BYTES + OWN_FOLDER_BYTES];
    if (!ownRecordPath(record, OWN_NAME_DEMO, 1, newFolder, sizeof newFolder)) return RECOVER_FAILED;
    // A look that fails tells nothing of where the folder is: the record
    // stays for the next start.
    const int moved = libFolderState(newFolder);
    if (moved < 0) return RECOVER_FAILED;
    if (moved == 1) {
        char from[3][sizeof newFolder + OWN_KEY_BYTES], to[3][sizeof newFolder + OWN_KEY_BYTES];
        const char* const exts[3] = {".DMW", ".DMD", ".DMR"};
        for (int k = 0; k < 3; k++) {
            const int a = snprintf(from[k], sizeof from[k], "%s/%s%s", newFolder, oldName, exts[k]);
            const int b = snprintf(to[k], sizeof to[k], "%s/%s%s", newFolder, newName, exts[k]);
            if (a < 0 || a >= (int)sizeof from[k] || b < 0 || b >= (int)sizeof to[k])
                return RECOVER_FAILED;
            // A file of the new name standing beside one still to be renamed
            // is never replaced: nothing is done, and the repair says so.
            if (libPathExists(from[k]) && libPathExists(to[k])) return RECOVER_FAILED;
        }
        for (int k = 0; k < 3; k++)
            if (libPathExists(from[k]) && pal_RenameNoReplace(from[k], to[k]) != 1) return RECOVER_FAILED;
        if (pal_SyncPath(newFolder) != 1) return RECOVER_FAILED;
    }
    return ownRecordEnd(record) == 1 ? RECOVER_DONE : RECOVER_FAILED;
}
