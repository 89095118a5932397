// Mouseover pairs: choosing which frame of a step waits for the pointer to
// enter the click box (the frames between it and the click frame go), and
// turning a mouseover back into a plain click (Control+C).
#include <cstdio>

#include "editor/edit/frame_table_edits.h"
#include "editor/edit/step_edits_ops.h"
#include "editor/edit/step_edits_tables.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"

namespace {

// The old mouseover frame's instructions while the frames around it change.
// Room for every instruction of the table, so that none is ever dropped.
InstrRecord sCopy[DEMO_MAX_INSTRS];
int sCopyCount = 0;

int stepEdge(int request)
{
    const int ask[2] = {request, 0};
    return manageEditorLeftList(gCurrEditFrame, ask);
}

long long numberOf(int frame) { return (long long)gFrameData[frame].frameNumber; }

// false after the alert that tells the author which frames may be chosen.
bool numberInsideStep(int first, int last, int64_t number)
{
    if (number >= numberOf(first) && number < numberOf(last)) return true;
    char text[160];
    if (first >= last) {
        pal_Alert(0, "No Frames in the Step", "This Step has no frames to use for Mouseover");
        return false;
    }
    if (first == last - 1)
        snprintf(text, sizeof text, "%lld is the only frame available in the Step",
                 numberOf(first));
    else
        snprintf(text, sizeof text, "Please choose a frame from %lld to %lld", numberOf(first),
                 numberOf(last - 1));
    pal_Alert(0, number == numberOf(last) ? "Already a Click" : "Frame is outside the Step", text);
    return false;
}

void copyInstructionsOf(int frame)
{
    sCopyCount = 0;
    for (int r = 0; r < gInstrCount; r++)
        if (gInstrData[r].frame == frame) sCopy[sCopyCount++] = gInstrData[r];
}

// The copy's targets follow the frames that leave the table, as the table's
// own instructions do; otherwise a kept click would lead n frames too far.
void renumberCopyAfterRemoving(int index)
{
    for (int k = 0; k < sCopyCount; k++) {
        int32_t& t = sCopy[k].target;
        if (t >= index && t > 0) t--;
    }
}

// Both frames of the pair show one note: the click frame's when it has one.
void shareNote(int m, int K)
{
    FrameRecord& over = gFrameData[m];
    FrameRecord& click = gFrameData[K];
    if (click.noteText <= 0) {
        if (over.noteText > 0) {
            click.noteText = over.noteText;
            click.noteX = over.noteX;
            click.noteY = over.noteY;
        } else {
            click.noteText = editStoreNewText("Click in a red box");
        }
    }
    if (over.noteText != click.noteText) {
        int64_t old = over.noteText;
        over.noteText = click.noteText;
        over.noteX = click.noteX;
        over.noteY = click.noteY;
        editGiveUpSlot(old, -1);
    }
}

void setLeaveInstruction(int K, int m, const InstrRecord& box)
{
    InstrRecord leave = {K, m, 'E', box.left, box.top, box.right, box.bottom};
    for (int r = 0; r < gInstrCount; r++) {
        if (gInstrData[r].frame == K && gInstrData[r].type == 'E') {
            gInstrData[r] = leave;
            return;
        }
    }
    editAppendInstr(leave);
}

void setEnterInstruction(int m, const InstrRecord& box)
{
    if (sCopyCount == 0) {
        int first = editFirstInstrOf(m);
        InstrRecord enter = {m, -1, 'M', box.left, box.top, box.right, box.bottom};
        // A frame without instructions still gets the pair's way forward.
        if (first < 0)
            editAppendInstr(enter);
        else
            gInstrData[first] = enter;
        return;
    }
    for (int r = gInstrCount - 1; r >= 0; r--)
        if (gInstrData[r].frame == m) editRemoveInstr(r);
    for (int k = 0; k < sCopyCount; k++) {
        InstrRecord in = sCopy[k];
        in.frame = m;
        if (k == 0) in = {m, -1, 'M', box.left, box.top, box.right, box.bottom};
        editAppendInstr(in);
        printf(" REPL:%d ", k);
        fflush(stdout);
    }
}

}  // namespace

int changeToMouseover(int frameNumber)
{
    if (gFrameCount <= 0) return -1;
    const int first = stepEdge(-1);
    const int last = stepEdge(-2);
    if (first < 0 || last >= gFrameCount || first > last) return -1;
    if (!numberInsideStep(first, last, frameNumber)) return -1;

    int m = -1;
    for (int f = first; f <= last - 1; f++) {
        if (gFrameData[f].frameNumber == frameNumber) {
            m = f;
            break;
        }
    }
    if (m < 0) {
        pal_Alert(0, "Frame is Hidden", "Please choose a visible frame in this Step");
        return -1;
    }
    // Without an instruction on the click frame there is no box to hover.
    const int clickFirst = editFirstInstrOf(last);
    if (clickFirst < 0) return -1;

    sCopyCount = 0;
    const int before = editFirstInstrOf(last - 1);
    if (before >= 0 && gInstrData[before].type == 'M') copyInstructionsOf(last - 1);

    const int removed = last - 1 - m;
    for (int f = last - 1; f > m; f--) {
        deleteFrame(f);
        renumberCopyAfterRemoving(f);
    }
    // The click frame keeps its place in the editor; a frame that was
    // deleted hands the selection to the new mouseover frame.
    if (gCurrEditFrame >= last)
        gCurrEditFrame -= removed;
    else if (gCurrEditFrame > m)
        gCurrEditFrame = m;
    const int K = m + 1;

    editWriteFrameName(m, "Mouseover");
    shareNote(m, K);
    const InstrRecord box = gInstrData[editFirstInstrOf(K)];
    setLeaveInstruction(K, m, box);
    setEnterInstruction(m, box);
    return 1;
}

void mouseOverToClick()
{
    const int cur = gCurrEditFrame;
    if (cur < 0 || cur >= gFrameCount) return;
    const int first = editFirstInstrOf(cur);
    if (editFrameNameIs(cur, "Mouseover") && first >= 0 && gInstrData[first].type == 'M') {
        gInstrData[first].type = 'L';
        editWriteFrameName(cur, "Click");
    }
    if (cur < gFrameCount - 1 && editFrameNameIs(cur + 1, "Click")) {
        const int number = (int)gFrameData[cur + 1].frameNumber;
        const int64_t name = gFrameData[cur + 1].nameText, note = gFrameData[cur + 1].noteText;
        hideFrameAndRemoveInstructions(-1, number);
        showFrameAndAddInstruction(number);
        // The frame came back with texts of its own; the ones it had would
        // otherwise stay taken for good.
        editGiveUpSlot(name, -1);
        editGiveUpSlot(note, -1);
    }
}
