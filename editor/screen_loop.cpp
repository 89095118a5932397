// The editor's start-up and its loop over windows: each screen code opens
// one window whose handler leaves the code of the next screen.
#include "editor/screen_loop.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/editor_globals.h"
#include "editor/library/library_files.h"
#include "editor/package/tolvex.h"
#include "editor/screens.h"
#include "editor/working_folder_lock.h"
#include "engine/demo_model.h"

// Sets up the working folder and then turns screen codes into windows until a code ends the loop.
// editorStartUp runs first: it builds the paths, takes the folder lock and fills gProdName, which
// the home window uses as its title, and it answers the first code. editorScreenLoop repeats
// editorScreenPass, which has editorPrepareScreen fill a spec and hands that to the runner. What
// the runner returns is the next screen's code, so screens pass control on only through that
// number and the shared globals.
static const int kScreenOrder[] = {10, 20, 30, 35, 40, 50};
static const int kVersion = 162;

// A cut working-folder path would name some other folder for every file.
static void failPathTooLong() {
    pal_Alert(1, "Path Too Long",
              "The folder holding Vantorile has a path too long to be used. Please move it to a "
              "folder with a shorter path.");
    exit(0);
}

// A second editor on one folder would clean up what the first is writing.
static void failFolderInUse() {
    char text[PAL_PATH_MAX + 64];
    snprintf(text, sizeof text, "Another Vantorile is using this folder: %s", gpal_ProgPath);
    pal_Alert(1, "Vantorile Is Running", text);
    exit(0);
}

// Unlike the two failures above, this one returns, and start-up goes on without the clean-up.
static void warnFolderNotLocked() {
    pal_Alert(0, "Folder Not Locked",
              "Vantorile cannot lock this folder, so a second Vantorile started on it is not kept "
              "out, and the leftovers of earlier sessions are left in place.");
}

int pathLooksZipped(const char* path) {
    size_t n = strlen(path);
    if (n <= 4) return 0;
    // Stopping at i + 3 < n keeps the furthest read, path[i + 3], inside the string. The match may
    // fall anywhere, so "C:/Demo.ZIP/run" gives 1.
    for (size_t i = 0; i + 3 < n; i++)
        if (path[i] == '.' && tolower((unsigned char)path[i + 1]) == 'z' &&
            tolower((unsigned char)path[i + 2]) == 'i' && tolower((unsigned char)path[i + 3]) == 'p')
            return 1;
    return 0;
}

void checkForUnzipBeforeRun() {
    if (!pathLooksZipped(gpal_ProgPath)) return;
    pal_Alert(1, "Folder is Zipped", "Please Unzip the folder before running Vantorile.");
    exit(0);
}

int editorStartUp() {
    pal_InitPAL();
    int n = snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", gpal_ProgPath);
    // snprintf returns the length it wanted to write, so a result equal to the buffer size already
    // means that the path was cut.
    if (n < 0 || n >= (int)sizeof gPathToFiles) failPathTooLong();
    n = snprintf(gDemoFilePath, sizeof gDemoFilePath, "%sDemos/", gPathToFiles);
    if (n < 0 || n >= (int)sizeof gDemoFilePath) failPathTooLong();
    if (gpal_PlatformFlag == 10) checkForUnzipBeforeRun();
    // Before anything in the folder is touched. A folder that cannot be
    // locked at all is still used, but without its clean-up: what looks
    // left over may be the work of another editor running on it.
    const int lock = editorLockWorkingFolder(gPathToFiles);
    if (lock == 0) failFolderInUse();
    if (lock < 0) {
        warnFolderNotLocked();
    } else {
        libRemoveLeftovers();
        tolvexFinishPairs();
    }
    gEditorClickPt[8] = 0;
    snprintf(gProdName, sizeof gProdName, "Vantorile (v%d)", kVersion);
    // A capture pair put in place goes straight to the abstraction screen; otherwise the home
    // screen opens.
    int first = checkPendingAbstraction() == 1 ? 30 : 10;
    printf(" before statFlag==%d ", first);
    // The trace has no newline, so without the flush it could stay in the output buffer while the
    // windows run.
    fflush(stdout);
    return first;
}

