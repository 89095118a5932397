// The record of the library operation under way (see lib_op.h).
#include "editor/library/lib_op.h"

#include "editor/library/recover.h"
#include "engine/demo_model.h"

namespace {

OwnRecord sRecord;
bool sUnderWay = false;

}  // namespace

int libOpBegin(OwnOp op, const char* const* keys)
{
    if (sUnderWay) return -1;
    const int begun = ownRecordBegin(&sRecord, gDemoFilePath, op, keys);
    sUnderWay = begun == 1;
    return begun;
}

bool libOpUnderWay()
{
    return sUnderWay;
}

const OwnRecord* libOpRecord()
{
    return sUnderWay ? &sRecord : nullptr;
}

void libOpEnd()
{
    if (!sUnderWay) return;
    ownRecordEnd(&sRecord);
    sUnderWay = false;
}

void libOpLeave()
{
    sUnderWay = false;
}

bool libOpUndo()
{
    if (!sUnderWay) return true;
    // Taken back as the start-up would: the same steps, so that a failure
    // part way leaves what the next start-up finishes.
    const int done = sRecord.op == OWN_OP_PASTE ? recoverPaste(&sRecord) : recoverCopy(&sRecord);
    sUnderWay = false;
    return done == RECOVER_DONE;
}
