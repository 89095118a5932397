// The image-click screen: the press decides what the drag does (move the
// note, drag a box corner, or draw a new box), every drag event redraws the
// frame image from the recording with the note or a rubber band, and the
// release changes the tables and hands the window back to the editor (or,
// for a short click on the note, to the note editor).
#include "editor/edit/image_clicks_screen.h"

#include <chrono>
#include <cstdlib>

#include "editor/edit/editor_window.h"
#include "editor/edit/image_clicks_boxes.h"
#include "editor/edit/note_editor_screen.h"
#include "editor/present/run_demo.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/boxes_notes.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"

namespace {

enum { MODE_NEW_BOX = 997, MODE_NOTE = 998, MODE_ENTERED = 999, LAST_HINTED_BOX = 98 };

int64_t monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t (*sClock)() = monotonicMs;
int64_t sPressMs = 0;

PalRect imageRect() { return {gEdSizes[0], gEdSizes[1], gEdSizes[2], gEdSizes[3]}; }

bool frameShown() { return gCurrEditFrame >= 0 && gCurrEditFrame < gFrameCount; }

bool bufferOnePresent()
{
    return gpal_ImageBuffBits[1] != nullptr && gpal_ImageBuffSize[1][0] > 0 &&
           gpal_ImageBuffSize[1][1] > 0;
}

// The shown frame from the recording into buffer 1, without its red boxes.
void rebuildFrame()
{
    if (!frameShown() || !bufferOnePresent()) return;
    // Boxes are never drawn over another frame's picture: a frame the
    // recording cannot give stays black, as the editor shows it.
    if (!rebuildFrameIntoBuffer1(gCurrEditFrame))
        pag_FillRect(1, 0, 0, gpal_ImageBuffSize[1][0], gpal_ImageBuffSize[1][1], 0x000000);
}

void showImage(bool copyToWindow)
{
    const PalRect r = imageRect();
    if (bufferOnePresent()) pal_ScaleBufferOntoMainBuffer(1, &r);
    if (copyToWindow) pal_UpdateWindowFromBuffer(&r);
}

void rubberBand(int x0, int y0, int x1, int y1)
{
    if (!bufferOnePresent()) return;
    int left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    int top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
    pag_InvertDashedRectOutline(1, left, top, right - left, bottom - top);
}

// The note is only there to grab when the shown frame has one on screen;
// the last note drawn may belong to another frame.
bool pressOnNote(int x, int y)
{
    if (!frameShown()) return false;
    int64_t slot = gFrameData[gCurrEditFrame].noteText;
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST || gTxtRecData[slot][0] != 1 ||
        gTxtRecVals[slot][0] == 0)
        return false;
    return x >= gNoteRect[0] && x <= gNoteRect[0] + gNoteRect[2] && y >= gNoteRect[1] &&
           y <= gNoteRect[1] + gNoteRect[3];
}

void press()
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    const int at[2] = {gEditorClickPt[0], gEditorClickPt[1]};
    if (frameShown()) demoLoadFrameInstructionsToMemory(gCurrEditFrame);

    if (pressOnNote(at[0], at[1])) {
        const FrameRecord& fr = gFrameData[gCurrEditFrame];
        gEditorClickPt[2] = MODE_NOTE;
        gEditorClickPt[3] = (int)fr.noteX;
        gEditorClickPt[4] = (int)fr.noteY;
        gEditorClickPt[5] = at[0] - gNoteRect[0];
        gEditorClickPt[6] = at[1] - gNoteRect[1];
    } else {
        int anchor[2], grabbed[2];
        const int k = frameShown() ? imageFindCorner(at, anchor, grabbed) : -1;
        rebuildFrame();
        if (k >= 0) {
            gEditorClickPt[2] = k;
            gEditorClickPt[0] = anchor[0];
            gEditorClickPt[1] = anchor[1];
            gEditorClickPt[3] = grabbed[0];
            gEditorClickPt[4] = grabbed[1];
            rubberBand(grabbed[0], grabbed[1], anchor[0], anchor[1]);
            showImage(true);
        } else {
            gEditorClickPt[2] = MODE_NEW_BOX;
            gEditorClickPt[3] = at[0];
            gEditorClickPt[4] = at[1];
            showImage(false);
        }
    }
    sPressMs = sClock();
}

void deleteHint(int bandTop)
{
    const char* hint = "To DELETE the red box, drag the corner until the box is very small";
    const int top = bandTop >= 100 ? 30 : gEdSizes[3] - 70;
    pag_FillRoundedRect(0, 430, top, pal_GetTextWidth(hint, 2) + 20, 31, 0x444444);
    pag_DrawTextOnBuff(0, 440, top + 3, hint, 2, 0xFFFFFF);
}

