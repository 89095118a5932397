// Creating the new demo's files: the demo's folder, its data file from the
// abstracted tables, and the TempCapture recording and window rectangles
// moved into it; then the demo start screen takes over.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "editor/capture/abstract.h"
#include "editor/capture/name_demo.h"
#include "editor/demo_file.h"
#include "editor/home/home_draw.h"
#include "editor/library/library_files.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

[[noreturn]] void fatalFolder(int value, const char* folder)
{
    char text[DEMO_PATH_BYTES + 64];
    snprintf(text, sizeof text, "Unexpected DPDF-002 %d on '%s'", value, folder);
    fflush(stdout);
    pal_Alert(1, "Fatal Error", text);
    exit(0);
}

// The recording file ext of the capture into the staging folder. A rename
// that fails (another file system under the demo folder, say) would leave a
// demo without its recording: the file is copied instead, whose own failure
// ends the program with its alert; until the copy is whole the capture's
// file stays where it was.
void moveInto(const char* folder, const char* ext)
{
    char from[DEMO_PATH_BYTES], to[DEMO_PATH_BYTES];
    if (abstractTempCapturePath(from, sizeof from, ext) != 0 ||
        !libStagingFile(to, gCurrDemoName, ext))
        fatalFolder(-1, folder);
    if (rename(from, to) == 0) return;
    libCopyChecked(from, to, 0, nullptr, "Unexpected Err PCOAF04");
    remove(from);
}

// Each of the demo's recording files (window rectangles, frames) in the
// staging folder, and where capture keeps it.
bool recordingPaths(const char* name, char staged[2][DEMO_PATH_BYTES],
                    char captured[2][DEMO_PATH_BYTES])
{
    const char* const exts[2] = {".DMW", ".DMR"};
    for (int k = 0; k < 2; k++)
        if (!libStagingFile(staged[k], name, exts[k]) ||
            abstractTempCapturePath(captured[k], DEMO_PATH_BYTES, exts[k]) != 0)
            return false;
    return true;
}

}  // namespace

void populateDemoFiles()
{
    char folder[DEMO_PATH_BYTES], staging[DEMO_PATH_BYTES], mark[DEMO_PATH_BYTES];
    int n = snprintf(folder, sizeof folder, "%s%s", gDemoFilePath, gCurrDemoName);
    if (n < 0 || n >= (int)sizeof folder) fatalFolder(-1, folder);
    if (libPathExists(folder)) fatalFolder(0, folder);
    // The demo is built beside its place and moved there in one step: an end
    // of the editor part way leaves a marked staging folder that the next
    // start-up finishes once the data file is in it, and otherwise takes away
    // with the recording put back. Something already at the staging path may
    // be the author's: never removed, the program ends instead.
    if (!libStagingFolder(staging, gCurrDemoName) || libMakeStaging(gCurrDemoName) != 1)
        fatalFolder(-1, folder);
    FILE* f = libJoin(mark, staging, LIB_CAPTURE_MARK) ? fopen(mark, "wb") : nullptr;
    if (!f || fclose(f) != 0) fatalFolder(-1, folder);

    gProgressDecaPercent = 10;
    libSaveStagedData(gCurrDemoName);
    gProgressDecaPercent = 180;
    moveInto(folder, ".DMW");
    gProgressDecaPercent = 200;
    moveInto(folder, ".DMR");
    if (rename(staging, folder) != 0) fatalFolder(-1, folder);
    // The demo is whole in place; a mark that stays is the start-up's.
    if (libJoin(mark, folder, LIB_CAPTURE_MARK)) unlink(mark);
    gProgressDecaPercent = 1000;
}

int nameFinishStaging(const char* stagingPath)
{
    const size_t prefix = strlen(gDemoFilePath), n = strlen(stagingPath);
    char name[DEMO_PATH_BYTES], folder[DEMO_PATH_BYTES], dataFile[DEMO_PATH_BYTES];
    if (n <= prefix + 5 || n - prefix - 5 >= sizeof name ||
        strncmp(stagingPath, gDemoFilePath, prefix) != 0)
        return NAME_STAGING_KEEP;
    memcpy(name, stagingPath + prefix, n - prefix - 5);
    name[n - prefix - 5] = 0;
    char staged[2][DEMO_PATH_BYTES], captured[2][DEMO_PATH_BYTES];
    if (validateDemoNameString(name, 0) != 1 || !libDemoFolder(folder, name) ||
        !libStagingFile(dataFile, name, ".DMD") || !recordingPaths(name, staged, captured))
        return NAME_STAGING_KEEP;

    // The data file is saved before any recording file moves: with it in
    // place the rest of the recording is still beside the program, and the
    // demo is finished. rename() replaces an empty folder of the name and
    // refuses one that holds anything.
    if (libRegularFile(dataFile)) {
        for (int k = 0; k < 2; k++)
            if (libRegularFile(captured[k]) && rename(captured[k], staged[k]) != 0)
                return NAME_STAGING_KEEP;
        char mark[DEMO_PATH_BYTES];
        if (libRegularFile(staged[0]) && libRegularFile(staged[1])) {
            if (rename(stagingPath, folder) == 0) {
                if (libJoin(mark, folder, LIB_CAPTURE_MARK)) unlink(mark);
                return NAME_STAGING_PLACED;
            }
            // A call that failed is tried again at the next start; only a
            // name taken meanwhile sends the capture back.
            if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOTDIR) return NAME_STAGING_KEEP;
        }
    }
    // Not finished: whatever of the recording was moved in goes back.
    for (int k = 0; k < 2; k++)
        if (libRegularFile(staged[k]) && !libPathExists(captured[k]) && rename(staged[k], captured[k]) != 0)
            return NAME_STAGING_KEEP;
    return NAME_STAGING_REMOVABLE;
}

int popDemoFilesHandler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT: {
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        gProgressDecaPercent = 0;
        if (pal_BeginThread(populateDemoFiles) != 0) populateDemoFiles();
        pal_SetTimer(1, 400, 1);
        drawEditorBackground(0, event->x, event->y);
        char text[DEMO_PATH_BYTES + 64];
        snprintf(text, sizeof text, "Creating files for '%s' - please wait...", gCurrDemoName);
        pag_DrawTextOnBuff(0, -1, 100, text, 3, 0xDDDDDD);
        return PAL_REDRAW;
    }
    case PAL_EV_TIMER:
        if (event->x == 1 && gProgressDecaPercent >= 1000) {
            pal_DisableAllTimers();
            pal_SetNewEventHandler(demoSplashScreenHandler);
        }
        return 1;
    default:
        return 1;
    }
}
