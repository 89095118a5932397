// Folder and file handling shared by the library operations: demo folder
// paths, the staging folder every new demo is built in before it is moved
// into place, the checks a new demo name passes, loading a demo by name and
// reading its crop.
#pragma once

#include <atomic>

#include "engine/demo_model.h"

// "%s%s" of gDemoFilePath and name; false when it does not fit.
bool libDemoFolder(char* out, const char* name);
// "<demo folder>.part": where a new demo is written. A full stop is never in
// a demo name, so the home list never shows it and no demo can clash with it.
bool libStagingFolder(char* out, const char* name);
// "<staging folder>/<name><ext>".
bool libStagingFile(char* out, const char* name, const char* ext);

// The file a staging folder holds from the moment it is made until it is
// moved into place; no demo folder holds it.
#define LIB_STAGING_MARK ".staging"
// Held, beside the mark, by the staging folder of a new demo made from a
// capture: the capture's recording is moved into it, so an interrupted one is
// finished (or its recording put back) at start-up, never just removed.
#define LIB_CAPTURE_MARK ".capture"

// The name of a paste's temporary demo made from the time stamp: a leading
// full stop, which no demo name may have, so it can neither be listed nor
// meet a demo of the author's, whatever the author names a demo.
void libPasteTempName(char* out, int size, long stamp);
// Where a deleted demo's folder is moved in one step before its contents are
// removed: ".del_<stamp>_tmp", as unlistable and as surely the library's own
// as a paste's temporary demo.
void libDeleteTempName(char* out, int size, long stamp);

// An entry of the demo folder that only the library's own work makes and
// that is certainly not the author's: a paste's temporary demo or its
// staging folder, or a deleted demo's folder (by name), a staging folder
// holding a mark (or nothing at all), or a staging
// folder of a build that wrote no mark that holds some, not all, of that
// demo's own files and nothing else. An author's demo, whatever its name, is
// never one.
bool libIsLeftover(const char* name);
// The start-up clean-up, run while no worker can be building anything:
// every demo folder set right (libRepairDemoFolder), then every leftover
// removed: what a failed or interrupted copy, cut, combine, paste or delete
// left behind, and with a staging folder the folder of its demo's name when
// that is empty (a copy makes it first). Operations that write records are
// finished or undone first (libFinishRecords). Each step is ordered so that
// an end of the editor in the middle leaves what the next clean-up still
// recognises and finishes.
void libRemoveLeftovers();
// A demo folder of a valid name after an interrupted rename or save: when it
// lacks some of its own demo files and holds those of exactly one other demo
// name (the folder moved, its files not yet renamed), they take the folder's
// name; a data file's temporary "<name>.DMD.tmp" is removed, and so are the
// staging marks a placed demo still holds. Nothing else is touched.
void libRepairDemoFolder(const char* name);
// Removes a leftover staging folder at path: the empty folder of its name
// first, then every entry but the marks, then the marks, the folder last.
// 1 when it is gone.
int libRemoveStagingFolder(const char* path);

// Something (a folder, a file, a link) exists at path.
bool libPathExists(const char* path);

// Removes the entry at path without following a link in its place: a link is
// unlinked itself, a folder deleted with its contents. 1 gone (or never
// there), negative when something stays.
int libRemoveEntry(const char* path);

// Blocking alert, then the program ends with status 0.
[[noreturn]] void libFatal(const char* header, const char* text);

// An empty staging folder for name holding only the mark, written before
// anything else. It is made only where nothing stands (one holding only the
// mark, as libMakeNewDemoFolder makes it, is kept); anything else at its
// path may be the author's and is never removed: "Exiting..." with
// fatalText, as for every other failure.
void libOpenStaging(const char* name, const char* fatalText);
// Makes the staging folder of name with its mark where nothing stands; 1
// when made, 0 when something stands there or a call failed (what it made is
// taken away again).
int libMakeStaging(const char* name);
// The staging folder of name holds the mark and nothing else.
bool libStagingJustMade(const char* name);
// Moves the finished staging folder, its mark taken out, to the demo folder
// of name, which must be missing or empty; failing that, "Exiting..." with
// fatalText.
void libPlaceStaging(const char* name, const char* fatalText);
// Copies a file whole (pal_CopyOrAppendFile, appending when append is 1) and
// checks that the target's size grew by the source's; anything else ends the
// program with "Exiting..." and fatalText.
void libCopyChecked(const char* from, const char* to, int append, std::atomic<int>* percent,
                    const char* fatalText);
// Saves the tables as name's data file inside its staging folder.
void libSaveStagedData(const char* name);

// gCurrDemoName = name and the demo loaded; any result but 1 is fatal with
// the header "Fatal" and fatalText.
void libLoadDemo(const char* name, const char* fatalText);

// The crop text of header word 0 as {left, top, width, height}: left 0 for
// an empty text, -1 for every missing field.
void libReadCrop(int crop[4]);

// The checks of a name typed for a new demo: the name rules (their alert),
// "Demo Exists" for a folder of the name, or anything at its staging path
// that is not a staging folder just made. 1 when the name is free, 0 after
// an alert.
int libCheckNewDemoName(const char* name);
// Those checks, then the name's staging folder opened and, after it, its
// empty folder made ("Unknown Error" when either cannot be). 1 when both are
// ready, 0 after an alert.
int libMakeNewDemoFolder(const char* name);

// Field text as a decimal integer: optional blanks and sign, then digits up
// to the first other character; 0 when there are none.
int libFieldNumber(const char* fieldName);
