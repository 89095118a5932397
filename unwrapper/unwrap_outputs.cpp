// The unwrapper's outputs beside the program: the presenter bundle on the
// Mac, the Windows presenter with its package behind the marker, or the
// package file alone. Each output is built under a working name that its
// record lists, synced, and put in place by moves that never replace: an
// earlier output is set aside under a listed name and dropped only once the
// new one stands. So a damaged payload, a full disk, a closed window or a
// power cut never leaves a half-written output under the real name, nor
// costs the one a previous run left there; and what the recipient keeps
// beside the program is never touched, whatever its name.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/own_record.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "unwrapper/unwrapper.h"

namespace {

// The record of the output being made, finished or undone if the program
// ends before it is (every failure alert ends the program, and so does
// closing the window).
OwnRecord gHeld;
std::atomic<int> gHolding{0};
bool gCleanupSet = false;

void undoUnfinishedOutput()
{
    if (gHolding.exchange(0) == 1) unwrapRecover(&gHeld);
}

[[noreturn]] void outputFail(const char* body)
{
    pkgFatal("Unwrap Fail", body);
}

// "%s%s%s" into a path buffer (never one of the parts); a path that does not
// fit is refused, never cut.
void joinPath(char* out, const char* a, const char* b, const char* c = "")
{
    int n = snprintf(out, PAL_PATH_MAX, "%s%s%s", a, b, c);
    if (n < 0 || n >= PAL_PATH_MAX) outputFail("Unwrap Error 028");
}

struct Output {
    const UnwrapOutputKind* kind;
    char path[PAL_PATH_MAX], temp[PAL_PATH_MAX], aside[PAL_PATH_MAX];
};

// Writes the output's record, then makes its working name where nothing
// stands.
void beginOutput(OwnOp op, const char* folder, Output* out)
{
    const char* keys[1] = {gPackageName};
    if (ownRecordBegin(&gHeld, folder, op, keys) != 1) outputFail("Unwrap Error 014");
    if (!gCleanupSet) {
        atexit(undoUnfinishedOutput);
        gCleanupSet = true;
    }
    gHolding = 1;
    out->kind = unwrapOutputKind(op);
    if (!ownRecordPath(&gHeld, out->kind->output, 0, out->path, sizeof out->path) ||
        !ownRecordPath(&gHeld, out->kind->temp, 0, out->temp, sizeof out->temp) ||
        !ownRecordPath(&gHeld, out->kind->aside, 0, out->aside, sizeof out->aside))
        outputFail("Unwrap Error 028");
    // A folder left behind must go again, and removing it takes only so long a path.
    const size_t longest = strlen(out->temp) > strlen(out->aside) ? strlen(out->temp) : strlen(out->aside);
    if (out->kind->folder && longest >= PAL_DELETE_PATH_MAX) outputFail("Unwrap Error 028");
    const bool made = out->kind->folder ? pal_FindOrCreateDirectory(out->temp) == 1
                                        : pal_CreateFileWhole(out->temp, "", 0) == 1;
    if (!made) outputFail("Unwrap Error 014");
}

// A written file or a folder's entries on the disk before the move that
// names them.
void syncWritten(const char* path)
{
    if (pal_SyncPath(path) != 1) outputFail("Unwrap Error 024");
}

// The earlier output set aside, the new one moved to its name, the folder
// synced; only then is the earlier one dropped and the record ended. What
// cannot be dropped stays listed for the next run.
void putInPlace(Output* out)
{
    syncWritten(out->temp);
    if (ownEntryExists(out->path) && pal_RenameNoReplace(out->path, out->aside) != 1)
        outputFail("Unwrap Error 026");
    if (pal_RenameNoReplace(out->temp, out->path) != 1) outputFail("Unwrap Error 026");
    if (pal_SyncParentFolder(out->path) != 1) outputFail("Unwrap Error 026");
    gHolding = 0;
    if (unwrapRemoveEntry(out->aside, out->kind->folder)) ownRecordEnd(&gHeld);
}

// The package layout: header, pointer table, expanded stack, flow data. The
// first piece creates the file anew unless it follows a presenter.
void placePackage(const char* path, bool afterPresenter)
{
    placeWrappedFile(0, path, afterPresenter ? 2 : 1);
    placeWrappedFile(1, path, 2);
    placeWrappedFile(2, path, 4);
    placeWrappedFile(3, path, 2);
}

void writePackageAlone(const char* folder)
{
    Output out;
    beginOutput(OWN_OP_UNWRAP_VTP, folder, &out);
    placePackage(out.temp, false);
    putInPlace(&out);
}

void writeMacBundle(const char* folder)
{
    Output out;
    beginOutput(OWN_OP_UNWRAP, folder, &out);
    char contents[PAL_PATH_MAX], macos[PAL_PATH_MAX], resources[PAL_PATH_MAX];
    char icon[PAL_PATH_MAX], presenter[PAL_PATH_MAX], plist[PAL_PATH_MAX], package[PAL_PATH_MAX];
    // The deepest path decides whether the bundle fits at all.
    joinPath(icon, out.temp, "/Contents/Resources/Vantorile_icon.icns");
    joinPath(contents, out.temp, "/Contents");
    joinPath(macos, contents, "/MacOS");
    joinPath(resources, contents, "/Resources");
    joinPath(presenter, macos, "/KRY");
    joinPath(plist, contents, "/Info.plist");
    joinPath(package, contents, "/package.VTP");
    // Inside a folder just made: every entry is new. A folder that cannot
    // be made shows up as the next piece's open failure.
    pal_FindOrCreateDirectory(contents);
    pal_FindOrCreateDirectory(macos);
    pal_FindOrCreateDirectory(resources);

    placeWrappedFile(4, icon, 1);
    placeWrappedFile(5, presenter, 1);
    // A presenter the system will not start is no presenter.
    if (pal_SetFileModeAllAccess(presenter) != 1) outputFail("Unwrap Error 036");
    if (writeBundleInfoPlist(plist) != 0) outputFail("Unwrap Error 099p");
    placePackage(package, false);
    for (const char* written : {icon, presenter, plist, package, macos, resources, contents})
        syncWritten(written);
    putInPlace(&out);
}

void writeWindowsPresenter(const char* folder)
{
    Output out;
    beginOutput(OWN_OP_UNWRAP_EXE, folder, &out);
    placeWrappedFile(4, out.temp, 1);
    if (appendPayloadMarker(out.temp) != 0) outputFail("Unwrap Error 099p");
    placePackage(out.temp, true);
    putInPlace(&out);
}

}  // namespace

