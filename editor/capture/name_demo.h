// Naming and creating a new demo after its capture was abstracted: the
// naming screen (abstractScreenHandler2, declared with the abstraction's
// screens), the screen shown while the demo's files are created, and the
// worker that creates them.
#pragma once

#include "platform/pal.h"

// Shown while populateDemoFiles runs; hands over to the demo start screen.
int popDemoFilesHandler(PalEvent* event, char* name);

// Worker body: writes the record of the naming, makes the staging folder
// Demos/<gCurrDemoName>.part, saves the demo data file in it, moves the
// TempCapture recording into it (writing a window file of the crop when the
// capture has none) and moves the folder into place in one step. Progress
// in gProgressDecaPercent. A failure ends the program after its alert; the
// next start-up finishes or undoes what the record names
// (recoverNameCapture).
void populateDemoFiles();

// Moves the file from to to, where nothing stands at to: one rename, or,
// when the two lie on different file systems, a copy made whole and synced
// before from is removed. 1 moved, -1 failed (from is then still whole,
// and to at most a part of it).
int nameMoveFile(const char* from, const char* to);

// The name typed into the naming field as the demo will be called: blanks
// before and after it removed, at most size - 1 bytes kept.
void trimNewDemoName(const char* typed, char* out, int size);
