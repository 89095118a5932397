// The demo library: the demo actions screen (rename, copy, delete, paste),
// the copy and paste workers, and the combine and cut operations the paste
// is built from.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/pal.h"

// Word 0: the paste worker's phase (0 not started, 1 started, 2 to 5 the
// cuts and combines, 99 done) or a negative error code; word 1: percent
// within the phase, written by the cuts and combines. The worker writes,
// the paste screen's timer reads.
extern std::atomic<int> gPcropCombineProgress[2];

// The paste worker's refusals besides those of the range and name checks
// (-1 to -12): a section end that is a hidden or missing frame of the source.
enum { PASTE_ERR_HIDDEN_FRAME = -14 };

// ---------------------------------------------------------------- screens

// The demo actions screen for gCurrDemoName, in the home window.
int listRightArrowHandler(PalEvent* event, char* name);
// Choosing another demo and a section of it to paste into gCurrDemoName.
int pasteDemoSectionHandler(PalEvent* event, char* name);

// ---------------------------------------------------------------- workers

// Copies gCurrDemoName's three files to the demo named in the field
// "DemoCopyEditBox", whose (empty) folder must already exist. Publishes the
// frame recording's percent in gEditorClickPt word 0; 100 only once the
// copy is complete and in place.
void doCopyDemo();

// Builds the demo named in "NewDemoNameEditBox" from gCurrDemoName with a
// section of the demo in "PasteFromDemoStoreBox" inserted; progress and
// result in gPcropCombineProgress.
void doPasteDemoSection();

// ---------------------------------------------------------------- combine

struct DmrSummary {
    int64_t records;   // records in the frame recording
    int64_t bytes;     // its size
};

// Puts demo B after demo A as the new demo nameOut. Returns only on success
// (every failure ends the program after its alert); the tables then hold
// the combined demo and gCurrDemoName is nameOut.
void combineDemos(const char* nameA, const char* nameB, const char* nameOut, int reportProgress);
void getDMRinfo(const char* name, DmrSummary* summary);
// Stages the loaded tables (B's) in B's folder, shifted past A.
void correctAndStoreToCSVs(const char* nameB, const DmrSummary* summary, int frameOffset);
// Appends the staged frames and instructions to the loaded tables (A's).
void appendFromCSVs(const char* nameB);
void writeCombinedDemo(const char* nameA, const char* nameB, const char* nameOut,
                       const int cropSize[2], int reportProgress);

// ---------------------------------------------------------------- cut

// Makes newName from the frames fromNumber..toNumber of sourceName cropped
// to rect (captured-screen pixels). Returns only on success; the tables
// then hold the new demo and gCurrDemoName is newName.
void doPCrop(const char* sourceName, const char* newName, const PalRect* rect, int fromNumber,
             int toNumber, int reportProgress);
// Trims the loaded tables to the range and moves the instructions into the
// rectangle's pixels.
void scrubPCropRange(int fromNumber, int toNumber, const PalRect* rect);
// Writes newName's re-encoded frame recording (into its folder being built)
// and gives the kept frames their new numbers and offsets.
void pCropGenDMR_keepHidden(const char* sourceName, const char* newName, const PalRect* rect,
                            int fromNumber, int toNumber, int reportProgress);
