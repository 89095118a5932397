// The table side of the image clicks (see image_clicks_boxes.h).
#include "editor/edit/image_clicks_boxes.h"

#include <cstdint>
#include <cstdlib>

#include "editor/edit/step_edits_tables.h"
#include "platform/pal.h"

namespace {

// A 'T' instruction keeps a number in left that is no coordinate (becomeWait stores 500 there), so
// its fields must not be compared or rewritten as a rectangle.
bool hasBox(const InstrRecord& in) { return in.type != 'K' && in.type != 'T'; }

bool sameRect(const InstrRecord& a, const InstrRecord& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void setRect(InstrRecord& in, const InstrRecord& shape)
{
    in.left = shape.left;
    in.top = shape.top;
    in.right = shape.right;
    in.bottom = shape.bottom;
}

// Worked out in 64 bits, so coordinates near the int limits cannot overflow the differences or
// their sum.
int64_t distance(int64_t x, int64_t y, int64_t cx, int64_t cy)
{
    return llabs(x - cx) + llabs(y - cy);
}

int32_t clampInt(int64_t v)
{
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}

// The first box of frame whose rectangle is r, in table order; -1 if none.
int firstBoxLike(int frame, const InstrRecord& r)
{
    for (int k = 0; k < gInstrCount; k++)
        if (gInstrData[k].frame == frame && hasBox(gInstrData[k]) && sameRect(gInstrData[k], r))
            return k;
    return -1;
}

// The frame keeps something to do besides boxes like the one going away.
bool keepsOtherInstructions(int frame, int instr, const InstrRecord& old)
{
    // Instructions without a box count as something else to do, and so does a box with any other
    // rectangle. Twins of old do not count, because imageDeleteBox removes them too.
    for (int k = 0; k < gInstrCount; k++) {
        if (k == instr || gInstrData[k].frame != frame) continue;
        if (!hasBox(gInstrData[k]) || !sameRect(gInstrData[k], old)) return true;
    }
    return false;
}

void becomeWait(int frame)
{
    // The first instruction is rewritten in place rather than removed, so the frame still has one
    // after the others go.
    const int first = editFirstInstrOf(frame);
    if (first >= 0) {
        gInstrData[first].target = -1;
        gInstrData[first].type = 'T';
        gInstrData[first].left = 500;
    }
    // Runs from the end down, so a removal does not move the entries still to be visited.
    for (int k = gInstrCount - 1; k > first; k--)
        if (gInstrData[k].frame == frame) editRemoveInstr(k);
    // The click frame's way back to a mouseover that no longer exists.
    if (frame < gFrameCount - 1 && editFrameNameIs(frame, "Mouseover") &&
        editFrameNameIs(frame + 1, "Click")) {
        // Only the click frame's second instruction is looked at: with 'L' then 'E' the 'E' goes,
        // while any other type in that place stays. The loop stops there either way.
        int seen = 0;
        for (int k = 0; k < gInstrCount; k++) {
            if (gInstrData[k].frame != frame + 1) continue;
            if (++seen == 2) {
                if (gInstrData[k].type == 'E') editRemoveInstr(k);
                break;
            }
        }
    }
    // Renaming comes last, because the test above still needs to read "Mouseover" from this frame.
    editWriteFrameName(frame, "wait");
}

}  // namespace

void imagePointOf(int windowX, int windowY, int out[2])
{
    // A scale of zero or below never comes from the editor's sizes; it must
    // not divide by zero either.
    const int64_t scale = gDemoScale > 0 ? gDemoScale : 1000;
    // With a scale of 500, window point (500, 100) gives x = (500000 - 399000) / 500 = 202 and y =
    // 100000 / 500 = 200.
    out[0] = clampInt(((int64_t)windowX * 1000 - 399000) / scale);
    out[1] = clampInt((int64_t)windowY * 1000 / scale);
}

int imageFindCorner(const int press[2], int anchor[2], int grabbed[2])
{
    // The press is in crop pixels and the rectangles in capture pixels. Adding the crop origin
    // makes them comparable, and the corners lose it again on the way out.
    const int64_t cx = gCropSize[0], cy = gCropSize[1];
    const int64_t x = press[0] + cx, y = press[1] + cy;
    int64_t best = 999;
    int found = -1;
    for (int k = 0; k < DEMO_INSTR_LIST && gCurrInstrList[k] != -1; k++) {
        const int index = gCurrInstrList[k];
        if (index < 0 || index >= gInstrCount || !hasBox(gInstrData[index])) continue;
        const InstrRecord& in = gInstrData[index];
        // Top-left, top-right, bottom-left, bottom-right, each with the
        // corner across the box.
        const int64_t corners[4][4] = {
            {in.left, in.top, in.right, in.bottom},
            {in.right, in.top, in.left, in.bottom},
            {in.left, in.bottom, in.right, in.top},
            {in.right, in.bottom, in.left, in.top},
        };
        for (const auto& c : corners) {
            const int64_t d = distance(x, y, c[0], c[1]);
            // Strictly nearer corners replace the best, which is what lets the earlier one win a
            // tie.
            if (d >= best) continue;
            best = d;
            // This is the position in gCurrInstrList, not an index into gInstrData; the caller has
            // to look the instruction up.
            found = k;
            grabbed[0] = clampInt(c[0] - cx);
            grabbed[1] = clampInt(c[1] - cy);
            anchor[0] = clampInt(c[2] - cx);
            anchor[1] = clampInt(c[3] - cy);
        }
    }
    // Corners up to 998 away have already been written to anchor and grabbed, so both mean
    // something only when the result is not -1.
    return best < 16 ? found : -1;
}

void imageDragRect(const int anchor[2], const int point[2], InstrRecord* out)
{
    const int64_t cx = gCropSize[0], cy = gCropSize[1];
    // With the crop origin at 0, anchor x 100 and point x 150 give 100 to 151. Dragging back to 50
    // gives right = 51, and the swap makes it 51 to 100.
    int64_t left = anchor[0] + cx, right = point[0] + cx + 1;
    if (right < left) {
        int64_t t = left;
        left = right;
        right = t;
    }
    // Anchor y 100 and point y 150 give 100 to 152. For point y 50 the bottom would be 52, above
    // the top, so both edges are taken afresh as 50 to 100.
    int64_t top = anchor[1] + cy, bottom = point[1] + cy + 2;
    if (bottom < top) {
        bottom = anchor[1] + cy;
        top = point[1] + cy;
    }
    if (left < cx) left = cx;
    if (top < cy) top = cy;
    // Right and bottom are held to the last pixel inside the crop: origin 10 and width 200 allow
    // at most 209.
    if (right > cx + gCropSize[2] - 1) right = cx + gCropSize[2] - 1;
    if (bottom > cy + gCropSize[3] - 1) bottom = cy + gCropSize[3] - 1;
    // Only the four edges are written; frame, target and type stay as the caller set them.
    out->left = clampInt(left);
    out->top = clampInt(top);
    out->right = clampInt(right);
    out->bottom = clampInt(bottom);
}

void imageAddClickBox(int frame, const int press[2], const int point[2])
{
    // Checked before the new box is appended, while a lone 'T' is still the frame's single
    // instruction. A wait that stands beside other instructions is kept.
    if (editInstrCountOf(frame) == 1) {
        const int only = editFirstInstrOf(frame);
        if (gInstrData[only].type == 'T') {
            editRemoveInstr(only);
            editWriteFrameName(frame, "Click");
        }
    }
    InstrRecord click = {frame, -1, 'L', 0, 0, 0, 0};
    imageDragRect(press, point, &click);
    editAppendInstr(click);
}

int imageResizeBox(int instr, const InstrRecord& shape)
{
    if (instr < 0 || instr >= gInstrCount) return 0;
    // Copied before the change, since the twins are found by the rectangle this instruction is
    // about to lose.
    const InstrRecord old = gInstrData[instr];
    const int frame = old.frame;
    setRect(gInstrData[instr], shape);
    int others = 0;
    for (int k = 0; k < gInstrCount; k++) {
        InstrRecord& in = gInstrData[k];
        if (k == instr || !hasBox(in) || !sameRect(in, old)) continue;
        setRect(in, shape);
        // Twins in the same frame are resized as well but left out of the count.
        if (in.frame != frame) others++;
    }
    return others;
}

// Pass old as a copy, not as a reference into gInstrData: it is read again after instructions have
// been removed.
void imageDeleteBox(int instr, const InstrRecord& old)
{
    if (instr < 0 || instr >= gInstrCount) return;
    const int frame = gInstrData[instr].frame;
    if (keepsOtherInstructions(frame, instr, old)) {
        editRemoveInstr(instr);
        // Removes the twins one at a time, searching afresh after each removal because table
        // positions may have changed, and never takes the frame's last instruction.
        while (editInstrCountOf(frame) >= 2) {
            const int twin = firstBoxLike(frame, old);
            if (twin < 0) break;
            editRemoveInstr(twin);
        }
        pal_Alert(1, "Deleted", "The Red Box was deleted");
        return;
    }
    becomeWait(frame);
    pal_Alert(1, "Deleted -> wait", "This is now a 'wait' frame");
}

void imageShareNotePosition(int frame)
{
    if (frame < 0 || frame >= gFrameCount) return;
    const FrameRecord& fr = gFrameData[frame];
    // Without this check, a frame with no note would match every other frame holding the same
    // empty slot value and overwrite their positions.
    if (fr.noteText <= 0) return;
    for (int f = 0; f < gFrameCount; f++) {
        if (f == frame || gFrameData[f].noteText != fr.noteText) continue;
        gFrameData[f].noteX = fr.noteX;
        gFrameData[f].noteY = fr.noteY;
    }
}
