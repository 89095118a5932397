// Presenting a stored demo in the editor: the frame view `loadDemoFrame`
// (rebuild, wait timer, guides, status line, history) and screen 40.
#include "editor/present/run_demo.h"

#include <cstdio>
#include <cstring>

#include "engine/boxes_notes.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/glide.h"
#include "engine/match.h"
#include "engine/presenting.h"
#include "engine/recording.h"

namespace {

const int kStatusBoxTop = 0x515655;
const int kStatusBoxBottom = 0x000000;
const int kWhite = 0xFFFFFF;

// Type letter of the first instruction of `frame` in table order, 0 if none.
int firstInstrTypeOfFrame(int frame) {
    // Both limits apply, so a count larger than the table's capacity cannot take the scan past its
    // end.
    for (int k = 0; k < gInstrCount && k < DEMO_MAX_INSTRS; k++)
        if (gInstrData[k].frame == frame) return gInstrData[k].type;
    return 0;
}

// Reads the list that demoLoadFrameInstructionsToMemory filled last, so the answer belongs to the
// frame loaded last. An empty list starts with -1 and gives nullptr.
const InstrRecord* firstListedInstr() {
    int index = gCurrInstrList[0];
    if (index < 0 || index >= gInstrCount || index >= DEMO_MAX_INSTRS) return nullptr;
    return &gInstrData[index];
}

bool buffer1Present() {
    return gpal_ImageBuffBits[1] != nullptr && gpal_ImageBuffSize[1][0] > 0 &&
           gpal_ImageBuffSize[1][1] > 0;
}

void drawStatusLine(int frame) {
    char line[DEMO_TEXT_BYTES + 120];
    presentStatusLineText(frame, line, sizeof line);
    // The text is measured in the same size, 2, in which it is drawn below, so the box follows the
    // length of the line.
    pag_FillGradientRoundedRect(1, 5, 2, pal_GetTextWidth(line, 2) + 20, 22, kStatusBoxTop,
                                kStatusBoxBottom);
    pag_DrawTextOnBuff(1, 10, 2, line, 2, kWhite);
}

// Timed frames and the click frame of a mouseover pair stay off the history,
// so walking back lands on frames the presenter acted on.
void pushHistory(int frame) {
    // The type comes from the current instruction list, so the list must already be that of
    // `frame` when this runs.
    int t = firstListedInstr() ? firstListedInstr()->type : 0;
    if (t == 'T') return;
    // With frame 6 opening on 'M' and frame 7 on 'L', frame 7 is left out and frame 6 stays the
    // newest entry.
    if (frame > 0 && t == 'L' && firstInstrTypeOfFrame(frame - 1) == 'M') return;
    // The ranges overlap, hence memmove; the oldest entry drops off the end.
    memmove(&gHistoryStack[1], &gHistoryStack[0], sizeof(int) * (DEMO_HISTORY - 1));
    gHistoryStack[0] = frame;
    printf("INTOHIST:%d=%lld", frame, (long long)gFrameData[frame].frameNumber);
}

int loadAndRedraw(int frame, const int* rect) {
    // Only a failed rebuild ends the presentation. An index outside the table also comes back as a
    // redraw, with the earlier frame still the current one.
    if (loadDemoFrame(frame, rect) == FRAME_NOT_REBUILT) return PRESENT_BROKEN;
    return PAL_REDRAW;
}

// Timer 2 takes the presenting window back to the demo start screen when its
// first frame failed: the init event itself cannot leave the window. It
// repeats because ticks are lost while the alert is up.
const int kLeaveTimer = 2;
const int kLeaveTickMs = 50;

int leavePresenting(PalEvent* event) {
    // All timers go first, so that neither a pending wait nor the repeating leave timer fires once
    // buffer 1 is gone.
    pal_DisableAllTimers();
    pal_DestroyWinBuff(1);
    event->code = 35;
    return PAL_LEAVE;
}

int homeFrameIndex() {
    // The header holds a frame number, not an index, so it has to be looked up; when no frame
    // carries it, the first frame serves as home.
    for (int f = 0; f < gFrameCount; f++)
        if (gFrameData[f].frameNumber == gHeaderData[2]) return f;
    return 0;
}

int specialKey(int key, const int* rect) {
    switch (key) {
    case DEMO_KEY_TAB: {
        // A negative answer means there is no frame to go to, and the picture stays as it is.
        int frame = demoSmoothMouseMoveToDefaultLoc();
        return frame >= 0 ? loadAndRedraw(frame, rect) : 1;
    }
    case DEMO_KEY_ESC:
        return PRESENT_LEAVE;
    case DEMO_KEY_HOME:
        return loadAndRedraw(homeFrameIndex(), rect);
    case DEMO_KEY_F1:
        demoToggleBoxesAndNotes();
        return loadAndRedraw(gCurrShownFrame, rect);
    case DEMO_KEY_F4:
        // The flag flips between 1 and -1, and drawing tests for 1. The frame is loaded again
        // because notes are painted into buffer 1 over the picture: only a fresh rebuild removes
        // them. The reload also starts the frame's wait from the beginning.
        gPlayerFlags[4] = -gPlayerFlags[4];
        return loadAndRedraw(gCurrShownFrame, rect);
    case DEMO_KEY_F5:
        gPlayerFlags[0] = -gPlayerFlags[0];
        return loadAndRedraw(gCurrShownFrame, rect);
    default:
        return 1;
    }
}

// Timer 1: the shown frame's first wait leads on; a wait that belongs to a
// frame no longer shown changes nothing.
int waitTimerTick(const int* rect) {
    const InstrRecord* wait = demoFirstListedWait();
    if (!wait) return 1;
    if (wait->frame != gCurrShownFrame) return PAL_REDRAW;
    return loadAndRedraw(demoResolveTarget(wait, gCurrShownFrame), rect);
}

}  // namespace

