// The editor window's screen handler: its init (frame size, picture, the
// message an image-click screen left behind), Tab out of a field, and every
// button. Keys are in editor_keys.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/demo_file.h"
#include "editor/edit/editor_events.h"
#include "editor/edit/editor_help.h"
#include "editor/edit/editor_window.h"
#include "editor/edit/frame_export.h"
#include "editor/edit/frame_table_edits.h"
#include "editor/edit/image_clicks_boxes.h"
#include "editor/edit/image_clicks_screen.h"
#include "editor/edit/image_import.h"
#include "editor/edit/instruction_text.h"
#include "editor/edit/note_editor_screen.h"
#include "editor/edit/step_edits_ops.h"
#include "editor/edit/more_menu.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/recording.h"

// Turns the editor window's events into edits of the demo tables, redraws and changes to other
// screens. editDemoHandler sorts events by their code, and mouseDown matches the clicked button's
// name to one action. Edits change the tables in memory and raise gPendingSave, which a successful
// Save sets back to 0. The order of the tests in mouseDown matters: what stands below
// editorCheckAdvancedText runs only once the typed instruction text has passed its check. Result
// messages are drawn after the redraw, which repaints the image area.
int gFirstEditorSession = 1;

namespace {

// The whole name must match, case and blanks included: "Hide" does not catch "Hide All", and the
// grey " Save " with its blanks is not "Save".
bool is(const char* name, const char* label) { return strcmp(name, label) == 0; }

// The captured screen's size from the first record of the frame recording.
void readFrameSize() {
    char path[DEMO_PATH_BYTES];
    FILE* f = recDemoFilePath(path, gCurrDemoName, ".DMR") == 0 ? fopen(path, "rb") : nullptr;
    if (!f) {
        pal_Alert(1, "Fatal Editor Error", "Err E42");
        exit(0);
    }
    char line[296];
    if (!fgets(line, sizeof line, f)) line[0] = 0;
    fclose(f);
    int64_t w = getLinePosValue(line, 3), h = getLinePosValue(line, 4);
    // A size that does not fit an int, or lies below -1, is stored as -1: 3000000000 becomes -1,
    // while 1920 is kept. The test is made on the 64-bit value, before the cast could change it.
    gFrameSize[0] = (w > 0x7FFFFFFF || w < -1) ? -1 : (int)w;
    gFrameSize[1] = (h > 0x7FFFFFFF || h < -1) ? -1 : (int)h;
}

// What the image-click screen asked the editor to tell the author.
void showMessageRequest() {
    // Slot 8 carries the request: a positive number is the count of red boxes updated in other
    // frames, -1 asks for the coordinates of the box under the click, and 0 means nothing to say.
    // It is cleared after use so that the next init does not repeat the message.
    int request = gEditorClickPt[8];
    char text[120];
    if (request > 0) {
        if (request == 1)
            snprintf(text, sizeof text, "1 matching Red Box was updated in another frame");
        else
            snprintf(text, sizeof text, "%d matching Red Boxes were updated in other frames",
                     request);
        PalRect box = editorMessageBox(text, 33);
        pal_UpdateWindowFromBuffer(&box);
        gEditorClickPt[8] = 0;
    } else if (request == -1) {
        // The click is kept relative to the crop, while instruction rectangles are in
        // captured-screen coordinates, so the crop's origin is added: crop left 100 and click 20
        // give 120.
        int64_t px = (int64_t)gCropSize[0] + gEditorClickPt[0];
        int64_t py = (int64_t)gCropSize[1] + gEditorClickPt[1];
        for (int i = 0; i < DEMO_INSTR_LIST && gCurrInstrList[i] != -1; i++) {
            int index = gCurrInstrList[i];
            if (index < 0 || index >= gInstrCount) continue;
            const InstrRecord& in = gInstrData[index];
            // K and T keep a key code or a duration in left, not a rectangle, so a hit test on
            // them would mean nothing.
            if (in.type == 'K' || in.type == 'T') continue;
            if (px < in.left || px > in.right || py < in.top || py > in.bottom) continue;
            snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", (long)in.left, (long)in.top,
                     (long)in.right, (long)in.bottom);
            editorMessageBox(text, 33);
        }
        gEditorClickPt[8] = 0;
    }
}

