// Two files of one folder replaced as one: the gate, the file a reader opens
// first, and its partner, which is of no use without the gate that belongs to
// it. Under their names a reader finds the earlier pair, the new pair, or no
// gate at all, never a new file beside an earlier one; an end of the program
// at any step leaves the pair's record, and the next ownPairFinishAll of the
// folder puts the earlier pair back or the new one in place.
//
// The order every step keeps (the record decides from what stands):
// the record; "<partner>.new" made first, then "<gate>.new", each whole and
// synced; the folder synced; the gate set aside as "<gate>.old", the partner
// as "<partner>.old"; "<partner>.new" renamed to the partner; "<gate>.new" to
// the gate (the new pair is in place); the folder synced; the two ".old"
// removed; the record removed last.
#pragma once

#include <cstddef>

#include "engine/own_record.h"

enum { OWN_PAIR_GATE = 0, OWN_PAIR_PARTNER = 1 };

enum {
    OWN_PAIR_NEW = 1,    // the new pair is in place
    OWN_PAIR_OLD = 0,    // the earlier pair stands, as it was
    OWN_PAIR_LEFT = -1,  // neither could be finished now: no gate under its name until the next
                         // start finishes the record, which stays
};

// Writes the record of replacing gate and partner (names inside folder, a
// path ending in '/'): 1 begun, 0 a name the replacing makes is taken (the
// author's: nothing begun), -1 failed.
int ownPairBegin(OwnRecord* record, const char* folder, const char* gate, const char* partner);
// Where the new file of which (OWN_PAIR_GATE or OWN_PAIR_PARTNER) is made:
// the partner's first, each only where nothing stands.
bool ownPairNewPath(const OwnRecord* record, int which, char* out, size_t size);
// Both new files are whole and synced: puts them in place. On a failure the
// earlier pair is put back (OWN_PAIR_OLD) or, where even that fails, left
// for the next start (OWN_PAIR_LEFT).
int ownPairCommit(OwnRecord* record);
// The new files could not be made whole: they go and the earlier pair stays
// (OWN_PAIR_OLD), or OWN_PAIR_LEFT as above.
int ownPairAbandon(OwnRecord* record);

// Finishes or undoes the replacing a record names, from what stands: 1 done
// and the record removed, -1 a step failed (the record stays; run again).
int ownPairRecover(OwnRecord* record);
// Every pair record of folder recovered: the number that could not be
// (-1 when the folder cannot be read, 0 when it holds none).
int ownPairFinishAll(const char* folder);
