// The repair of a paste that a record says was under way: its temporary
// demos go with all they hold, whether the new demo was placed or not; the
// new demo itself is taken back or kept as a copy's is.
#include "editor/library/library_files.h"
#include "editor/library/recover.h"
#include "engine/demo_model.h"

int recoverPaste(OwnRecord* record)
{
    const OwnOpRow* row = ownOpRow(OWN_OP_PASTE);
    for (int m = 0; row && m < row->madeCount; m++) {
        if (row->made[m].key >= 0) continue;
        char temp[DEMO_PATH_BYTES];
        if (!ownRecordPath(record, row->made[m].name, -1, temp, sizeof temp) ||
            libRemoveEntry(temp) != 1)
            return RECOVER_FAILED;
    }
    if (recoverNewDemo(record) != RECOVER_DONE || ownRecordEnd(record) != 1) return RECOVER_FAILED;
    return RECOVER_DONE;
}
