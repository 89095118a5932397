// Folder and file handling shared by the library operations: demo folder
// paths, the staging folder every new demo is built in before it is moved
// into place, the checks a new demo name passes, loading a demo by name and
// reading its crop.
#pragma once

#include <atomic>

#include "editor/library/lib_paths.h"
#include "engine/demo_model.h"
#include "engine/own_names.h"

// "%s%s" of gDemoFilePath and name; false when it does not fit.
bool libDemoFolder(char* out, const char* name);
// "<demo folder>.part": where a new demo is written. A full stop is never in
// a demo name, so the home list never shows it and no demo can clash with it.
bool libStagingFolder(char* out, const char* name);
// "<staging folder>/<name><ext>".
bool libStagingFile(char* out, const char* name, const char* ext);

// The start-up's repair of the demos folder, run while no worker can be
// building anything: every record an operation left finished or undone
// (libFinishRecords). Nothing a record does not name is touched for being
// the library's by its name or its contents.
void libRemoveLeftovers();

// Removes the entry at path without following a link in its place: a link is
// unlinked itself, a folder deleted with its contents. 1 gone (or never
// there), negative when something stays.
int libRemoveEntry(const char* path);

// The operation under way taken back (lib_op.h), then a blocking alert
// (saying so when it could not all be taken back), then the program ends
// with status 0.
[[noreturn]] void libFatal(const char* header, const char* text);

// Makes the staging folder of name where nothing stands; 1 when made, 0
// when something stands there or the call failed.
int libMakeStaging(const char* name);

// A new demo built by the library operation under way (lib_op.h): its own
// new demo in its staging folder, a paste's temporary demo in its own
// folder. No name the operation's record lacks is ever built.
//
// Begins op's record with keys unless an operation is under way (a paste's
// cuts and combines run under the paste's): true when begun here. A name it
// makes that is taken ends the program with "Exiting..." and fatalText.
bool libBuildBegin(OwnOp op, const char* const* keys, const char* fatalText);
// Ends the record when libBuildBegin began it.
void libBuildEnd(bool begunHere);
// "<build folder>/<name><ext>".
bool libBuildFile(char* out, const char* name, const char* ext);
// Makes the build folder of name where nothing stands (a copy's staging
// folder, made with its empty folder on the screen, is kept); failing that,
// "Exiting..." with fatalText.
void libOpenBuild(const char* name, const char* fatalText);
// A new demo's three files and the staging folder's own entries synced, the
// folder moved into place (over the empty folder a copy made, never over one
// holding anything), the demos folder synced; failing that, "Exiting..."
// with fatalText. A temporary demo stays where it was built.
void libPlaceBuild(const char* name, const char* fatalText);
// Saves the tables as name's data file in its build folder.
void libSaveBuiltData(const char* name);
// Copies a file whole (appending when append is 1) and checks that the
// target's size grew by the source's; a failed call ends the program as
// pal_CopyOrAppendFile does, with its codes, a wrong size with "Exiting..."
// and fatalText (libFatal both, the operation under way taken back).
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
// "Demo Exists" for a folder of the name or anything at its staging path.
// 1 when the name is free, 0 after an alert.
int libCheckNewDemoName(const char* name);
// Those checks, then a copy's record (of name from gCurrDemoName) begun, the
// name's staging folder made and, after it, its empty folder ("Unknown
// Error" when either cannot be, what was made taken back). 1 when both are
// ready, under the copy's record, 0 after an alert.
int libMakeNewDemoFolder(const char* name);

// Field text as a decimal integer: optional blanks and sign, then digits up
// to the first other character; 0 when there are none.
int libFieldNumber(const char* fieldName);
