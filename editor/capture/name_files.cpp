// Creating the new demo's files: the naming's record first, then the demo
// built in its staging folder (its data file from the abstracted tables, the
// TempCapture recording and window rectangles moved in) and moved into place
// in one step; then the demo start screen takes over.
#include <errno.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/capture/abstract.h"
#include "editor/capture/name_demo.h"
#include "editor/demo_file.h"
#include "editor/home/home_draw.h"
#include "editor/library/lib_paths.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/own_record.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

enum { kPath = OWN_FOLDER_BYTES * 2 };

[[noreturn]] void fatal(const char* header, const char* text)
{
    fflush(stdout);
    pal_Alert(1, header, text);
    exit(0);
}

[[noreturn]] void fatalFolder(int value, const char* folder)
{
    char text[kPath + 64];
    snprintf(text, sizeof text, "Unexpected DPDF-002 %d on '%s'", value, folder);
    fatal("Fatal Error", text);
}

bool stagedFile(const OwnRecord* r, const char* ext, char* out)
{
    char staging[kPath];
    if (!ownRecordPath(r, OWN_NAME_STAGING, 0, staging, sizeof staging)) return false;
    const int n = snprintf(out, kPath, "%s/%s%s", staging, r->keys[0], ext);
    return n > 0 && n < kPath;
}

// A capture during which no front window qualified has no window file; the
// abstraction then took the whole screen, or the crop the author chose, and
// the demo's window file says so: one line of that crop.
void writeWindowFileOfCrop(const char* path)
{
    const PalBounds crop = {gCropSize[0], gCropSize[1], gCropSize[0] + gCropSize[2],
                            gCropSize[1] + gCropSize[3]};
    char line[128];
    const int n = recFormatWinLine(line, sizeof line, &crop);
    if (n < 0 || pal_CreateFileWhole(path, line, (size_t)n) != 1) fatal("Exiting...", "Unexpected Err PCOAF04");
}

}  // namespace

void populateDemoFiles()
{
    char folder[kPath], staging[kPath], dataFile[kPath], staged[2][kPath], captured[2][kPath];
    int n = snprintf(folder, sizeof folder, "%s%s", gDemoFilePath, gCurrDemoName);
    if (n < 0 || n >= (int)sizeof folder) fatalFolder(-1, folder);
    if (libPathExists(folder)) fatalFolder(0, folder);
    // The record first: an end of the editor from here on leaves it, and the
    // next start-up finishes the demo once its staging folder is whole, or
    // otherwise puts the recording back where capture left it. Something
    // already at the staging name is the author's and the naming does not
    // begin.
    OwnRecord record;
    const char* keys[1] = {gCurrDemoName};
    const int begun = ownRecordBegin(&record, gDemoFilePath, OWN_OP_NAME_CAPTURE, keys);
    if (begun != 1) fatalFolder(begun == 0 ? 0 : -1, folder);
    const char* const exts[2] = {".DMR", ".DMW"};
    if (!ownRecordPath(&record, OWN_NAME_STAGING, 0, staging, sizeof staging) ||
        !stagedFile(&record, ".DMD", dataFile) || !stagedFile(&record, exts[0], staged[0]) ||
        !stagedFile(&record, exts[1], staged[1]) ||
        abstractTempCapturePath(captured[0], kPath, exts[0]) != 0 ||
        abstractTempCapturePath(captured[1], kPath, exts[1]) != 0)
        fatalFolder(-1, folder);
    if (mkdir(staging, 0777) != 0) {
        ownRecordEnd(&record);
        fatalFolder(-1, folder);
    }

    gProgressDecaPercent = 10;
    if (demoSaveDataFile(dataFile) != 1) {
        char body[kPath + 40];
        snprintf(body, sizeof body, "Unexpected SFAM002 - '%s'", dataFile);
        fatal("Exiting...", body);
    }
    gProgressDecaPercent = 180;
    // The frames before the window file: a window file in the staging folder
    // says the rest is in too, so one written here from the crop is never
    // taken for the capture's.
    if (nameMoveFile(captured[0], staged[0]) != 1) fatal("Exiting...", "Unexpected Err PCOAF04");
    gProgressDecaPercent = 200;
    struct stat st;
    if (lstat(captured[1], &st) != 0 && errno == ENOENT)
        writeWindowFileOfCrop(staged[1]);
    else if (nameMoveFile(captured[1], staged[1]) != 1)
        fatal("Exiting...", "Unexpected Err PCOAF04");

    // The folder's entries on the disk before it is placed, and its place
    // after; the editor's folder no longer holding the capture before either.
    if (pal_SyncPath(staging) != 1 || pal_SyncParentFolder(captured[0]) != 1) fatalFolder(-1, folder);
    const int placed = pal_RenameNoReplace(staging, folder);
    if (placed != 1) fatalFolder(placed == 0 ? 0 : -1, folder);
    // The demo is whole in place. A record that stays (its place not synced,
    // or the record not removed) names nothing to do: the start-up removes it.
    if (pal_SyncParentFolder(folder) == 1) ownRecordEnd(&record);
    gProgressDecaPercent = 1000;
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
