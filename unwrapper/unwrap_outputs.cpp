// The unwrapper's outputs beside the program: the presenter bundle on the
// Mac, the Windows presenter with its package behind the marker, or the
// package file alone. Each output is built under a temporary name and put in
// place only when complete, so a damaged payload, a full disk or a closed
// window never leaves a half-written presenter or package under the real
// name, nor costs the one a previous run left there.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/pkg/payload_marker.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "unwrapper/unwrapper.h"

namespace {

enum { TEMP_NONE = 0, TEMP_FILE = 1, TEMP_FOLDER = 2 };

// The output being built, removed if the program ends before it is in place
// (every failure alert ends the program, and so does closing the window).
char gUnwrapTempPath[PAL_PATH_MAX];
std::atomic<int> gUnwrapTempKind{TEMP_NONE};
bool gUnwrapCleanupSet = false;

void removeUnfinishedOutput()
{
    int kind = gUnwrapTempKind.exchange(TEMP_NONE);
    if (kind == TEMP_FILE) remove(gUnwrapTempPath);
    if (kind == TEMP_FOLDER) pal_DeleteDirectory(gUnwrapTempPath, 2);
}

void holdUnfinishedOutput(const char* path, int kind)
{
    if (!gUnwrapCleanupSet) {
        atexit(removeUnfinishedOutput);
        gUnwrapCleanupSet = true;
    }
    snprintf(gUnwrapTempPath, sizeof gUnwrapTempPath, "%s", path);
    gUnwrapTempKind = kind;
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

// A folder is never renamed over one that holds entries, so an earlier
// bundle is first set aside under a working name and dropped only once the
// new one is in place: a failure on the way leaves the earlier one whole.
void putFolderInPlace(const char* temp, const char* final)
{
    char aside[PAL_PATH_MAX];
    joinPath(aside, final, ".old");
    pal_DeleteDirectory(aside, 2);    // left by a run that was stopped
    errno = 0;
    const bool setAside = rename(final, aside) == 0;
    if (!setAside && errno != ENOENT) outputFail("Unwrap Error 026");
    if (rename(temp, final) != 0) {
        if (setAside) rename(aside, final);
        outputFail("Unwrap Error 026");
    }
    gUnwrapTempKind = TEMP_NONE;
    // The new bundle is whole and in place; what of the old one cannot be
    // removed stays under the working name, to go at the next run.
    if (setAside) pal_DeleteDirectory(aside, 2);
}

void putInPlace(const char* temp, const char* final)
{
    if (!pkgReplaceFile(temp, final)) outputFail("Unwrap Error 026");
    gUnwrapTempKind = TEMP_NONE;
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
    char path[PAL_PATH_MAX], temp[PAL_PATH_MAX];
    joinPath(path, folder, gPackageName, ".VTP");
    joinPath(temp, path, ".tmp");
    holdUnfinishedOutput(temp, TEMP_FILE);
    placePackage(temp, false);
    putInPlace(temp, path);
}

void writeMacBundle()
{
    char temp[PAL_PATH_MAX], contents[PAL_PATH_MAX], macos[PAL_PATH_MAX], resources[PAL_PATH_MAX];
    char file[PAL_PATH_MAX];
    joinPath(temp, gPackageFullPath, ".tmp");
    // The deepest path decides whether the bundle fits at all.
    joinPath(file, temp, "/Contents/Resources/Vantorile_icon.icns");
    pal_DeleteDirectory(temp, 2);    // left by a run that was stopped
    holdUnfinishedOutput(temp, TEMP_FOLDER);
    joinPath(contents, temp, "/Contents");
    joinPath(macos, contents, "/MacOS");
    joinPath(resources, contents, "/Resources");
    // What a stopped run left and cannot be removed would end up in the new
    // bundle. A folder that cannot be made shows up as the next piece's
    // open failure.
    if (pal_FindOrCreateDirectory(temp) == 0) outputFail("Unwrap Error 014");
    pal_FindOrCreateDirectory(contents);
    pal_FindOrCreateDirectory(macos);
    pal_FindOrCreateDirectory(resources);

    placeWrappedFile(4, file, 1);
    joinPath(file, macos, "/KRY");
    placeWrappedFile(5, file, 1);
    // A presenter the system will not start is no presenter.
    if (pal_SetFileModeAllAccess(file) != 1) outputFail("Unwrap Error 036");
    joinPath(file, contents, "/Info.plist");
    if (writeBundleInfoPlist(file) != 0) outputFail("Unwrap Error 099p");
    joinPath(file, contents, "/package.VTP");
    placePackage(file, false);
    putFolderInPlace(temp, gPackageFullPath);
}

void writeWindowsPresenter()
{
    char path[PAL_PATH_MAX], temp[PAL_PATH_MAX];
    joinPath(path, gPackageFullPath, ".exe");
    joinPath(temp, path, ".tmp");
    holdUnfinishedOutput(temp, TEMP_FILE);
    placeWrappedFile(4, temp, 1);
    if (appendPayloadMarker(temp) != 0) outputFail("Unwrap Error 099p");
    placePackage(temp, true);
    putInPlace(temp, path);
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
    char full[PAL_PATH_MAX];
    joinPath(full, folder, gPackageName, windows ? "" : ".app");
    memcpy(gPackageFullPath, full, sizeof full);

    if (gVTPonlyFlag)
        writePackageAlone(folder);
    else if (windows)
        writeWindowsPresenter();
    else
        writeMacBundle();
}