// Call this after the frame's instructions are loaded: the waiting part is taken from the current
// list, not looked up by `frame`. The plain form is written first and stands when the list is
// empty or the type has no wording of its own.
void presentStatusLineText(int frame, char* line, int size) {
    if (size <= 0) return;
    line[0] = 0;
    if (frame < 0 || frame >= gFrameCount) return;
    char name[DEMO_TEXT_BYTES];
    name[0] = 0;
    int64_t slot = gFrameData[frame].nameText;
    // A slot outside the text store, or one that cannot be read, gives an empty name instead of a
    // failed line.
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST || demoGetTextValue((int)slot, name) != 0)
        name[0] = 0;
    long long number = (long long)gFrameData[frame].frameNumber;

    snprintf(line, size, "Frame: '%lld: %s'", number, name);
    const InstrRecord* first = firstListedInstr();
    if (first) {
        switch (first->type) {
        case 'K':
            // For a key instruction `left` holds the key code, and 0 accepts any key.
            if (first->left != 0)
                snprintf(line, size, "Frame: '%lld: %s' - Waiting for Key Press: %ld", number,
                         name, (long)first->left);
            else
                snprintf(line, size, "Frame: '%lld: %s' - Waiting for Any Key Press", number,
                         name);
            break;
        case 'T':
            // For a wait `left` holds milliseconds: 2500 is shown as 2.50.
            snprintf(line, size, "Frame: '%lld: %s' - Waiting %.2f Seconds", number, name,
                     first->left / 1000.0);
            break;
        case 'E':
            snprintf(line, size, "Frame: '%lld: %s' - Waiting for Mouse Out", number, name);
            break;
        case 'L':
            snprintf(line, size, "Frame: '%lld: %s' - Waiting for Click", number, name);
            break;
        case 'M':
            snprintf(line, size, "Frame: '%lld: %s' - Waiting for Mouseover", number, name);
            break;
        case 'R':
            snprintf(line, size, "Frame: '%lld: %s' - Waiting for RightClick", number, name);
            break;
        case 'U':
            snprintf(line, size, "Frame: '%lld: %s' - Waiting for UpClick", number, name);
            break;
        default:
            break;
        }
        // Replaces whatever wait was written above. In a demo of 10 frames this applies from index
        // 9; a last frame without instructions keeps the plain form.
        if (first->frame >= gFrameCount - 1)
            snprintf(line, size, "Frame: '%lld: %s' - End of Demo", number, name);
    }
}

void frameNotRebuiltText(int frame, char* out, int size) {
    // An index outside the table has no frame number, so the index itself is printed.
    long long number = frame >= 0 && frame < gFrameCount ? (long long)gFrameData[frame].frameNumber : frame;
    snprintf(out, size, "Frame #%lld cannot be rebuilt from the recording", number);
}

bool rebuildFrameIntoBuffer1(int frame) {
    char path[DEMO_PATH_BYTES];
    // The index is checked before the table is read, and the path is built before the rebuild uses
    // it; a failure at any step gives false.
    return frame >= 0 && frame < gFrameCount && recDemoFilePath(path, gCurrDemoName, ".DMR") == 0 &&
           demoRecFrameCroppedToPALbuff(path, gFrameData[frame].baseOffset, gFrameData[frame].recordOffset,
                                        1) >= 0;
}

