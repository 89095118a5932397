// The start-up's repair: every record an operation left, handed to the
// repair of its kind, oldest first. A repair that fails holds the record's
// demos for this session and says so once.
#include <cstdio>
#include <cstring>

#include "editor/home/demo_list.h"
#include "editor/library/recover.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

enum { kRecordsMax = 64 };

char sHeld[DEMO_LIST_CAPACITY][OWN_KEY_BYTES];
int sHeldCount = 0;
// The records could not be read: any demo may be half changed.
bool sHoldAll = false;

int repair(OwnRecord* r)
{
    switch (r->op) {
    case OWN_OP_SAVE: return recoverSave(r);
    case OWN_OP_COPY:
    case OWN_OP_CUT:
    case OWN_OP_COMBINE: return recoverCopy(r);
    case OWN_OP_PASTE: return recoverPaste(r);
    case OWN_OP_RENAME: return recoverRename(r);
    case OWN_OP_DELETE: return recoverDelete(r);
    case OWN_OP_NAME_CAPTURE: return recoverNameCapture(r);
    case OWN_OP_IMPORT: return recoverImport(r);
    default: return RECOVER_FAILED;
    }
}

}  // namespace

void libHoldDemo(const char* name)
{
    if (libDemoHeld(name) || sHeldCount >= DEMO_LIST_CAPACITY) return;
    snprintf(sHeld[sHeldCount++], OWN_KEY_BYTES, "%s", name);
}

bool libDemoHeld(const char* name)
{
    if (sHoldAll) return true;
    for (int k = 0; k < sHeldCount; k++)
        if (strcmp(sHeld[k], name) == 0) return true;
    return false;
}

void libFinishRecords()
{
    sHeldCount = 0;
    sHoldAll = false;
    static OwnRecord records[kRecordsMax];
    // More records than one batch: the next batch after these are gone.
    for (int batch = 0; batch < 100; batch++) {
        const int count = ownRecordList(gDemoFilePath, records, kRecordsMax);
        if (count < 0) {
            sHoldAll = true;
            pal_Alert(0, "Demos Not Repaired",
                      "Vantorile could not read its notes of the changes it had under way in the "
                      "Demos folder, so any demo may be half changed: no demo is opened until "
                      "Vantorile starts again and can read them.");
            return;
        }
        int done = 0;
        for (int k = 0; k < count; k++) {
            if (repair(&records[k]) == RECOVER_DONE) {
                done++;
                continue;
            }
            for (int key = 0; key < records[k].keyCount; key++) libHoldDemo(records[k].keys[key]);
        }
        if (count < kRecordsMax || done == 0) break;
    }
    if (sHeldCount == 0) return;
    char text[PAL_ALERTBODY];
    snprintf(text, sizeof text, "%s",
             "Vantorile ended in the middle of changing these demos, and they could not be set "
             "right now; they are left as they are, set right when Vantorile starts again, and "
             "not opened until then:");
    // Names that no longer fit are left out whole, never cut.
    for (int k = 0; k < sHeldCount; k++) {
        const size_t used = strlen(text), name = strlen(sHeld[k]);
        if (used + name + 5 >= sizeof text) break;
        memcpy(text + used, k == 0 ? " '" : ", '", 3);
        const size_t at = used + (k == 0 ? 2 : 3);
        memcpy(text + at, sHeld[k], name);
        memcpy(text + at + name, "'", 2);
    }
    pal_Alert(0, "Demos Not Repaired", text);
}
