// The editor's whole picture, always derived afresh from the tables: step
// buttons and title, the frame list, the scaled frame with its red boxes and
// note, the main buttons, then the tab panel.
#include <cstdio>

#include "editor/edit/editor_window.h"
#include "editor/editor_globals.h"
#include "editor/present/run_demo.h"
#include "editor/screens.h"
#include "engine/boxes_notes.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "engine/frame_rebuild.h"

namespace {

const int kRangeChars = 18;

bool bufferPresent(int n) {
    return gpal_ImageBuffBits[n] != nullptr && gpal_ImageBuffSize[n][0] > 0 &&
           gpal_ImageBuffSize[n][1] > 0;
}

void drawStepTitle(int frame) {
    editorButtonYellow("<", 90, 6, 20, 20, 2, -2);
    editorButtonYellow(">", 300, 6, 20, 20, 2, -2);
    pag_FillRect(0, 111, 0, 188, 30, 0x000000);
    gCurrEditStep = editorStepOfFrame(frame);
    long percent = gFrameCount > 0 ? (long)(((int64_t)frame * 100 + 100) / gFrameCount) : 0;
    char title[80];
    snprintf(title, sizeof title, " Step %d (%ld %%)", gCurrEditStep, percent);
    pag_DrawTextOnBuff(0, 135, 0, title, 3, 0xFFFFFF);
}

void drawFrameImage(int frame) {
    // Whatever was drawn over the image area last time (the error report, a
    // message) must not outlive this picture where a small image leaves room.
    int width = gpal_ImageBuffSize[0][0], height = gpal_ImageBuffSize[0][1];
    pag_FillRect(0, gEdSizes[0], 0, width - gEdSizes[0], height, 0x000000);

    bool known = frame >= 0 && frame < gFrameCount;
    bool rebuilt = known && bufferPresent(1) && rebuildFrameIntoBuffer1(frame);
    demoLoadFrameInstructionsToMemory(frame);
    if (!bufferPresent(1)) return;
    if (known && !rebuilt) {
        // The picture left in buffer 1 belongs to another frame: editing
        // boxes over it would mislead, so the image says what is wrong.
        pag_FillRect(1, 0, 0, gpal_ImageBuffSize[1][0], gpal_ImageBuffSize[1][1], 0x000000);
        PalRect target = {gEdSizes[0], gEdSizes[1], gEdSizes[2], gEdSizes[3]};
        pal_ScaleBufferOntoMainBuffer(1, &target);
        char text[120];
        frameNotRebuiltText(frame, text, sizeof text);
        pag_DrawTextOnBuff(0, gEdSizes[0] + 10, gEdSizes[1] + 10, text, 2, 0xFFFFFF);
        return;
    }
    demoDrawRedInstructionBoxes(1);
    demoDrawSpeakerNotes(frame);
    PalRect target = {gEdSizes[0], gEdSizes[1], gEdSizes[2], gEdSizes[3]};
    pal_ScaleBufferOntoMainBuffer(1, &target);
}

}  // namespace

void drawEditor(int frame, int keepRange) {
    char from[kRangeChars + 1] = "", to[kRangeChars + 1] = "";
    if (keepRange == 1) {
        if (pal_GetMarkedTextEditBounded("FromFrameEditBox", from, sizeof from) < 0) from[0] = 0;
        if (pal_GetMarkedTextEditBounded("ToFrameEditBox", to, sizeof to) < 0) to[0] = 0;
    }
    pal_UnmarkAllClickableRects();
    if (!bufferPresent(0)) {
        gCurrEditStep = editorStepOfFrame(frame);
        demoLoadFrameInstructionsToMemory(frame);
        return;
    }

    drawStepTitle(frame);
    int height = gpal_ImageBuffSize[0][1];
    pag_FillRect(0, 0, 31, 160, height - 31, 0x444444);
    manageEditorLeftList(frame, nullptr);

    drawFrameImage(frame);

    editorButtonBlueGrey("Help", 185, 50, 90, 24);
    editorButtonBlueGrey("Exit", 290, 50, 90, 24);
    editorButtonSave(185, 85, 90, 24);
    editorButtonBlueGrey("TestRun", 290, 85, 90, 24);

    drawEditorTabs(frame, from, to);
}
