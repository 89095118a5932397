// The full-simulation script "FullSimGen.txt" in the demo's folder: the
// export writes the demo's waits, clicks and notes into it; the import
// rebuilds the demo from it and copies every click to the frames that look
// the same at that place.
//
// Statements, one a line, fields separated by commas:
//   FirstFrame,<frame number>
//   Timer,<source>,<target>,<milliseconds>
//   Click,<first>,<last>,<target>,_,<source>,<left>,<top>,<right>,<bottom>,
//         <left margin>,<top margin>,<right margin>,<bottom margin>
//   Note,<frame number>,<note x>,<note y>,<text, line feeds as backquotes>
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/pal.h"

enum {
    SIM_MAX_FRAME_NUMBER = 89998,  // frame numbers 0..89998 can be named by a script
    SIM_LINE_BYTES = 4096,         // a longer line is cut (a note holds at most 998 bytes)
    SIM_TOLERANCE = 7,             // per channel, for a pixel to look the same
    SIM_REFUSED = -1,              // gProgressDecaPercent after a refused import or a failed save
};

// Installed by Control+A and Control+B on the demo start screen. "OK" runs
// the worker; its end brings the demo start screen back.
int fullSimExportv1Handler(PalEvent* event, char* name);
int fullSimImportv1Handler(PalEvent* event, char* name);

// Workers. Both publish gProgressDecaPercent (1000 = finished); failures end
// the program after a blocking alert "Exiting...". The import saves the demo;
// a script naming frames it cannot rebuild (a wait or click of a frame no
// line leads to, a frame missing from the recording) is refused after a
// blocking alert "Full Sim Refused" with the demo unchanged, and the
// progress becomes SIM_REFUSED; so it does after a save that failed (its
// alert "Save Failed" said so, and the demo on disk is unchanged).
void exportFullSim1();
void doFullSim1();

// "%s%s/FullSimGen.txt" of the open demo; 0, or -1 when it does not fit.
int simScriptPath(char* out, int size);

// Field n of a comma-separated line (the text after the n-th comma up to the
// next comma or the line end) as a signed 64-bit number, -1 when the line has
// fewer than n commas. With text, the field's text is copied there too
// (cut to textSize - 1 bytes; "" for a missing field).
int64_t getLinePosValOrText(const char* line, int n, char* text = nullptr, int textSize = 0);

// 1 when the w x h pixels of master at (r.x, r.y) and of other at (x2, y2)
// differ by at most SIM_TOLERANCE in every channel, else -3, -4 or -5 for the
// first pixel whose red, green or blue differs more. Both pictures are crop
// sized, 3 bytes a pixel (R, G, B); the caller keeps both areas inside.
int compareToMasterAtPoint(const unsigned char* master, const PalRect* r, const unsigned char* other,
                           int x2, int y2);

// Copies the click of one Click line to every frame in its range (and
// without a timed wait) that shows the click's pattern somewhere in the
// search window; map takes frame numbers 0..89998 to frame indices (-1 none).
// Returns the number of instructions added.
int applyFullSimClicksForThisLine(const char* line, const int* map);

// The clicks of count Click lines copied as applyFullSimClicksForThisLine on
// each line in turn would copy them (the same instructions in the same
// order, the same names), but with every candidate frame rebuilt once for
// all lines rather than once a line. The lines' patterns are held at most
// patternBytes at a time (a larger set takes one pass over the frames per
// part); progress, when given, hears how many of total frame visits are done.
typedef void (*SimProgress)(int64_t done, int64_t total);
enum { SIM_PATTERN_BYTES = 32 << 20 };
int applyFullSimClicksForLines(const char* const* lines, int count, const int* map,
                               SimProgress progress = nullptr, size_t patternBytes = SIM_PATTERN_BYTES);

// Names frame (a role name, "wait" or "Click"). Inside the import every
// frame holds a name slot of its own, so the name is written in place; a
// frame without one gets a new slot. false when the store is full.
bool simSetFrameName(int frame, const char* text);

// Reads one line of f into line (size bytes) without its line end, LF or
// CR LF; a longer line is cut and the rest of it skipped. false at the end
// of the file (a last line without a line end is still read).
bool simReadLine(FILE* f, char* line, int size);
