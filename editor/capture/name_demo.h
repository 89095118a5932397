// Naming and creating a new demo after its capture was abstracted: the
// naming screen (abstractScreenHandler2, declared with the abstraction's
// screens), the screen shown while the demo's files are created, and the
// worker that creates them.
#pragma once

#include "platform/pal.h"

// Shown while populateDemoFiles runs; hands over to the demo start screen.
int popDemoFilesHandler(PalEvent* event, char* name);

// Worker body: makes Demos/<gCurrDemoName>/, saves the demo data file and
// moves the TempCapture pair into it. Progress in gProgressDecaPercent.
void populateDemoFiles();

// The name typed into the naming field as the demo will be called: blanks
// before and after it removed, at most size - 1 bytes kept.
void trimNewDemoName(const char* typed, char* out, int size);