int appendPayloadMarker(const char* path)
{
    unsigned char marker[PAYLOAD_MARKER_LEN];
    pkgBuildPayloadMarker(marker);
    FILE* f = fopen(path, "ab");
    if (f == nullptr) return -1;
    bool ok = fwrite(marker, 1, sizeof marker, f) == sizeof marker;
    if (fclose(f) != 0) ok = false;
    return ok ? 0 : -1;
}

void makeSingleFilePackage()
{
    const int windows = gpal_PlatformFlag == 10;
    char folder[PAL_PATH_MAX];
    if (unwrapOutputFolder(gpal_ExePath, windows, folder, sizeof folder) != 0) outputFail("Unwrap Error 028");
    char full[PAL_PATH_MAX], app[PAL_PATH_MAX];
    if (!ownNameText(OWN_NAME_APP, gPackageName, nullptr, app, sizeof app)) outputFail("Unwrap Error 028");
    joinPath(full, folder, windows ? gPackageName : app);
    memcpy(gPackageFullPath, full, sizeof full);

    // A run for this name that ended part way is finished first; what it
    // cannot finish would stay beside the new output.
    if (unwrapRecoverAll(folder, gPackageName) != 1) outputFail("Unwrap Error 014");
    if (gVTPonlyFlag)
        writePackageAlone(folder);
    else if (windows)
        writeWindowsPresenter(folder);
    else
        writeMacBundle(folder);
}
