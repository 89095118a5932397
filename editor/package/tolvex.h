// The Tolvex script: the demo handed to the foreign Tolvex player as
// DemoFlow.txt (a fixed head, then per frame its id, its pixel rows as
// row-pool numbers, its instructions and its note) and DemoStack.qtk (the
// crop width in two bytes, then the row pool) in the demo's folder.
#pragma once

#include <cstdint>

#include "engine/demo_model.h"
#include "platform/pal.h"

enum {
    TOLVEX_STACK_CHUNK = 29996,
    // A note after its line breaks are made CR LF and its marker-like lines
    // are shifted: at most two bytes out for each byte in, plus the end.
    TOLVEX_NOTE_BYTES = 2 * DEMO_TEXT_BYTES + 2,
};

// Installed by Control+W on the demo start screen: the packaging
// preparation on a worker, then the step-2 screen.
int tolvexOutHandler(PalEvent* event, char* name);
// Step 2: writeTolvexFrames on a worker; the editor ends when it is done.
int tolvexOut2Handler(PalEvent* event, char* name);

// The step-2 worker: reads the loaded demo, tmpLinesDat.tmp and
// tmpStackDat.tmp, writes DemoFlow.txt and DemoStack.qtk (replaced as one
// pair, engine/own_pair.h), removes the preparation's files and publishes
// gProgressDecaPercent (1000 = done). A file that cannot be made, read or
// written ends the program after a blocking alert naming it.
void writeTolvexFrames();

// At start-up: every demo's script and stack that an end of the editor left
// part way replaced is set right; one alert names those that cannot be.
void tolvexFinishPairs();

// Row-pool number n as the script's four base-80 characters ('+' is 0).
void tolvexRowGroup(uint32_t n, char out[4]);

// The note text as the script carries it: trailing bytes 1 to 14 dropped,
// every line break written CR LF, and a line that starts with '~' or '#'
// (which the script uses to start a frame or a note) shifted by one blank.
// out holds TOLVEX_NOTE_BYTES; returns the length written.
int tolvexNoteText(const char* note, char* out);