int init(PalEvent* event) {
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    readFrameSize();
    pag_FillRect(0, 0, 0, event->x, event->y, 0x000000);
    // The redraw has to come before the message, because it repaints the image area and would wipe
    // the message out.
    editorRedraw();
    showMessageRequest();
    return PAL_REDRAW;
}

// A timed-wait frame's "-" and "+": each speed class steps to a set duration.
int speedButton(bool slower) {
    // The caller has checked that the first listed instruction is a T, so the list entry is there
    // and left is its wait in milliseconds. Repeated "-" takes 75 to 150, 400 and 700, where it
    // stays; repeated "+" takes 700 to 400, 150 and 75. An odd value joins the nearest class: 120
    // goes to 400 or 75.
    InstrRecord& wait = gInstrData[gCurrInstrList[0]];
    int d = wait.left;
    if (d < 100)
        wait.left = slower ? 150 : 75;
    else if (d < 200)
        wait.left = slower ? 400 : 75;
    else if (d < 500)
        wait.left = slower ? 700 : 150;
    else
        wait.left = slower ? 700 : 400;
    gPendingSave++;
    return editorRedraw();
}

int readInt(const char* text) {
    // Text without a leading number reads as 0, so a caller that must tell an empty field from a
    // typed 0 has to look at the text itself. Where long is wider than int, larger values are
    // clamped instead of being cut by the cast.
    long v = strtol(text, nullptr, 10);
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    if (v < -0x7FFFFFFF) v = -0x7FFFFFFF;
    return (int)v;
}

bool isKeypressCode(int c) {
    // Letters are taken by their capital codes only: 65 (A) passes, 97 (a) does not. The alert in
    // setButton lists these same ranges, so the two must change together.
    return c == 0 || c == 9 || c == 13 || (c >= 48 && c <= 57) || (c >= 65 && c <= 90);
}

int setButton(int firstType) {
    if (firstType == 'K') {
        char text[PAL_TEXTHOLDER];
        if (pal_GetMarkedTextEditBounded("KeypressEditBox", text, sizeof text) < 0) text[0] = 0;
        int code = readInt(text);
        if (!isKeypressCode(code)) {
            pal_Alert(0, "Bad Keypress Code",
                      "Keypress code values must be 65 to 90 (A to Z keys) or 48 to 57 (0 to 9 keys)"
                      " or 9 (TAB key) or 13 (ENTER key) or 0 (any key).");
            return 1;
        }
        gPendingSave++;
        gInstrData[gCurrInstrList[0]].left = code;
        return editorRedraw();
    }
    if (firstType == 'L' || firstType == 'M') {
        char text[PAL_TEXTHOLDER];
        if (pal_GetMarkedTextEditBounded("MouseoverEditBox", text, sizeof text) < 0) text[0] = 0;
        int number = readInt(text);
        // readInt answers 0 for an empty field as well, so a 0 counts only when the text begins
        // with that digit. An empty field therefore changes nothing and adds no pending edit.
        if (number != 0 || text[0] == '0') {
            changeToMouseover(number);
            gPendingSave++;
        }
        return editorRedraw();
    }
    return 1;
}

void noteStepButtonUse() {
    if (gFirstEditorSession <= 0) return;
    // Starting from 1, the first two presses only raise the counter; the third finds 3, shows the
    // reminder and sets the counter to 0, which turns the reminder off.
    int before = gFirstEditorSession++;
    if (before < 3) return;
    pal_Alert(0, "Reminder...",
              "Keyboard arrow keys are a faster way to navigate.\n\nRight/Left keyboard arrows"
              " move from Step to Step.\nUp/Down arrows move from Frame to Frame.");
    gFirstEditorSession = 0;
}

