// The More menu over the darkened editor: five panels (jump to a frame,
// jump to a step, save a copy, the home frame, the window's top corners),
// the copy's progress while its worker runs, and Control+C to the crop
// screen.
#include <cstdio>
#include <cstring>

#include "editor/edit/editor_window.h"
#include "editor/edit/more_menu.h"
#include "editor/editor_globals.h"
#include "editor/library/library_files.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;

// From "Save" until the worker reports 100 the timer drives the screen and
// nothing else is taken, so no second copy starts and the editor does not
// come back under the running worker. The close box then ends the program
// at once, unsaved edits or not: the question's "Save and Exit" would
// rewrite the data file the worker is copying, and "Do Not Exit" would
// leave the worker with no screen to finish the copy.
bool sCopying = false;

bool is(const char* name, const char* label) { return strcmp(name, label) == 0; }

void yellowButton(const char* label, int x, int y, int w, int h, int labelDy) {
    pag_DrawButtonType1(0, x, y, w, h, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11, label, 2,
                        0x282F3E, 1, labelDy);
}

void panel(int y, int h) { pag_FillGradientRoundedRect(0, 150, y, 600, h, 0x3D455C, 0x282F3E); }

void field(const char* name, int x, int y, int w, const char* text) {
    PalRect r = {x, y, w, 18};
    pal_MarkTextEditRect(name, &r, text, 99, kWhite);
}

void radio(const char* label, int textX, const char* rectName, int rectX, int rectW, bool chosen) {
    pag_DrawTextOnBuff(0, textX, 490, label, 2, kWhite);
    pal_MarkClickableRect(rectName, rectX, 490, rectW, 23);
    pag_FillRoundedRect(0, rectX, 495, 12, 12, 0xEEEEEE);
    if (chosen) pag_FillRoundedRect(0, rectX + 2, 497, 8, 8, 0x004444);
}

int init() {
    int W = gpal_ImageBuffSize[0][0], H = gpal_ImageBuffSize[0][1];
    sCopying = false;
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    pag_FlattenColorsToGrey(0, 0, 0, W, H);
    pag_FlattenColorsToGrey(0, 0, 0, W, H);

    panel(55, 57);
    pag_DrawTextOnBuff(0, 250, 75, "Jump to Frame:", 2, kWhite);
    field("JumpToFrameEditBox", 380, 78, 200, "");
    yellowButton("Go to Frame", 600, 75, 110, 24, 1);

    panel(150, 57);
    pag_DrawTextOnBuff(0, 263, 170, "Jump to Step:", 2, kWhite);
    field("JumpToStepEditBox", 380, 173, 200, "");
    yellowButton("Go to Step", 605, 170, 100, 24, 1);

    panel(255, 77);
    char caption[DEMO_PATH_BYTES + 16];
    snprintf(caption, sizeof caption, "Save '%s' as:", gCurrDemoName);
    pag_DrawTextOnBuff(0, 225, 262, caption, 2, kWhite);
    field("DemoCopyEditBox", 225, 293, 375, gCurrDemoName);
    yellowButton("Save", 625, 290, 60, 24, 1);

    panel(370, 57);
    pag_DrawTextOnBuff(0, 250, 390, "Home Frame Number:", 2, kWhite);
    char home[24];
    snprintf(home, sizeof home, "%ld", (long)gHeaderData[2]);
    field("HomeFrameEditBox", 425, 393, 120, home);
    yellowButton("Set Number", 570, 390, 114, 24, 1);

    panel(470, 57);
    pag_DrawTextOnBuff(0, 260, 490, "Window Top Corner Rounding:", 2, kWhite);
    radio("Square", 515, "wrSquare", 495, 70, gHeaderData[3] == 0);
    radio("Rounded", 605, "wrRounded", 585, 84, gHeaderData[3] == 1);

    yellowButton("Cancel", 420, 550, 60, 26, 2);
    return PAL_REDRAW;
}

int backToEditor() {
    pal_SetNewEventHandler(editDemoHandler);
    return 1;
}

// Header words past the count are not saved; a demo with fewer words than
// the system writes gets them, so that a setting made here is kept.
void ensureHeaderWords(int words) {
    while (gHeaderCount < words && gHeaderCount < DEMO_HEADER_WORDS) gHeaderData[gHeaderCount++] = 0;
}

int setCorners(int rounded) {
    ensureHeaderWords(4);
    gHeaderData[3] = rounded;
    gPendingSave++;
    return backToEditor();
}

int setHomeFrame() {
    int n = libFieldNumber("HomeFrameEditBox");
    for (int i = 0; i < gFrameCount; i++) {
        if (gFrameData[i].frameNumber != n) continue;
        ensureHeaderWords(4);
        gHeaderData[2] = n;
        gPendingSave++;
        return backToEditor();
    }
    pal_Alert(0, "Hidden Home Frame",
              "The Home frame is set to a hidden frame.  Please choose a frame that is not hidden.");
    return 1;
}

int saveCopy() {
    char name[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded("DemoCopyEditBox", name, sizeof name);
    if (moreMenuStartCopy(name) != 1) return 1;
    // The field keeps its text for the worker to read; the buttons and the
    // fields stop taking presses.
    pal_UnmarkAllClickableRects();
    sCopying = true;
    return 1;
}

int mouseDown(const char* name) {
    if (is(name, "wrSquare")) return setCorners(0);
    if (is(name, "wrRounded")) return setCorners(1);
    if (is(name, "Go to Frame")) {
        gCurrEditFrame = moreMenuFrameForNumber(libFieldNumber("JumpToFrameEditBox"));
        return backToEditor();
    }
    if (is(name, "Go to Step")) {
        gCurrEditFrame = moreMenuFrameForStep(libFieldNumber("JumpToStepEditBox"));
        return backToEditor();
    }
    if (is(name, "Save")) return saveCopy();
    if (is(name, "Set Number")) return setHomeFrame();
    if (is(name, "Cancel")) return backToEditor();
    return 1;
}

}  // namespace

int moreMenuHandler(PalEvent* event, char* name) {
    if (event->code == PAL_EV_INIT) return init();
    if (sCopying) {
        if (event->code != PAL_EV_TIMER || event->x != 1) return 1;
        int answer = moreMenuCopyTick();
        if (gpal_CurrentEventHandler != moreMenuHandler) sCopying = false;
        return answer;
    }
    if (event->code == PAL_EV_CLOSED) return editorCloseRequested();
    if (event->code == PAL_EV_MOUSEDOWN) return mouseDown(name ? name : "");
    if (event->code == PAL_EV_KEY && event->y == 2 && event->z == 67) {
        pal_SetNewEventHandler(changeCropHandler);
        return 1;
    }
    return 1;
}
