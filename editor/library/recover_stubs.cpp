// Repairs of the operations not yet writing records: their records are left
// as they are.
#include "editor/library/recover.h"

int recoverSave(OwnRecord*) { return RECOVER_FAILED; }
int recoverRename(OwnRecord*) { return RECOVER_FAILED; }
int recoverDelete(OwnRecord*) { return RECOVER_FAILED; }
