// The presenter's frame view: a frame from the package into buffer 1, its
// wait timer, red boxes, speaker note and status line, the scaled copy into
// the window, and the history push.
#include <cstdio>
#include <cstring>

#include "engine/boxes_notes.h"
#include "engine/demo_model.h"
#include "presenter/presenter.h"

namespace {

const int kStatusTop = 0x515655;
const int kStatusBottom = 0x000000;
const int kWhite = 0xFFFFFF;
const int kStatusFont = 2;

// Gives null for an unused slot as well as for a bad position: -1 in the list fails the index
// check. An empty list therefore shows up as listed(0) being null.
const InstrRecord* listed(int position) {
    if (position < 0 || position >= DEMO_INSTR_LIST) return nullptr;
    int index = gCurrInstrList[position];
    if (index < 0 || index >= gInstrCount || index >= DEMO_MAX_INSTRS) return nullptr;
    return &gInstrData[index];
}

// Type of the first instruction of `frame` in table order, 0 when it has none.
int firstTypeOfFrame(int frame) {
    for (int k = 0; k < gInstrCount && k < DEMO_MAX_INSTRS; k++)
        if (gInstrData[k].frame == frame) return gInstrData[k].type;
    return 0;
}

// Timed frames and the click frame of a mouseover pair stay off the history,
// so walking back lands on frames the presenter acted on.
void pushHistory(int frame) {
    // Reads the list that demoLoadFrameInstructionsToMemory filled, so the push has to come after
    // that call for the same frame.
    const InstrRecord* first = listed(0);
    int type = first ? first->type : 0;
    if (type == 'T') return;
    // The list covers just the frame on show, so the frame before is looked up in the whole table.
    // If frame 4 begins with 'M' and frame 5 with 'L', frame 5 is not pushed.
    if (type == 'L' && frame > 0 && firstTypeOfFrame(frame - 1) == 'M') return;
    // Slot 0 is the newest entry and the oldest drops off the end. The two ranges overlap, hence
    // memmove.
    memmove(&gHistoryStack[1], &gHistoryStack[0], sizeof(int) * (DEMO_HISTORY - 1));
    gHistoryStack[0] = frame;
}

void drawStatusLine(int frame) {
    char text[200];
    presenterStatusText(frame, text, sizeof text);
    // The bar is as wide as the measured text plus 20, so measuring and drawing must use the same
    // font.
    pag_FillGradientRoundedRect(1, 5, 2, pal_GetTextWidth(text, kStatusFont) + 20, 22, kStatusTop,
                                kStatusBottom);
    pag_DrawTextOnBuff(1, 10, 2, text, kStatusFont, kWhite);
}

}  // namespace

// The plain text is written first and then overwritten, so an empty list or a type not handled
// below still leaves a valid line.
void presenterStatusText(int f, char* out, int size) {
    if (size <= 0) return;
    const InstrRecord* first = listed(0);
    snprintf(out, size, "Frame: %d", f);
    if (first) {
        switch (first->type) {
        case 'K':
            if (first->left != 0)
                snprintf(out, size, "Frame: '%d' - Waiting for Key Press: %ld", f,
                         (long)first->left);
            else
                snprintf(out, size, "Frame: '%d' - Waiting for Any Key Press", f);
            break;
        case 'T':
            // The wait is held in milliseconds: 2500 prints as 2.50.
            snprintf(out, size, "Frame: '%d' - Waiting %.2f Seconds", f, first->left / 1000.0);
            break;
        case 'L': snprintf(out, size, "Frame: '%d' - Waiting for Click", f); break;
        case 'M': snprintf(out, size, "Frame: '%d' - Waiting for Mouseover", f); break;
        case 'R': snprintf(out, size, "Frame: '%d' - Waiting for RightClick", f); break;
        case 'U': snprintf(out, size, "Frame: '%d' - Waiting for UpClick", f); break;
        case 'E': snprintf(out, size, "Frame: '%d' - Waiting for Mouse Out", f); break;
        default: break;
        }
    }
    // Comes last so that it wins over the wait texts: with 10 frames, frame 9 reads "End of Demo"
    // whatever it waits for.
    if (f == gFrameCount - 1) snprintf(out, size, "Frame: '%d' - End of Demo", f);
}

// A frame out of range returns before anything changes, so the picture, the wait timer, the
// history and gCurrShownFrame stay as they were. A null rect scales the frame over the whole of
// buffer 0.
void loadDemoFrame(int f, const int* rect) {
    if (f < 0 || f >= gFrameCount) {
        printf("BadFrameRequest:%d ", f);
        fflush(stdout);
        return;
    }
    // Timer 1 still belongs to the previous frame's wait; left running, it could fire for a frame
    // that has no wait.
    pal_DisableTimer(1);
    pkgFrameToBuff(f);

    demoLoadFrameInstructionsToMemory(f);
    for (int k = 0; k < DEMO_INSTR_LIST && gCurrInstrList[k] != -1; k++) {
        const InstrRecord* in = listed(k);
        if (in && in->type == 'T') pal_SetTimer(1, in->left, 0);
    }

    // Without buffer 1 there is nothing to draw on, but the instructions, the timer and the
    // history are still kept up.
    if (gpal_ImageBuffBits[1]) {
        // The settings file's "no guides" value overrides both flags. The status line is outside
        // this test and follows its own flag.
        if (gDemoPackageVals[2] != 1) {
            if (gPlayerFlags[0] == 1) demoDrawRedInstructionBoxes(0);
            if (gPlayerFlags[4] == 1) demoDrawSpeakerNotes(f);
        }
        if (gPlayerFlags[2] == 1) drawStatusLine(f);
        PalRect target = {0, 0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1]};
        if (rect) target = {rect[0], rect[1], rect[2], rect[3]};
        // Boxes, notes and status line are already in buffer 1 here, so they are scaled together
        // with the frame.
        if (gpal_ImageBuffBits[0]) pal_ScaleBufferOntoMainBuffer(1, &target);
    }
    gCurrShownFrame = f;
    pushHistory(f);
}
