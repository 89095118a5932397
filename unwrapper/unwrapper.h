// The unwrapper's shared state and entry points: the window's handler and
// its two pictures, the worker, and the outputs it writes beside the program.
#pragma once

#include <atomic>

#include "engine/own_names.h"
#include "platform/pal.h"

struct OwnRecord;

// 1 when the program was started with any argument: the package file alone.
extern int gVTPonlyFlag;
// Where the outputs went, for the final screen: "%s%s.app" on the Mac (also
// in package-only mode), "%s%s" on Windows (folder, package name).
extern char gPackageFullPath[PAL_PATH_MAX];
// Set by the worker once gPackageName holds the name read from the payload.
extern std::atomic<int> gUnwrapNameKnown;
// Set by the worker as its very last step: every output is written. The
// progress value cannot tell this, since each copied piece reaches 100.
extern std::atomic<int> gUnwrapFinished;

int unwrapHandler(PalEvent* event, char* name);
void drawUnwrapScreen();
void drawUnwrapFinalScreen();

void doUnwrap();
void makeSingleFilePackage();

// The folder the outputs go to: the program's path cut at its last
// separator, with a trailing separator; 0, or -1 when it does not fit.
int unwrapOutputFolder(const char* exePath, int windows, char* out, int size);
// The two innermost folder names of the output folder, as the final screen
// shows them ("x/Downloads" for "/Users/x/Downloads/Name.app").
void unwrapShownFolder(const char* fullPath, char* out, int size);
// The bundle's property list; 0, or -1 when it cannot be written.
int writeBundleInfoPlist(const char* path);
// The marker the Windows presenter finds its package behind, appended to the
// file at path; 0, or -1 when it cannot be written.
int appendPayloadMarker(const char* path);

// How each output is made: its own record, the output's name, the name it
// is built under and the name an earlier one is set aside under.
struct UnwrapOutputKind {
    OwnOp op;
    OwnName output, temp, aside;
    bool folder;
};
// The kind a record's operation makes, null for another program's record.
const UnwrapOutputKind* unwrapOutputKind(OwnOp op);
// Removes a file, or a folder with all it holds; true once nothing is left.
bool unwrapRemoveEntry(const char* path, bool folder);
// Finishes or undoes the run a whole record names, by the names it lists
// alone, and removes the record: 1 done, -1 failed (the record stays).
int unwrapRecover(OwnRecord* record);
// Every whole record of the unwrapper for the output name in folder, oldest
// first: 1 all done, -1 one failed or the folder cannot be read.
int unwrapRecoverAll(const char* folder, const char* name);