void drag(int wx, int wy)
{
    int p[2];
    imagePointOf(wx, wy, p);
    const int mode = gEditorClickPt[2];
    if (mode == MODE_NOTE) {
        if (!frameShown()) return;
        FrameRecord& fr = gFrameData[gCurrEditFrame];
        fr.noteX = (int64_t)p[0] - gEditorClickPt[5];
        fr.noteY = (int64_t)p[1] - gEditorClickPt[6];
        rebuildFrame();
        if (bufferOnePresent()) demoDrawSpeakerNotes(gCurrEditFrame);
        showImage(true);
        return;
    }
    gEditorClickPt[3] = p[0];
    gEditorClickPt[4] = p[1];
    const int ax = gEditorClickPt[0], ay = gEditorClickPt[1];
    rebuildFrame();
    rubberBand(ax, ay, p[0], p[1]);
    showImage(false);
    if (mode >= 0 && mode <= LAST_HINTED_BOX) deleteHint(ay < p[1] ? ay : p[1]);
    const PalRect r = imageRect();
    pal_UpdateWindowFromBuffer(&r);
}

// The box that the press grabbed, as listed at the press; -1 when gone.
int grabbedInstruction(int k)
{
    if (k < 0 || k >= DEMO_INSTR_LIST - 1) return -1;
    for (int j = 0; j <= k; j++)
        if (gCurrInstrList[j] == -1) return -1;
    const int index = gCurrInstrList[k];
    return index >= 0 && index < gInstrCount ? index : -1;
}

void release(int wx, int wy)
{
    int p[2];
    imagePointOf(wx, wy, p);
    const int mode = gEditorClickPt[2];
    const int a[2] = {gEditorClickPt[0], gEditorClickPt[1]};
    const int64_t dx = llabs((int64_t)p[0] - a[0]), dy = llabs((int64_t)p[1] - a[1]);
    const int64_t elapsed = sClock() - sPressMs;
    gPendingSave++;

    if (mode == MODE_NOTE) {
        if (dx <= 3 && dy <= 3 && elapsed <= 1000) {
            pal_SetNewEventHandler(editSpeakerNoteHandler);
            return;
        }
        imageShareNotePosition(gCurrEditFrame);
    } else if (mode == MODE_NEW_BOX) {
        if (dx < 9 || dy < 8 || !frameShown()) {
            gEditorClickPt[8] = -1;
            if (gPendingSave > 0) gPendingSave--;
        } else {
            imageAddClickBox(gCurrEditFrame, a, p);
        }
    } else {
        const int instr = grabbedInstruction(mode);
        if (instr < 0) {
            // Nothing was grabbed after all: nothing changed.
            if (gPendingSave > 0) gPendingSave--;
        } else {
            const InstrRecord old = gInstrData[instr];
            InstrRecord shape = old;
            imageDragRect(a, p, &shape);
            gEditorClickPt[8] = 0;
            if ((int64_t)shape.right - shape.left + shape.bottom - shape.top < 24)
                imageDeleteBox(instr, old);
            else
                gEditorClickPt[8] = imageResizeBox(instr, shape);
        }
    }
    pal_SetNewEventHandler(editDemoHandler);
}

// The close box in the middle of a press: a dragged note is already at its
// new place in the frame's record, so the move is finished as a release
// would finish it and counted; a rubber band has changed nothing yet and
// is dropped.
int closeBox()
{
    if (gEditorClickPt[2] == MODE_NOTE && frameShown()) {
        const FrameRecord& fr = gFrameData[gCurrEditFrame];
        if ((int)fr.noteX != gEditorClickPt[3] || (int)fr.noteY != gEditorClickPt[4]) {
            imageShareNotePosition(gCurrEditFrame);
            gPendingSave++;
        }
    }
    return editorCloseRequested();
}

}  // namespace

void imageClicksSetClock(int64_t (*nowMs)()) { sClock = nowMs ? nowMs : monotonicMs; }

int imageClickHandler(PalEvent* event, char* name)
{
    (void)name;
    switch (event->code) {
    case PAL_EV_INIT:
        press();
        break;
    case PAL_EV_MOUSEMOVE:
        drag(event->x, event->y);
        break;
    case PAL_EV_MOUSEUP:
        release(event->x, event->y);
        break;
    case PAL_EV_CLOSED:
        return closeBox();
    default:
        break;
    }
    return 1;
}
