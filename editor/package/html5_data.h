// The HTML5 page's data: the row-run table (division iLookup) that tells the
// page which LineStack rows make each frame, the LineStack as Base64 PNG
// strips (division pngDat), each frame's retargeted instruction list with
// its hotspots, and the two-letter base-52 code they are all written in.
#pragma once

#include <cstdio>

#include "engine/demo_model.h"

enum {
    HTML5_STRIP_ROWS = 2700,          // LineStack rows per PNG strip
    HTML5_BASE52_LIMIT = 2704,        // 52 x 52: values 0..2703
    HTML5_MAX_CROP_ROWS = 9999,       // the run table's scratch rows
    // Room of a frame's retargeted list and hotspot list: every instruction
    // the shown-frame list can hold, plus the end record (or -1).
    HTML5_LIST_ROOM = DEMO_INSTR_LIST,
};

// Writes the run table division from tmpLinesDat.tmp in the demo's folder:
// per frame its runs of consecutive stack rows, cut at strip boundaries, as
// groups of three base-52 pairs (strip, row in strip, length), then '0'.
void outputImageLinesData(FILE* page, int stripRows);

// Writes the strip division from tmpStackDat.tmp: every stripRows rows one
// <IMG> with id "p" + the strip's base-52 pair and the strip's PNG as a
// Base64 data URI. Publishes gProgressDecaPercent from 200 towards 990.
void outputImagePngData(FILE* page, int stripRows);

// Rebuilds gCurrInstrList for the frame and copies its instructions into
// list (room HTML5_LIST_ROOM), a target of -1 becoming frame + 1 and, on the
// last frame, such an instruction becoming type 'x'; the list ends with a
// record whose frame is -1. hotspots (room HTML5_LIST_ROOM) receives the
// indices of the records of type E, L, M, R or U whose rectangle differs
// from every earlier hotspot's, ended by -1. Returns the hotspot count.
int frameInstruToRetargetedTempList(int frame, InstrRecord* list, int* hotspots);

// The two letters of value (0..2703): 'A'..'Z' for digits 0..25, 'a'..'z'
// for 26..51, value / 52 first. Any other value ends the program after the
// alert "PNGstack Fail" / "wb52c Error 004".
void writeBase52chars(int value, FILE* file);

// Splits text at LF: bounds receives {start, end} per line (end = offset of
// the LF, or the length for the last line) and a closing {-1, -1}; room
// counts pairs, closing pair included. Returns the number of lines recorded
// (an empty text has none). Prints ":%d " for each LF on standard output.
int findTextLineBounds(const char* text, int (*bounds)[2], int room);