// Shows frame i and makes it the current one. When the rebuild fails, the instruction list, the
// current frame and the history all stay those of the earlier frame, but its wait timer is already
// stopped.
int loadDemoFrame(int i, const int* rect) {
    if (i < 0 || i >= gFrameCount) {
        printf("BadFrameRequest:%d ", i);
        return FRAME_NOT_IN_TABLE;
    }
    // The earlier frame's wait must not fire while this one is loading or while the alert is up.
    pal_DisableTimer(1);
    printf("\n>>>loadDemoFrame:%d='%lld' ", i, (long long)gFrameData[i].frameNumber);

    // The previous frame's picture under this frame's boxes and note would
    // show the presenter a wrong screen without a word.
    bool rebuilt = buffer1Present() && rebuildFrameIntoBuffer1(i);
    if (!rebuilt && buffer1Present()) {
        char text[120];
        frameNotRebuiltText(i, text, sizeof text);
        printf("%s ", text);
        fflush(stdout);
        pal_Alert(0, "Damaged Recording", text);
        return FRAME_NOT_REBUILT;
    }

    // Must come before the timer loop, the status line and pushHistory, which all read this list.
    demoLoadFrameInstructionsToMemory(i);
    for (int k = 0; k < DEMO_INSTR_LIST && gCurrInstrList[k] != -1; k++) {
        int index = gCurrInstrList[k];
        if (index >= 0 && index < gInstrCount && gInstrData[index].type == 'T')
            pal_SetTimer(1, gInstrData[index].left, 0);
    }

    if (buffer1Present()) {
        // Everything is painted into buffer 1 before it is scaled, so boxes, note and status line
        // scale with the picture; the status line comes last and lies on top.
        if (gPlayerFlags[0] == 1) demoDrawRedInstructionBoxes(0);
        if (gPlayerFlags[4] == 1) demoDrawSpeakerNotes(i);
        if (gPlayerFlags[2] == 1) drawStatusLine(i);
        PalRect target;
        if (rect)
            target = {rect[0], rect[1], rect[2], rect[3]};
        else
            target = {0, 0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1]};
        if (gpal_ImageBuffBits[0]) pal_ScaleBufferOntoMainBuffer(1, &target);
    }

    // Set only once the frame is loaded; waitTimerTick compares against it to ignore waits of
    // other frames.
    gCurrShownFrame = i;
    pushHistory(i);
    fflush(stdout);
    return FRAME_SHOWN;
}

int presentDemoEvent(PalEvent* event, const int* rect) {
    MatchResult match = {0, 0};
    switch (event->code) {
    case PAL_EV_MOUSEDOWN:
        printf(" CLICK ");
        demoCheckMatchingLeftClickInstruction(event, &match);
        break;
    case PAL_EV_RIGHTCLICK:
        printf(" RightCLICK ");
        demoCheckMatchingRightClickInstruction(event, &match);
        break;
    case PAL_EV_MOUSEMOVE:
        demoCheckMatchingMouseMoveInstruction(event, &match);
        break;
    case PAL_EV_KEY:
        demoCheckMatchingKeyboardInstruction(event, &match);
        // Kind 2 is a presenter's key rather than a step of the demo; kind 1, handled below,
        // carries the index of the frame to load.
        if (match.kind == 2) return specialKey(match.value, rect);
        break;
    case PAL_EV_TIMER:
        return event->x == 1 ? waitTimerTick(rect) : 1;
    default:
        return 1;
    }
    if (match.kind == 1) return loadAndRedraw(match.value, rect);
    return 1;
}

int runDemoHandler(PalEvent* event, char* name) {
    if (event->code == PAL_EV_INIT) {
        demoBeginPresentation();
        if (loadDemoFrame(0, nullptr) == FRAME_NOT_REBUILT) {
            pag_FillRect(0, 0, 0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1], 0x000000);
            pal_SetTimer(kLeaveTimer, kLeaveTickMs, 1);
        }
        return PAL_REDRAW;
    }
    // Tested before presentDemoEvent, which ignores every timer except 1.
    if (event->code == PAL_EV_TIMER && event->x == kLeaveTimer) return leavePresenting(event);
    int answer = presentDemoEvent(event, nullptr);
    if (answer == PRESENT_LEAVE || answer == PRESENT_BROKEN) return leavePresenting(event);
    return answer;
}
