// The next start after a save of the data file ended part way: the old file
// stands (the rename is the save's one step that changes it), so the
// temporary the record names is removed, and nothing else.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "editor/library/recover.h"

int recoverSave(OwnRecord* record)
{
    char temp[OWN_FOLDER_BYTES + OWN_FOLDER_BYTES];
    if (!ownRecordPath(record, OWN_NAME_SAVE_TEMP, 0, temp, sizeof temp)) return RECOVER_FAILED;
    struct stat st;
    // Only a file: the save writes nothing else there. A look that fails
    // may hide the temporary: the record stays for it.
    if (lstat(temp, &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return RECOVER_FAILED;
    } else if (!S_ISREG(st.st_mode) || (unlink(temp) != 0 && errno != ENOENT)) {
        return RECOVER_FAILED;
    }
    return ownRecordEnd(record) == 1 ? RECOVER_DONE : RECOVER_FAILED;
}
