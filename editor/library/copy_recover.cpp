// The repair of a copy, a cut or a combine that a record says was under way:
// its new demo is built in "<demo>.part" and moved into place in one rename,
// so the staging folder still standing means the demo was never placed. It
// goes with all it holds, then the empty folder of the demo's name that a
// copy makes first; a demo in place is whole, and only the record goes.
#include <unistd.h>

#include <cerrno>

#include "editor/library/lib_paths.h"
#include "editor/library/library_files.h"
#include "editor/library/recover.h"
#include "engine/demo_model.h"

int recoverNewDemo(const OwnRecord* record)
{
    char staging[DEMO_PATH_BYTES], folder[DEMO_PATH_BYTES];
    if (!ownRecordPath(record, OWN_NAME_STAGING, 0, staging, sizeof staging) ||
        !ownRecordPath(record, OWN_NAME_DEMO, 0, folder, sizeof folder))
        return RECOVER_FAILED;
    // The staging folder first: while it stands, the folder of the name is
    // known for the empty one the copy made, even after an end right here.
    if (libRemoveEntry(staging) != 1) return RECOVER_FAILED;
    // rmdir takes only an empty folder: a placed demo refuses it. A look
    // that fails may hide the empty folder: the record stays for it.
    const int standing = libFolderState(folder);
    if (standing < 0 || (standing == 1 && rmdir(folder) != 0 && errno != ENOTEMPTY && errno != EEXIST))
        return RECOVER_FAILED;
    return RECOVER_DONE;
}

int recoverCopy(OwnRecord* record)
{
    if (recoverNewDemo(record) != RECOVER_DONE || ownRecordEnd(record) != 1) return RECOVER_FAILED;
    return RECOVER_DONE;
}
