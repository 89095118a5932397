// Steps and the editor's frame list: a frame whose first instruction is a
// click or a right click ends a step; the dark column on the left lists the
// frames of the shown frame's step and maps list rows back to frames.
#include <cstdio>
#include <cstring>

#include "editor/edit/editor_window.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"

namespace {

const int kListTop = 31;
const int kRowHeight = 22;

// First instruction of every frame in table order (-1: none), built once per
// question so that a step costs one pass over the table instead of one pass
// per candidate frame.
int sFirstInstr[DEMO_MAX_FRAMES];

void indexFirstInstructions() {
    for (int f = 0; f < gFrameCount; f++) sFirstInstr[f] = -1;
    for (int r = 0; r < gInstrCount; r++) {
        int f = gInstrData[r].frame;
        if (f >= 0 && f < gFrameCount && sFirstInstr[f] < 0) sFirstInstr[f] = r;
    }
}

bool isClickType(int type) { return type == 'L' || type == 'R'; }

bool endsStep(int f) {
    return f >= 0 && f < gFrameCount && sFirstInstr[f] >= 0 &&
           isClickType(gInstrData[sFirstInstr[f]].type);
}

struct StepBounds {
    int first, last;
};

// The step that holds frame F. Leaves gCurrInstrList as the list of the
// last frame examined, as callers of the list have always found it.
StepBounds stepOf(int F) {
    indexFirstInstructions();
    int start = 0, end = gFrameCount - 1, examined = -1;
    bool frameZeroClicks = false;
    for (int r = 0; r < gInstrCount; r++) {
        if (!isClickType(gInstrData[r].type)) continue;
        int f = gInstrData[r].frame;
        if (f == 0) frameZeroClicks = true;
        if (f > 0 && f < F && f > start) {
            examined = f;
            if (endsStep(f)) start = f;
        }
        if (f >= F && f < end) {
            examined = f;
            if (endsStep(f)) end = f;
        }
    }
    if (examined >= 0) demoLoadFrameInstructionsToMemory(examined);
    StepBounds b;
    if (start > 0)
        b.first = start + 1;
    else
        b.first = (F > 0 && frameZeroClicks) ? 1 : 0;
    b.last = end;
    return b;
}

int windowHeight() {
    if (gpal_ImageBuffBits[0] && gpal_ImageBuffSize[0][1] > 0) return gpal_ImageBuffSize[0][1];
    return gEdSizes[7];
}

// The frames the list shows for frame F of step b.
StepBounds shownRows(int F, StepBounds b) {
    int R = (windowHeight() - 27) / kRowHeight;
    if (R < 1) R = 1;
    if (b.last - b.first < R) return b;
    if (b.last - R < F) return {b.last - R + 1, b.last};
    return {F, F + R - 1};
}

// A timed wait under half a second named "wait" is one the author rarely
// needs to look at: it is listed in grey.
bool isQuickWait(int frame, const char* name) {
    if (strcmp(name, "wait") != 0) return false;
    int count = 0, only = -1;
    for (int r = 0; r < gInstrCount; r++) {
        if (gInstrData[r].frame != frame) continue;
        if (++count > 1) return false;
        only = r;
    }
    if (count != 1) return false;
    const InstrRecord& in = gInstrData[only];
    return in.type == 'T' && in.target == -1 && in.left < 500;
}

void drawList(int F) {
    StepBounds step = stepOf(F);
    StepBounds rows = shownRows(F, step);
    char name[DEMO_TEXT_BYTES];
    char text[DEMO_TEXT_BYTES + 40];
    for (int j = rows.first; j <= rows.last && j < gFrameCount; j++) {
        if (j < 0) continue;
        int64_t slot = gFrameData[j].nameText;
        if (slot < DEMO_TEXT_FIRST || demoGetTextValue((int)slot, name) != 0) name[0] = 0;
        snprintf(text, sizeof text, "%lld: %s", (long long)gFrameData[j].frameNumber, name);
        int colour = 0xFFFFFF;
        if (j == F)
            colour = 0xDADF11;
        else if (isQuickWait(j, name))
            colour = 0xAAAAAA;
        pag_DrawTextOnBuff(0, 5, kListTop + kRowHeight * (j - rows.first), text, 2, colour);
    }
    if (rows.first != step.first) pag_DrawTextOnBuff(0, 149, 23, "+", 3, 0xFFFFFF);
    if (rows.last != step.last) pag_DrawTextOnBuff(0, 149, windowHeight() - 20, "+", 3, 0xFFFFFF);
}

int frameAtRow(int F, int y) {
    if (y < kListTop) return -1;
    StepBounds rows = shownRows(F, stepOf(F));
    int frame = rows.first + (y - kListTop) / kRowHeight;
    if (frame > rows.last || frame >= gFrameCount) return -1;
    return frame;
}

}  // namespace

int manageEditorLeftList(int frame, const int* request) {
    if (!request) {
        drawList(frame);
        return 0;
    }
    if (request[0] == -1) return stepOf(frame).first;
    if (request[0] == -2) return stepOf(frame).last;
    if (request[0] < 0) return 0;
    return frameAtRow(frame, request[1]);
}

int editorStepOfFrame(int frame) {
    if (gFrameCount <= 0 || frame <= 0) return 1;
    indexFirstInstructions();
    int step = 1;
    for (int f = 0; f < frame && f < gFrameCount; f++)
        if (endsStep(f)) step++;
    return step;
}

void updateStepNumber() { gCurrEditStep = editorStepOfFrame(gCurrEditFrame); }
