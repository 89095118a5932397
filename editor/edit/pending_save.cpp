// The question asked when the author leaves the editor with unsaved edits,
// by "Exit" or by the window's close box: save and leave, stay, or leave
// without saving.
#include <cstring>

#include "editor/demo_file.h"
#include "editor/edit/editor_window.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"

namespace {

int leaveEditor(PalEvent* event) {
    pal_DestroyWinBuff(1);
    event->code = 35;
    return PAL_LEAVE;
}

}  // namespace

int editorCloseRequested() {
    if (gPendingSave <= 0) return 1;
    pal_SetNewEventHandler(exitWithPendingSaveHandler);
    return PAL_STAY_OPEN;
}

int exitWithPendingSaveHandler(PalEvent* event, char* name) {
    // The question is already asked; the close box waits for its answer.
    if (event->code == PAL_EV_CLOSED) return PAL_STAY_OPEN;
    if (event->code == PAL_EV_INIT) {
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        pag_FlattenColorsToGrey(0, 0, 0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1]);
        editorButtonYellow("Save and Exit", 410, 90, 140, 26, 2, 1);
        editorButtonYellow("Do Not Exit", 430, 140, 100, 26, 2, 1);
        editorButtonYellow("Exit with NO SAVE", 410, 250, 140, 26, 2, 1);
        return PAL_REDRAW;
    }
    if (event->code != PAL_EV_MOUSEDOWN || !name) return 1;
    if (strcmp(name, "Save and Exit") == 0) {
        syncFileAndMem(SFAM_SAVE);
        return leaveEditor(event);
    }
    // The count of edits stays: the screen loop clears it when the editor opens again.
    if (strcmp(name, "Exit with NO SAVE") == 0) return leaveEditor(event);
    if (strcmp(name, "Do Not Exit") == 0) {
        pal_SetNewEventHandler(editDemoHandler);
        return 1;
    }
    return 1;
}
