// Replacing a pair of files as one (see own_pair.h). What a record's
// recovery does follows from which ".new" names still stand: the partner's
// is made before the gate's and leaves only by its rename into place, which
// comes after both are whole; the gate's leaves first when undoing.
#include "engine/own_pair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/pal.h"

namespace {

enum { kPathBytes = OWN_FOLDER_BYTES + OWN_FOLDER_BYTES, kRecordsMax = 8 };

struct PairPaths {
    char gate[kPathBytes], partner[kPathBytes];
    char gateNew[kPathBytes], partnerNew[kPathBytes];
    char gateOld[kPathBytes], partnerOld[kPathBytes];
};

bool pathsOf(const OwnRecord* r, PairPaths* p)
{
    return r->op == OWN_OP_PAIR && ownRecordPath(r, OWN_NAME_DEMO, OWN_PAIR_GATE, p->gate, kPathBytes) &&
           ownRecordPath(r, OWN_NAME_DEMO, OWN_PAIR_PARTNER, p->partner, kPathBytes) &&
           ownRecordPath(r, OWN_NAME_PAIR_NEW, OWN_PAIR_GATE, p->gateNew, kPathBytes) &&
           ownRecordPath(r, OWN_NAME_PAIR_NEW, OWN_PAIR_PARTNER, p->partnerNew, kPathBytes) &&
           ownRecordPath(r, OWN_NAME_PAIR_OLD, OWN_PAIR_GATE, p->gateOld, kPathBytes) &&
           ownRecordPath(r, OWN_NAME_PAIR_OLD, OWN_PAIR_PARTNER, p->partnerOld, kPathBytes);
}

// Only a file is replaced: a folder of the name is the author's.
bool fileOrNothing(const char* path)
{
    struct stat st;
#ifdef _WIN32
    return stat(path, &st) != 0 || (st.st_mode & S_IFREG);
#else
    return lstat(path, &st) != 0 || S_ISREG(st.st_mode);
#endif
}

bool gone(const char* path)
{
    return unlink(path) == 0 || !ownEntryExists(path);
}

// Over whatever stands at to (Windows' rename never replaces).
bool moveOver(const char* from, const char* to)
{
#ifdef _WIN32
    if (ownEntryExists(to) && unlink(to) != 0) return false;
#endif
    return rename(from, to) == 0;
}

bool moveIfThere(const char* from, const char* to)
{
    return !ownEntryExists(from) || moveOver(from, to);
}

}  // namespace

int ownPairBegin(OwnRecord* r, const char* folder, const char* gate, const char* partner)
{
    const char* keys[] = {gate, partner};
    return ownRecordBegin(r, folder, OWN_OP_PAIR, keys);
}

bool ownPairNewPath(const OwnRecord* r, int which, char* out, size_t size)
{
    return (which == OWN_PAIR_GATE || which == OWN_PAIR_PARTNER) &&
           ownRecordPath(r, OWN_NAME_PAIR_NEW, which, out, size);
}

int ownPairRecover(OwnRecord* r)
{
    static PairPaths p;
    if (!pathsOf(r, &p)) return -1;
    const bool gateNew = ownEntryExists(p.gateNew), partnerNew = ownEntryExists(p.partnerNew);
    if (gateNew && !partnerNew) {
        // The partner is in place, so both new files were whole: the gate
        // follows it.
        if (!moveOver(p.gateNew, p.gate)) return -1;
    } else if (gateNew) {
        // Nothing new is in place yet: what was set aside goes back. The
        // gate's new file goes before the partner's, so that a recovery cut
        // short here is still an undoing the next time.
        if (!moveIfThere(p.gateOld, p.gate) || !moveIfThere(p.partnerOld, p.partner) || !gone(p.gateNew))
            return -1;
        if (!gone(p.partnerNew)) return -1;
    } else if (partnerNew) {
        if (!gone(p.partnerNew)) return -1;
    }
    // A whole pair stands under the names: the earlier one, never moved, or
    // the new one, with the earlier files aside.
    if (pal_SyncPath(r->folder) != 1) return -1;
    if (!gone(p.gateOld) || !gone(p.partnerOld)) return -1;
    return ownRecordEnd(r) == 1 ? 1 : -1;
}

int ownPairCommit(OwnRecord* r)
{
    static PairPaths p;
    if (!pathsOf(r, &p)) return ownPairAbandon(r);
    // The new files' entries are on the disk before anything is moved.
    if (!fileOrNothing(p.gate) || !fileOrNothing(p.partner) || pal_SyncPath(r->folder) != 1 || !moveIfThere(p.gate, p.gateOld) ||
        !moveIfThere(p.partner, p.partnerOld) || !moveOver(p.partnerNew, p.partner))
        return ownPairAbandon(r);
    if (!moveOver(p.gateNew, p.gate)) {
        // Back to where nothing new was in place, then undone.
        if (!moveOver(p.partner, p.partnerNew)) return OWN_PAIR_LEFT;
        return ownPairAbandon(r);
    }
    // The new pair is in place; what is left to tidy (the earlier files,
    // the record) is the next start's when it cannot be done now.
    ownPairRecover(r);
    return OWN_PAIR_NEW;
}

int ownPairAbandon(OwnRecord* r)
{
    static PairPaths p;
    if (!pathsOf(r, &p)) return OWN_PAIR_LEFT;
    // Undone only where no new file is in place: a partner already placed
    // is taken back first, so that recovering does not finish the pair.
    if (ownEntryExists(p.gateNew) && !ownEntryExists(p.partnerNew) &&
        !moveOver(p.partner, p.partnerNew))
        return OWN_PAIR_LEFT;
    return ownPairRecover(r) == 1 ? OWN_PAIR_OLD : OWN_PAIR_LEFT;
}

int ownPairFinishAll(const char* folder)
{
    static OwnRecord records[kRecordsMax];
    const int count = ownRecordList(folder, records, kRecordsMax);
    if (count < 0) return -1;
    int left = 0;
    for (int k = 0; k < count; k++)
        if (records[k].op == OWN_OP_PAIR && ownPairRecover(&records[k]) != 1) left++;
    return left;
}