int rangeReport(const char* text) {
    editorMessageBox(text, 34);
    return PAL_REDRAW;
}

int hideAll() {
    int n = hideFramesInRange();
    // Only a positive count is an edit to save; -1 is the refusal to hide every frame, and 0 means
    // that nothing was hidden.
    if (n > 0) gPendingSave++;
    editorRedraw();
    char text[80];
    if (n == 1)
        snprintf(text, sizeof text, "One frame was hidden");
    else if (n == -1)
        snprintf(text, sizeof text, "Cannot hide every frame in the demo");
    else if (n > 1)
        snprintf(text, sizeof text, "%d frames were hidden", n);
    else
        snprintf(text, sizeof text, "Zero frames were hidden");
    return rangeReport(text);
}

int showAll() {
    int n = showFramesInRange();
    if (n > 0) gPendingSave++;
    editorRedraw();
    char text[80];
    if (n == 1)
        snprintf(text, sizeof text, "One frame was shown");
    else if (n > 1)
        snprintf(text, sizeof text, "%d frames were shown", n);
    else
        snprintf(text, sizeof text, "Zero frames were shown");
    return rangeReport(text);
}

int setTyping() {
    int n = setTypingRange();
    if (n > 0) gPendingSave++;
    editorRedraw();
    char text[80];
    if (n == 1)
        snprintf(text, sizeof text, "One frame was set for Typing");
    else if (n > 1)
        snprintf(text, sizeof text, "%d frames were set for Typing", n);
    else
        snprintf(text, sizeof text, "Zero frames were set for Typing");
    return rangeReport(text);
}

// "10% Faster" keeps the range typed for the next press; "10% Slower" words
// its message as the author has always seen it.
int timing(int mode) {
    int n = adjustFrameTiming(mode);
    if (n > 0) gPendingSave++;
    // For F and S drawEditor reads the two range fields before it rebuilds them and puts their
    // text back; for M they come up empty.
    drawEditor(gCurrEditFrame, mode == 'M' ? 0 : 1);
    char text[80];
    if (n == 1)
        snprintf(text, sizeof text, "Timing of one frame was adjusted");
    else if (n > 1 && mode == 'F')
        snprintf(text, sizeof text, "Timing of %d frames was adjusted", n);
    else if (n > 1)
        snprintf(text, sizeof text, "Timing of %d frames were adjusted", n);
    else
        snprintf(text, sizeof text, "Timing of zero frames were adjusted");
    return rangeReport(text);
}

int openImageClick(const PalEvent* event) {
    int at[2];
    imagePointOf(event->x, event->y, at);
    // gEditorClickPt is how the two screens talk: slots 0 and 1 take the clicked image point to
    // imageClickHandler, and slot 8 brings back what showMessageRequest reports at the editor's
    // next init.
    gEditorClickPt[0] = at[0];
    gEditorClickPt[1] = at[1];
    gEditorClickPt[2] = 999;
    pal_SetNewEventHandler(imageClickHandler);
    return 1;
}

