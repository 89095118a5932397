// The next start after a delete ended part way: the folder the record names
// as the demo moved aside (".del_<id>_tmp") is removed with all it holds. A
// demo still under its name was never moved, and stays. No other folder,
// whatever its name, is removed.
#include "editor/library/lib_paths.h"
#include "editor/library/library_files.h"
#include "editor/library/recover.h"
#include "platform/pal.h"

int recoverDelete(OwnRecord* record)
{
    char aside[OWN_FOLDER_BYTES + OWN_FOLDER_BYTES];
    if (!ownRecordPath(record, OWN_NAME_DELETE_ASIDE, -1, aside, sizeof aside)) return RECOVER_FAILED;
    if (libPathExists(aside)) {
        // The removal reaches the disk before the record goes.
        if (libRemoveEntry(aside) != 1 || pal_SyncParentFolder(aside) != 1) return RECOVER_FAILED;
    }
    return ownRecordEnd(record) == 1 ? RECOVER_DONE : RECOVER_FAILED;
}
