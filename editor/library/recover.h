// Finishing or undoing, at start-up, an operation that a record says was
// under way when the editor ended. One function per kind of operation, each
// next to the operation it repairs; each acts only on the names its record
// lists, is safe to run again after an end of the editor in its middle, and
// removes the record last.
#pragma once

#include "engine/own_record.h"

enum {
    RECOVER_DONE = 1,     // finished or undone, record removed
    RECOVER_FAILED = -1,  // a step failed: everything left as it is for the next start
};

int recoverSave(OwnRecord* record);
int recoverCopy(OwnRecord* record);      // copy, cut, combine: a staging folder and its demo
int recoverPaste(OwnRecord* record);     // its temporary demos, then its new demo as a copy's
int recoverRename(OwnRecord* record);
int recoverDelete(OwnRecord* record);
int recoverNameCapture(OwnRecord* record);
int recoverImport(OwnRecord* record);

// A copy's, cut's, combine's or paste's new demo taken back when it was not
// placed (its staging folder with all it holds, then the empty folder of its
// name); a placed one is kept. The record stays.
int recoverNewDemo(const OwnRecord* record);

// Every whole record of the demos folder finished or undone, oldest first.
// The demos of a record whose repair failed are held for this session: kept
// off the home list, and named in one alert. When the records themselves
// cannot be read, every demo is held, and the alert says why.
void libFinishRecords();
// A repair of the demo named failed at this start-up: it is not opened.
bool libDemoHeld(const char* name);
// Holds the demo named for this session: an operation left it for the next
// start to finish (its record kept) and has said so.
void libHoldDemo(const char* name);