int mouseDown(PalEvent* event, const char* name) {
    if (is(name, "Help")) {
        pal_SetNewEventHandler(editHelpHandler);
        return 1;
    }
    // An unnamed click this far right is on the image. It is handled above the check of the typed
    // text, as Help is, so errors in that text do not block either one.
    if (name[0] == 0 && event->x >= 400) return openImageClick(event);

    int first = editorFirstListedType();
    if (first == 'T' && (is(name, "-") || is(name, "+"))) return speedButton(is(name, "-"));
    if (is(name, "Set")) return setButton(first);
    // This must stay above editorCheckAdvancedText, which would apply the typed text. The redraw
    // derives the panel from the tables again, so the typing is dropped.
    if (is(name, "Undo Edits")) return editorRedraw();
    if (is(name, "Fixed?")) {
        int errors = verifyTextInstructions(1);
        if (errors > 0) {
            reportEditProblem(errors);
            return PAL_REDRAW;
        }
        return editorRedraw();
    }
    // From here on the typed text has been checked and applied, so Save writes it and a change of
    // tab or frame does not lose it. A nonzero answer means the error report is on the screen and
    // the click goes no further.
    if (int report = editorCheckAdvancedText()) return report;

    // These limits match the list area that drawEditor fills, 160 wide from y 31 down. A negative
    // answer picks no frame and leaves the current one.
    if (event->x <= 160 && event->y >= 31) {
        const int point[2] = {event->x, event->y};
        int frame = manageEditorLeftList(gCurrEditFrame, point);
        if (frame >= 0) gCurrEditFrame = frame;
        return editorRedraw();
    }
    if (is(name, "<") || is(name, ">")) noteStepButtonUse();
    if (is(name, "<")) return editorStepBack();
    if (is(name, ">")) return editorStepForward();

    if (is(name, "Exit")) return editorExitPressed(event);
    if (is(name, "Save")) {
        // A save that failed has said so; the edits stay pending for the next.
        if (syncFileAndMem(SFAM_SAVE) == 1) gPendingSave = 0;
        return editorRedraw();
    }
    if (is(name, "TestRun")) {
        pal_SetNewEventHandler(editTestRunHandler);
        return 1;
    }
    if (is(name, "Standard") || is(name, "Advanced")) {
        gEditorTabToShow = is(name, "Standard") ? 1 : 2;
        return editorRedraw();
    }
    if (is(name, "Hide")) return editorHideShownFrame();
    if (is(name, "Hide All")) return hideAll();
    if (is(name, "Show All")) return showAll();
    if (is(name, "More >")) {
        pal_SetNewEventHandler(moreMenuHandler);
        return 1;
    }
    if (is(name, "Edit Note")) {
        pal_SetNewEventHandler(editSpeakerNoteHandler);
        return 1;
    }
    if (is(name, "Set Name")) {
        pal_SetNewEventHandler(changeFrameNameHandler);
        return 1;
    }
    if (is(name, "Set Typing") || is(name, "Set Keyboard Typing")) return setTyping();
    if (is(name, "10% Faster")) return timing('F');
    if (is(name, "10% Slower")) return timing('S');
    if (is(name, "Set All to Match First")) return timing('M');
    if (is(name, "ExportPNG")) {
        // The answer 11 is given without a redraw, so a message drawn during the export would not
        // be painted over.
        exportPNGfile(gCurrEditFrame);
        return 11;
    }
    if (is(name, "ImportPNG")) {
        pal_SetNewEventHandler(importImagehandler);
        return 1;
    }
    // The grey " Save " (nothing to save) stays inert.
    return 1;
}

// The close box leaves as "Exit" does: typed instruction text is checked
// and applied first, and a text with errors keeps the window with the
// error report shown.
int closeBox() {
    if (gEditorTabToShow == 2) {
        int errors = verifyTextInstructions(1);
        if (errors > 0) {
            reportEditProblem(errors);
            return PAL_STAY_OPEN;
        }
    }
    return editorCloseRequested();
}

}  // namespace

int editDemoHandler(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event);
    case PAL_EV_TABLEFT:
        // Leaving a field on the Advanced tab checks and applies the text at once; only a text
        // with errors changes the picture.
        if (gEditorTabToShow == 2) {
            int errors = verifyTextInstructions(1);
            if (errors > 0) {
                reportEditProblem(errors);
                return PAL_REDRAW;
            }
        }
        return 1;
    case PAL_EV_MOUSEDOWN:
        // mouseDown looks at name[0] and compares with strcmp, so a null name is passed on as the
        // empty one, which also stands for a click on no button.
        return mouseDown(event, name ? name : "");
    case PAL_EV_KEY:
        return editorKeyEvent(event);
    case PAL_EV_CLOSED:
        return closeBox();
    default:
        return 1;
    }
}
