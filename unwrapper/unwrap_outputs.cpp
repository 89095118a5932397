// The unwrapper's outputs beside the program: the presenter bundle on the
// Mac, the Windows presenter with its package behind the marker, or the
// package file alone. Each output is built under a temporary name and put in
// place only when complete, so a damaged payload, a full disk or a closed
// window never leaves a half-written presenter or package under the real
// name, nor costs the one a previous run left there.
#include <atomic>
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

void putInPlace(const char* temp, const char* final, int kind)
{
    bool placed;
    if (kind == TEMP_FOLDER) {
        // A folder is never renamed over one that holds entries.
        pal_DeleteDirectory(final, 2);
        placed = rename(temp, final) == 0;
    } else {
        placed = pkgReplaceFile(temp, final);
    }
    if (!placed) outputFail("Unwrap Error 026");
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
    putInPlace(temp, path, TEMP_FILE);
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
    // A folder that cannot be made shows up as the next piece's open failure.
    pal_FindOrCreateDirectory(temp);
    pal_FindOrCreateDirectory(contents);
    pal_FindOrCreateDirectory(macos);
    pal_FindOrCreateDirectory(resources);

    placeWrappedFile(4, file, 1);
    joinPath(file, macos, "/KRY");
    placeWrappedFile(5, file, 1);
    pal_SetFileModeAllAccess(file);
    joinPath(file, contents, "/Info.plist");
    if (writeBundleInfoPlist(file) != 0) outputFail("Unwrap Error 099p");
    joinPath(file, contents, "/package.VTP");
    placePackage(file, false);
    putInPlace(temp, gPackageFullPath, TEMP_FOLDER);
}

void writeWindowsPresenter()
{
    char path[PAL_PATH_MAX], temp[PAL_PATH_MAX];
    joinPath(path, gPackageFullPath, ".exe");
    joinPath(temp, path, ".tmp");
    holdUnfinishedOutput(temp, TEMP_FILE);
    placeWrappedFile(4, temp, 1);
    unsigned char marker[PAYLOAD_MARKER_LEN];
    pkgBuildPayloadMarker(marker);
    FILE* f = fopen(temp, "ab");
    if (f == nullptr) outputFail("Unwrap Error 099p");
    bool ok = fwrite(marker, 1, sizeof marker, f) == sizeof marker;
    if (fclose(f) != 0) ok = false;
    if (!ok) outputFail("Unwrap Error 099p");
    placePackage(temp, true);
    putInPlace(temp, path, TEMP_FILE);
}

}  // namespace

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
