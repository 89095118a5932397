// Operation records: what marks a name in the demos folder (or a
// recipient's folder) as the editor's own. A record is written whole and
// synced, where nothing stands, before the operation's first step; it names
// the operation, its keys (demo names) and every name the operation makes,
// each checked free when the record was written. The start-up acts only on
// whole records (see own_names.h for the names and what becomes of them).
#pragma once

#include <cstddef>

#include "engine/own_names.h"

enum { OWN_ID_BYTES = 48, OWN_KEY_BYTES = 256, OWN_FOLDER_BYTES = 1024, OWN_RECORD_BYTES = 4096 };

struct OwnRecord {
    OwnOp op = OWN_OP_NONE;
    char folder[OWN_FOLDER_BYTES] = "";  // where the record lies, with its trailing '/'
    char id[OWN_ID_BYTES] = "";
    int keyCount = 0;
    char keys[OWN_MAX_KEYS][OWN_KEY_BYTES] = {};
};

// Writes the record of op in folder (a path ending in its separator) with its keys
// (as many as the operation's row takes): 1 begun, 0 a name the operation
// makes is taken (nothing written: what stands there is the author's), -1
// failed (nothing written) or a key that cannot be a name.
int ownRecordBegin(OwnRecord* record, const char* folder, OwnOp op, const char* const* keys);
// Removes the record once its operation is whole (or wholly undone): 1
// done, -1 failed (the record stays, and the next start sees it again).
int ownRecordEnd(OwnRecord* record);

// The full path of a name made by the record's operation, built from key
// number key (-1 for a name without key).
bool ownRecordPath(const OwnRecord* record, OwnName name, int key, char* out, size_t size);
// The full path of the record's own file.
bool ownRecordFile(const OwnRecord* record, char* out, size_t size);

// Something (a file, a folder, a link itself) stands at path, or a look at
// it failed: a path that cannot be looked at is never taken for one that is
// gone or free.
bool ownEntryExists(const char* path);
// 1 something stands at path, 0 nothing does, -1 it cannot be told.
int ownEntryState(const char* path);

// Reads the entry of folder named entry: 1 and record filled when it is a
// whole record of this program, 0 when it is anything else, -1 when it
// could not be read (an I/O error): it may be a record.
int ownRecordRead(const char* folder, const char* entry, OwnRecord* record);
// Every whole record of folder, up to capacity, oldest first; the count
// found, or -1 when the folder, or an entry that may be a record, cannot
// be read: a record passed over would leave its operation half done.
int ownRecordList(const char* folder, OwnRecord* out, int capacity);
