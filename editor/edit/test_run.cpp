// The test run: the edited demo played inside the editor window, starting
// with the frame before the step being edited, through the presenting
// screen's own frame view and input rules; "Stop Run" or Esc hands the
// window back to the editor.
#include <cstring>

#include "editor/edit/editor_window.h"
#include "editor/editor_globals.h"
#include "editor/present/run_demo.h"
#include "editor/screens.h"
#include "engine/demo_model.h"

namespace {

const int kEsc = 27;

int backToEditor() {
    pal_UnmarkAllClickableRects();
    pal_SetNewEventHandler(editDemoHandler);
    return 1;
}

int init() {
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    pag_FlattenColorsToGrey(0, 0, 0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1]);
    editorButtonYellow("Stop Run", 290, 50, 90, 24, 2, 1);
    const int firstOfStep[2] = {-1, 0};
    int start = manageEditorLeftList(gCurrEditFrame, firstOfStep) - 1;
    if (start < 0) start = 0;
    gCurrShownFrame = start;
    for (int k = 0; k < DEMO_HISTORY; k++) gHistoryStack[k] = start;
    if (loadDemoFrame(start, gEdSizes) == FRAME_NOT_REBUILT) return backToEditor();
    return PAL_REDRAW;
}

}  // namespace

// A frame the recording cannot give ends the run (the author was alerted).
int played(int answer) { return answer == PRESENT_BROKEN ? backToEditor() : answer; }

int editTestRunHandler(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT:
        return init();
    case PAL_EV_MOUSEDOWN:
        if (name && strcmp(name, "Stop Run") == 0) return backToEditor();
        event->x -= gEdSizes[0];
        return played(presentDemoEvent(event, gEdSizes));
    case PAL_EV_RIGHTCLICK:
    case PAL_EV_MOUSEMOVE:
        event->x -= gEdSizes[0];
        return played(presentDemoEvent(event, gEdSizes));
    case PAL_EV_KEY:
        if (event->z == kEsc) return backToEditor();
        return played(presentDemoEvent(event, gEdSizes));
    case PAL_EV_TIMER:
        return played(presentDemoEvent(event, gEdSizes));
    case PAL_EV_CLOSED:
        return editorCloseRequested();
    default:
        return 1;
    }
}
