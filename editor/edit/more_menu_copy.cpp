// Saving the open demo under a new name and going on editing the copy: the
// library's copy worker copies the three files as last saved, then the
// tables, with every unsaved edit, are saved into the copy, so the source
// keeps what it had.
#include <cstdio>

#include "editor/demo_file.h"
#include "editor/edit/more_menu.h"
#include "editor/editor_globals.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

// The copy's name as it was checked; the worker reads the same field text.
char sCopyName[DEMO_PATH_BYTES];

void fillBlack() {
    pag_FillRect(0, 0, 0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1], 0x000000);
}

}  // namespace

int moreMenuStartCopy(const char* name) {
    if (libMakeNewDemoFolder(name) != 1) return 0;
    snprintf(sCopyName, sizeof sCopyName, "%s", name);
    gEditorClickPt[0] = 0;
    if (pal_BeginThread(doCopyDemo) != 0) doCopyDemo();
    fillBlack();
    pal_SetTimer(1, 200, 1);
    return 1;
}

int moreMenuCopyTick() {
    int percent = gEditorClickPt[0];
    fillBlack();
    char line[64];
    snprintf(line, sizeof line, "Saving - %d %% complete", percent);
    pag_DrawTextOnBuff(0, -1, 200, line, 2, 0xFFFFFF);
    if (percent < 100) return PAL_REDRAW;

    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", sCopyName);
    // The copy holds the data file as it was on disk; a save that failed has
    // said so, and the edits stay pending in the copy, to be saved again.
    const bool saved = syncFileAndMem(SFAM_SAVE) == 1;
    char title[DEMO_PATH_BYTES + 40];
    snprintf(title, sizeof title, "Editing '%s' - Vantorile", gCurrDemoName);
    pal_SetWindowTitle(title);
    if (saved) gPendingSave = 0;
    pal_SetNewEventHandler(editDemoHandler);
    return 1;
}
