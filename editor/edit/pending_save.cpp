// The question asked when the author leaves the editor with unsaved edits,
// by "Exit" or by the window's close box: save and leave, stay, or leave
// without saving. Leaving goes back to the demo start screen after "Exit",
// and ends the program after the close box, as a close box does without
// unsaved edits.
#include <cstring>

#include "editor/demo_file.h"
#include "editor/edit/editor_window.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"

namespace {

// Whether the question answers the close box rather than "Exit": the author
// asked to end the program, so either Exit answer ends it.
bool sCloseRequested = false;

int leaveEditor(PalEvent* event) {
    pal_DestroyWinBuff(1);
    event->code = sCloseRequested ? 0 : 35;
    sCloseRequested = false;
    return PAL_LEAVE;
}

void ask(bool closeRequested) {
    sCloseRequested = closeRequested;
    pal_SetNewEventHandler(exitWithPendingSaveHandler);
}

}  // namespace

int editorExitPressed(PalEvent* event) {
    sCloseRequested = false;
    if (gPendingSave <= 0) return leaveEditor(event);
    ask(false);
    return 1;
}

int editorCloseRequested() {
    if (gPendingSave <= 0) return 1;
    ask(true);
    return PAL_STAY_OPEN;
}

int exitWithPendingSaveHandler(PalEvent* event, char* name) {
    // The question is already asked; the close box waits for its answer, but
    // from now on the author means to end the program.
    if (event->code == PAL_EV_CLOSED) {
        sCloseRequested = true;
        return PAL_STAY_OPEN;
    }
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
        if (syncFileAndMem(SFAM_SAVE) == 1) return leaveEditor(event);
        // The save has said why it failed: the author stays with the edits,
        // to free space and save again, or to leave without saving.
        sCloseRequested = false;
        pal_SetNewEventHandler(editDemoHandler);
        return 1;
    }
    // The count of edits stays: the screen loop clears it when the editor opens again.
    if (strcmp(name, "Exit with NO SAVE") == 0) return leaveEditor(event);
    if (strcmp(name, "Do Not Exit") == 0) {
        sCloseRequested = false;
        pal_SetNewEventHandler(editDemoHandler);
        return 1;
    }
    return 1;
}
