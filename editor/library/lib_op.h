// The record of the library operation under way in this process: a copy, a
// cut, a combine or a paste (the paste's cuts and combines run under the
// paste's record). One at a time: the screens start no second operation
// while a worker runs, and a copy's record, begun on the screen, is ended by
// its worker.
#pragma once

#include "engine/own_record.h"

// Begins the record of op with keys (as many as its row takes) in the demos
// folder before anything is made: 1 begun, 0 a name it makes is taken (what
// stands there is the author's; nothing written), -1 failed, or another
// operation is under way.
int libOpBegin(OwnOp op, const char* const* keys);
bool libOpUnderWay();
const OwnRecord* libOpRecord();
// The operation is whole: its record removed. A record that cannot be
// removed names a whole operation, which the next start-up finds nothing to
// do for but to remove it.
void libOpEnd();
// The operation left as it is with its record, for the next start-up to
// finish; another may begin.
void libOpLeave();
// The operation taken back to what it was before (recoverNewDemo, only the
// names its record lists) and its record removed: true. False when a step
// failed: the record stays for the next start-up.
bool libOpUndo();

// The sentence a failure's alert gains when its operation could not be
// taken back.
#define LIB_OP_LEFT_TEXT \
    "\n\nWhat it had begun could not all be taken away; it is set right when Vantorile starts again."
