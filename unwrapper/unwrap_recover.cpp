// Finishing a run of the unwrapper that ended part way, by its record alone:
// the output's working names the record lists are removed or put back, and
// nothing else beside the program is touched, whatever its name.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "engine/own_record.h"
#include "unwrapper/unwrapper.h"

namespace {

const UnwrapOutputKind kKinds[] = {
    {OWN_OP_UNWRAP, OWN_NAME_APP, OWN_NAME_APP_TEMP, OWN_NAME_APP_ASIDE, true},
    {OWN_OP_UNWRAP_EXE, OWN_NAME_EXE, OWN_NAME_EXE_TEMP, OWN_NAME_EXE_ASIDE, false},
    {OWN_OP_UNWRAP_VTP, OWN_NAME_VTP, OWN_NAME_VTP_TEMP, OWN_NAME_VTP_ASIDE, false},
};

// Enough for a crowded Downloads folder; records of other names beyond it
// wait for their own unwrapper.
enum { RECORDS_MAX = 64 };
OwnRecord gFound[RECORDS_MAX];

}  // namespace

const UnwrapOutputKind* unwrapOutputKind(OwnOp op)
{
    for (const UnwrapOutputKind& k : kKinds)
        if (k.op == op) return &k;
    return nullptr;
}

bool unwrapRemoveEntry(const char* path, bool folder)
{
    const int there = ownEntryState(path);
    if (there <= 0) return there == 0;
    if (folder) return pal_DeleteDirectory(path, 2) == 1;
    return remove(path) == 0 || ownEntryState(path) == 0;
}

int unwrapRecover(OwnRecord* record)
{
    const UnwrapOutputKind* kind = unwrapOutputKind(record->op);
    // As long as a record may name them, not only as long as a run writes
    // them: a run refused for its path length leaves its record to end here.
    char output[2 * OWN_FOLDER_BYTES], temp[2 * OWN_FOLDER_BYTES], aside[2 * OWN_FOLDER_BYTES];
    if (!kind || !ownRecordPath(record, kind->output, 0, output, sizeof output) ||
        !ownRecordPath(record, kind->temp, 0, temp, sizeof temp) ||
        !ownRecordPath(record, kind->aside, 0, aside, sizeof aside))
        return -1;
    // An output stands beside an earlier one set aside only once the new one
    // was placed, and it is whole then: the earlier one goes. Without an
    // output the run ended before placing it, and the earlier one returns.
    // A look that fails leaves both for the next run.
    const int asideThere = ownEntryState(aside);
    const int outputThere = asideThere == 1 ? ownEntryState(output) : 0;
    if (asideThere < 0 || outputThere < 0) return -1;
    if (asideThere == 1) {
        if (outputThere == 1) {
            if (!unwrapRemoveEntry(aside, kind->folder)) return -1;
        } else if (pal_RenameNoReplace(aside, output) != 1) {
            return -1;
        }
    }
    if (!unwrapRemoveEntry(temp, kind->folder)) return -1;
    if (pal_SyncParentFolder(output) != 1) return -1;
    return ownRecordEnd(record);
}

int unwrapRecoverAll(const char* folder, const char* name)
{
    const int count = ownRecordList(folder, gFound, RECORDS_MAX);
    if (count < 0) return -1;
    for (int i = 0; i < count; i++)
        if (unwrapOutputKind(gFound[i].op) && strcmp(gFound[i].keys[0], name) == 0 &&
            unwrapRecover(&gFound[i]) != 1)
            return -1;
    return 1;
}
