// Typing ranges and the timing of waits, both over the range of frames the
// author typed into "FromFrameEditBox" and "ToFrameEditBox".
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "editor/edit/step_edits_ops.h"
#include "editor/edit/step_edits_tables.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

// The field's text; false when the field is missing or empty.
bool fieldText(const char* field, char* text, int capacity)
{
    return pal_GetMarkedTextEditBounded(field, text, capacity) > 0;
}

// A decimal integer from the start of the text (no digits reads 0).
int64_t readNumber(const char* text) { return strtoll(text, nullptr, 10); }

// The index of the visible From frame; -1 after its alert.
int fromFrame()
{
    char text[PAL_TEXTHOLDER];
    if (!fieldText("FromFrameEditBox", text, sizeof text)) {
        pal_Alert(0, "No 'From Frame#'", "Please Enter a frame number in 'From frame#'");
        return -1;
    }
    int at = editVisibleFrame(readNumber(text));
    if (at < 0) pal_Alert(0, "Bad 'From Frame#'", "'From frame#' must be a visible frame");
    return at;
}

// The index of the visible To frame, not before from; -1 after its alert.
// An empty field means the From frame alone when emptyIsFrom, else an alert.
int toFrame(int from, bool emptyIsFrom)
{
    char text[PAL_TEXTHOLDER];
    if (!fieldText("ToFrameEditBox", text, sizeof text)) {
        if (emptyIsFrom) return from;
        pal_Alert(0, "No 'To Frame#'", "Please Enter a frame number in 'To frame#'");
        return -1;
    }
    int at = editVisibleFrame(readNumber(text));
    if (at < 0) {
        pal_Alert(0, "Bad 'To Frame#'", "'To frame#' must be a visible frame");
        return -1;
    }
    if (at < from) {
        pal_Alert(0, "Bad Frame#s", "'To frame#' must be equal to or greater than 'From frame#'");
        return -1;
    }
    return at;
}

// First instructions of the range's frames (a range may hold every frame).
int sFirst[DEMO_MAX_FRAMES];

int32_t scaled(int32_t ms, double factor)
{
    double v = (double)ms * factor;
    if (v >= (double)INT_MAX) return INT_MAX;
    if (v <= (double)INT_MIN) return INT_MIN;
    return (int32_t)v;  // truncation toward zero
}

}  // namespace

int setTypingRange()
{
    const int from = fromFrame();
    if (from < 0) return 0;
    const int to = toFrame(from, false);
    if (to < 0) return 0;

    for (int f = from; f <= to; f++)
        printf("\nFrame:%d(%lld)=%lld", f, (long long)gFrameData[f].frameNumber,
               (long long)gFrameData[f].noteText);
    fflush(stdout);

    int64_t shared = 0;
    for (int f = from; f <= to && shared <= 0; f++)
        if (gFrameData[f].noteText > 0) shared = gFrameData[f].noteText;
    if (shared <= 0) {
        shared = editStoreNewText("Press any key");
        gFrameData[from].noteText = shared;
    }

    editFirstInstrsOfRange(from, to, sFirst);
    for (int f = from; f <= to; f++) {
        int first = sFirst[f - from];
        if (first >= 0) {
            InstrRecord& in = gInstrData[first];
            in.target = -1;
            in.type = 'K';
            in.left = 0;
        }
        editWriteFrameName(f, "type");
        int64_t old = gFrameData[f].noteText;
        gFrameData[f].noteText = shared;
        if (old != shared) editGiveUpSlot(old, -1);
    }
    return to - from + 1;
}

int adjustFrameTiming(int mode)
{
    const int from = fromFrame();
    if (from < 0) return 0;
    const int to = toFrame(from, true);
    if (to < 0) return 0;

    int count = 0;
    bool haveReference = false;
    int32_t reference = 0;
    editFirstInstrsOfRange(from, to, sFirst);
    for (int f = from; f <= to; f++) {
        int first = sFirst[f - from];
        if (first < 0 || gInstrData[first].type != 'T') continue;
        int32_t& ms = gInstrData[first].left;
        count++;
        if (mode == 'F') {
            ms = scaled(ms, 0.9);
        } else if (mode == 'S') {
            ms = scaled(ms, 1.1);
        } else if (mode == 'M') {
            if (!haveReference) {
                haveReference = true;
                reference = ms;
                count--;  // the reference keeps its value and is not counted
            } else {
                ms = reference;
            }
        }
    }
    return count;
}