static void setSpec(EditorWindowSpec* spec, int mode, int x, int y, int w, int h,
                    const char* title, ScreenHandler handler) {
    spec->mode = mode;
    spec->x = x;
    spec->y = y;
    spec->width = w;
    spec->height = h;
    // The title is copied because editorPrepareScreen builds some titles in a local buffer that is
    // gone when the runner reads the spec.
    snprintf(spec->title, sizeof spec->title, "%s", title);
    spec->handler = handler;
}

// Codes 40 and 50 read gCropSize and gCurrDemoName, which the demo start screen (35) has set up
// before it leads on to either of them.
int editorPrepareScreen(int code, EditorWindowSpec* spec) {
    char title[EDITOR_TITLE_BYTES];
    switch (code) {
    case 10:
        setSpec(spec, 1, -1, -1, 900, 600, gProdName, homeScreenHandler);
        return 1;
    case 20:
        setSpec(spec, 1, -1, -1, 400, 120, "Ready to Capture - Vantorile", captureScreenHandler);
        return 1;
    case 30:
        gFrameSize[0] = -1;   // the abstraction reads the size from the recording
        setSpec(spec, 1, -1, -1, 900, 600, "Ready to Abstract - Vantorile",
                abstractScreenHandler1);
        return 1;
    case 35:
        setSpec(spec, 1, -1, -1, 900, 600, "Ready to Abstract - Vantorile",
                demoSplashScreenHandler);
        return 1;
    case 40: {
        // gDemoScale is in thousandths: a crop 1200 wide at scale 750 gives a window 900 wide. The
        // product is taken in 64 bits so that a large crop cannot overflow it.
        int w = (int)((int64_t)gCropSize[2] * gDemoScale / 1000);
        int h = (int)((int64_t)gCropSize[3] * gDemoScale / 1000);
        printf(" %d,%d,%d ", gDemoScale, w, h);
        fflush(stdout);
        snprintf(title, sizeof title, "%s - Vantorile", gCurrDemoName);
        setSpec(spec, gHeaderData[3] != 0 ? 16 : 15, -1, -1, w, h, title, runDemoHandler);
        return 1;
    }
    case 50: {
        // Has to come before setSpec below, which takes the window's size from gEdSizes[6] and
        // gEdSizes[7].
        setEditorSizes();
        PalBounds area;
        pal_GetAvailableScreenPixels(1, &area);
        gCurrEditStep = 1;
        gPendingSave = 0;
        gEditorTabToShow = 1;
        gPlayerFlags[4] = gPlayerFlags[2] = gPlayerFlags[0] = 1;
        pal_InitWinBuf(1, gCropSize[2], gCropSize[3]);
        gPendingSave = 0;
        // Asks the list for the last frame of the step that holds frame 0, so editing opens there
        // and not always on frame 0.
        const int lastOfStep[2] = {-2, 0};
        gCurrEditFrame = manageEditorLeftList(0, lastOfStep);
        snprintf(title, sizeof title, "Editing '%s' - Vantorile", gCurrDemoName);
        setSpec(spec, 1, area.left, area.top, gEdSizes[6], gEdSizes[7], title, editDemoHandler);
        return 1;
    }
    default:
        return 0;
    }
}

// The code is replaced inside the loop, so a later screen opens in the same pass and an earlier or
// equal one waits for the next. If 10 leaves 35, the pass goes on to 35; if that leaves 10, the
// pass ends and returns 10.
int editorScreenPass(int code, EditorWindowRunner run) {
    for (int screen : kScreenOrder) {
        if (code != screen) continue;
        EditorWindowSpec spec;
        if (!editorPrepareScreen(code, &spec)) continue;
        code = run(spec.mode, spec.x, spec.y, spec.width, spec.height, spec.title, spec.handler);
    }
    return code;
}

static int namesScreen(int code) {
    for (int screen : kScreenOrder)
        if (code == screen) return 1;
    return 0;
}

int editorScreenLoop(int code, EditorWindowRunner run) {
    // A code naming no screen ends the program like 0 would.
    while (code > 0 && namesScreen(code)) code = editorScreenPass(code, run);
    return code;
}
