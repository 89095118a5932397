// Repairs of the operations not yet writing records: their records are left
// as they are.
#include "editor/library/recover.h"

int recoverNameCapture(OwnRecord*) { return RECOVER_FAILED; }
int recoverImport(OwnRecord*) { return RECOVER_FAILED; }
