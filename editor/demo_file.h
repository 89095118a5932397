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
};
// Tables and text store are untouched by every refusal from -3 down.

// direction 1: save Demos/<gCurrDemoName>/<gCurrDemoName>.DMD (returns 1; a
// file that cannot be written ends the program after the alert "Exiting...").
// direction 2: load it. Any other direction: 1, nothing done.
int syncFileAndMem(int direction);

// The same, on an explicit path (the demo's path is built from
// gDemoFilePath and gCurrDemoName by syncFileAndMem).
int demoSaveDataFile(const char* path);
int demoLoadDataFile(const char* path);
