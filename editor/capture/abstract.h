// Abstraction: turning a capture (the TempCapture frame recording and
// window-rectangle file) into the frames and instructions of a new demo.
//
// Screen 30 guesses the crop and loads one frame and one first instruction
// per record on a worker; once the author accepts the crop, the background
// abstraction thins the runs of timed frames between clicks, refits click
// boxes, finds mouseovers and names the frames. Workers publish their
// progress in gProgressDecaPercent (1000 = done); the screen that started a
// worker touches the tables only after that.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/pal.h"

// ---------------------------------------------------------------- screen and start-up

int abstractScreenHandler1(PalEvent* event, char* name);   // screen 30
// The screens the abstraction screen hands over to.
int abstractScreenHandler2(PalEvent* event, char* name);   // naming the new demo
int abstractChangeCropHandler0(PalEvent* event, char* name);   // changing the crop
// Why the crop matters: screen 30's help, which the crop drag screen repeats.
const char* abstractCropHelpText();

// Copies the pending re-abstraction pair (vtra.DMR, vtra.DMW) over the
// TempCapture pair: 1 when done, -1 otherwise.
int checkPendingAbstraction();

// "%sTempCapture%s" with gPathToFiles and ext; 0, or -1 when it does not fit.
int abstractTempCapturePath(char* out, int size, const char* ext);

// ---------------------------------------------------------------- crop guess and loading

// The crop guess over an open window-rectangle file for a W x H screen:
// fills crop {x, y, w, h}; returns 1 when a window was taken, 0 when the
// crop stays the whole screen.
int abstractGuessCropFromWinFile(FILE* winFile, int W, int H, int crop[4]);

// The box of a click at the pointer (px, py) inside crop {cx, cy, cw, ch}:
// out = {left, top, right, bottom}.
void abstractClickBox(int64_t px, int64_t py, const int crop[4], int32_t out[4]);

// Worker body of screen 30: crop guess (when gFrameSize[0] is -1), new demo
// tables, one frame and first instruction per record.
void getCropBestGuessAndLoadFramesToMem();

// How the last loading ended, read by screen 30 once the progress is 1000:
// ABSTRACT_LOAD_OK, a negative REC_ERR code of engine/recording.h for a
// damaged recording (the frames before the damage are loaded), or one of
// the codes below.
enum {
    ABSTRACT_LOAD_OK = 0,
    ABSTRACT_LOAD_TOO_LONG = -20,   // more records than the frame table holds
    ABSTRACT_LOAD_CROP = -21,       // the crop does not lie inside the recorded screen
    ABSTRACT_LOAD_EMPTY = -22,      // the recording holds no record
};
extern std::atomic<int> gAbstractLoadResult;

// ---------------------------------------------------------------- run analysis

// What the comparison of one frame with the frame before it found; boxes
// and the caret are in crop pixels, -1 when none.
struct AdjacentFrameInfo {
    int32_t frame;      // frame index described
    int32_t mark;       // 0 none, 1 to be re-read, 5 to be deleted
    int32_t level;      // changed pixels per 10000 of the crop; 0 when at most 5 changed
    int32_t caret;      // 1 when a new text caret was drawn
    int32_t caretX, caretY;
    int32_t boxLeft, boxTop, boxRight, boxBottom;
    // Inclusive rectangle of every changed pixel against the frame before,
    // -1 when the level is 0: tells a caret that blinks alone from text
    // whose strokes land in the same cell while the rest of the screen moves.
    int32_t changeLeft, changeTop, changeRight, changeBottom;
};

enum {
    ABSTRACT_MARK_REREAD = 1,
    ABSTRACT_MARK_DELETE = 5,
    ABSTRACT_RUN_MAX = 9999,        // frames one run analysis takes
    ABSTRACT_SCRATCH = 10000,       // items of the clean-up's scratch
};

// Compares frames first + k with first + k - 1 for k = 0 .. count - 1 into
// items[index + k]. first must be at least 1. Returns 0, or a negative code
// when a frame could not be rebuilt; items not measured then read as wholly
// changed, so that no frame is dropped for a picture nobody saw.
int abstractGetAdjacentData(int first, int index, int count, AdjacentFrameInfo* items);

// Thins the run of frames first .. last (a click or the last frame ends it).
void abstractProcessInterval(int first, int last, AdjacentFrameInfo* items);

// Fits the box of click (or mouseover) instruction a to what it changed, or
// to the control under the pointer.
void abstractTryToImproveRect(int a);

// ---------------------------------------------------------------- clean-up

void completeAbstractionBackground();   // worker body of the naming screen
void abstractDemoteDblClicksAndTrim();
void abstractFinalizeDataStructure();
