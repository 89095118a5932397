// The start-up's repair of the demos folder: every record an operation left
// finished or undone, oldest first (startup_records.cpp). What no record
// names is the author's and stays as it is, whatever its name.
#include "editor/library/library_files.h"
#include "editor/library/recover.h"

void libRemoveLeftovers()
{
    libFinishRecords();
}
