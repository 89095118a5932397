// Naming and creating a new demo after its capture was abstracted: the
// naming screen (abstractScreenHandler2, declared with the abstraction's
// screens), the screen shown while the demo's files are created, and the
// worker that creates them.
#pragma once

#include "platform/pal.h"

// Shown while populateDemoFiles runs; hands over to the demo start screen.
int popDemoFilesHandler(PalEvent* event, char* name);

// Worker body: makes Demos/<gCurrDemoName>/, saves the demo data file and
// moves the TempCapture pair into it. Progress in gProgressDecaPercent. The
// demo is built in its staging folder (marked as a capture's) and moved
// into place in one step.
void populateDemoFiles();

// What the start-up clean-up does with a capture's staging folder left by
// an interrupted populateDemoFiles.
enum {
    NAME_STAGING_PLACED = 1,     // finished: the demo is in place
    NAME_STAGING_REMOVABLE = 2,  // the recording is back where capture left it
    NAME_STAGING_KEEP = 3,       // neither could be done: left for the next start
};
// Once the data file is in the staging folder (at stagingPath, "<demo>.part")
// the demo is finished: the recording files still beside the program moved
// in and the folder placed. Before that, any recording file moved in goes
// back to where capture left it.
int nameFinishStaging(const char* stagingPath);

// The name typed into the naming field as the demo will be called: blanks
// before and after it removed, at most size - 1 bytes kept.
void trimNewDemoName(const char* typed, char* out, int size);
