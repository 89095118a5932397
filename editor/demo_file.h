// The demo data file (.DMD): the one reader and writer of a demo's header
// words, frame table, instruction table and text store on disk.
#pragma once

enum {
    SFAM_SAVE = 1,
    SFAM_LOAD = 2,
};

// Results of a load (direction 2) besides 1 = read to its end.
enum {
    SFAM_ERR_OPEN = -1,          // cannot be opened; the text store is emptied
    SFAM_ERR_TRAILING = -2,      // bytes follow the last text slot; everything else was loaded
    SFAM_ERR_VERSION = -3,       // a version other than 0 and 4
    SFAM_ERR_CAPACITY = -4,      // a count above a table's capacity
    SFAM_ERR_TRUNCATED = -5,     // the file ends inside its data
    SFAM_ERR_READ = -6,          // a read error or no memory to stage the file
    SFAM_ERR_SAVE = -7,          // a save failed: the file on disk is as it was
};
// Tables and text store are untouched by every refusal from -3 down.

// direction 1: save Demos/<gCurrDemoName>/<gCurrDemoName>.DMD under a record
// of its own: 1 saved; SFAM_ERR_SAVE after the alert "Save Failed", the file
// on disk and the tables as they were, so that the author can save again.
// direction 2: load it. Any other direction: 1, nothing done.
int syncFileAndMem(int direction);

// What the alert of a failed save says after its reason when the caller
// keeps the tables: the editor's edits.
#define DEMO_SAVE_EDITS_KEPT                                                                   \
    "Your edits are kept in Vantorile: free some space on the disk (or set right what the "   \
    "message says) and save again."

// syncFileAndMem's save with the alert's last sentence as then: for a caller
// whose changes do not stay (a worker whose screen goes back to the demo as
// it is on disk) and says so.
int demoSaveCurrent(const char* then);

// The tables saved to an explicit path, with no record and no alert: for a
// file inside what an operation's own record already covers (a staging
// folder, an import's new data file). Its temporary "<path>.tmp" is made
// only where nothing stands. 1 saved, SFAM_ERR_SAVE with the file at path
// as it was and nothing left at the temporary.
int demoSaveDataFile(const char* path);
int demoLoadDataFile(const char* path);
