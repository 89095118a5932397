// The editor window's keys and the moves they share with the buttons:
// arrows walk frames and steps, H hides the shown frame, Control keys reach
// the diagnostics and the step edits.
#include "editor/edit/diagnostics.h"
#include "editor/edit/editor_events.h"
#include "editor/edit/editor_window.h"
#include "editor/edit/frame_export.h"
#include "editor/edit/frame_table_edits.h"
#include "editor/edit/image_import.h"
#include "editor/edit/instruction_text.h"
#include "editor/edit/note_editor_screen.h"
#include "editor/edit/step_edits_ops.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"

namespace {

enum { KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_DOWN = 40 };
enum { MOD_SHIFT = 1, MOD_CONTROL = 2 };

// Asking for a step's edge leaves gCurrInstrList holding some other frame's
// list; a move that ends without a redraw would then let "Set", "-", "+" or
// the Advanced text edit that frame instead of the shown one.
int stepEdge(int frame, int request) {
    const int ask[2] = {request, 0};
    int edge = manageEditorLeftList(frame, ask);
    demoLoadFrameInstructionsToMemory(gCurrEditFrame);
    return edge;
}

int stepFirstFrame(int frame) { return stepEdge(frame, -1); }

int stepLastFrame(int frame) { return stepEdge(frame, -2); }

int arrowKey(int key, int modifier) {
    int last = gFrameCount - 1;
    switch (key) {
    case KEY_LEFT:
        if (modifier == MOD_SHIFT) {
            gCurrEditFrame = 0;
            return editorRedraw();
        }
        return editorStepBack();
    case KEY_UP:
        if (gCurrEditFrame > 0) gCurrEditFrame--;
        return editorRedraw();
    case KEY_RIGHT: {
        if (modifier == MOD_SHIFT) {
            gCurrEditFrame = last;
            return editorRedraw();
        }
        int end = stepLastFrame(gCurrEditFrame);
        if (end >= last)
            gCurrEditFrame = last;
        else if (gCurrEditFrame != end)
            gCurrEditFrame = end;
        else
            gCurrEditFrame = stepLastFrame(end + 1);
        return editorRedraw();
    }
    case KEY_DOWN:
        if (gCurrEditFrame < last) gCurrEditFrame++;
        return editorRedraw();
    default:
        return 1;
    }
}

}  // namespace

int editorRedraw() {
    if (gCurrEditFrame >= gFrameCount) gCurrEditFrame = gFrameCount - 1;
    if (gCurrEditFrame < 0) gCurrEditFrame = 0;
    drawEditor(gCurrEditFrame, 0);
    return PAL_REDRAW;
}

int editorStepBack() {
    int first = stepFirstFrame(gCurrEditFrame);
    if (first <= 0) return 1;
    gCurrEditFrame = stepLastFrame(first - 1);
    return editorRedraw();
}

int editorStepForward() {
    int end = stepLastFrame(gCurrEditFrame);
    if (end >= gFrameCount - 1) return 1;
    gCurrEditFrame = stepLastFrame(end + 1);
    return editorRedraw();
}

int editorHideShownFrame() {
    // A demo without frames could be saved but never opened again.
    if (gFrameCount <= 1) {
        editorRedraw();
        editorMessageBox("Cannot hide every frame in the demo", 34);
        return PAL_REDRAW;
    }
    hideFrameAndRemoveInstructions(gCurrEditFrame, -1);
    if (gCurrEditFrame >= gFrameCount - 1) gCurrEditFrame--;
    gPendingSave++;
    return editorRedraw();
}

int editorCheckAdvancedText() {
    if (gEditorTabToShow != 2) return 0;
    int errors = verifyTextInstructions(1);
    if (errors <= 0) return 0;
    reportEditProblem(errors);
    return PAL_REDRAW;
}

int editorKeyEvent(PalEvent* event) {
    int key = event->z, modifier = event->y;
    if (key == 'N') {
        pal_SetNewEventHandler(editSpeakerNoteHandler);
        return 1;
    }
    if (key == 'H') return editorHideShownFrame();
    if (int report = editorCheckAdvancedText()) return report;
    if (key >= KEY_LEFT && key <= KEY_DOWN) return arrowKey(key, modifier);
    if (modifier == MOD_CONTROL) {
        if (key == 'C') {
            // An edit like any other: leaving without saving must ask.
            mouseOverToClick();
            gPendingSave++;
            return editorRedraw();
        }
        // Diagnostics and the export draw over the shown editor: no redraw.
        if (key == 'D') {
            reportFrameDelta();
            return 11;
        }
        if (key == 'E') {
            exportPNGfile(gCurrEditFrame);
            return 11;
        }
        if (key == 'M') {
            drawMouseLocation();
            return 11;
        }
        if (key == 'I') pal_SetNewEventHandler(importImagehandler);
        return 1;
    }
    return 1;
}
