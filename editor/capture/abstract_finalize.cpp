// The abstraction's final pass: every frame gets its name ("wait", "Click",
// "Mouseover"), clicks and the last frame their speaker notes, waits are
// capped below a second, and each mouseover found by the run analysis
// becomes a pair: the frame before waits for the pointer to enter the box,
// the click frame for a click in it or for the pointer to leave it again.
#include "editor/capture/abstract.h"
#include "engine/demo_model.h"

namespace {

const int kWaitCap = 999;

// A full text store leaves the frame without that text rather than
// pointing it at some other frame's.
int64_t storeText(const char* text) {
    int slot = demoStoreNewTextValue(text);
    return slot > 0 ? slot : 0;
}

bool slotReferenced(int64_t slot) {
    for (int i = 0; i < gFrameCount; i++)
        if (gFrameData[i].nameText == slot || gFrameData[i].noteText == slot) return true;
    return false;
}

void appendLeave(int i, const InstrRecord& box) {
    // A full instruction table leaves the click frame without its way back;
    // it can still be left by a click.
    if (gInstrCount >= DEMO_MAX_INSTRS) return;
    InstrRecord& e = gInstrData[gInstrCount];
    e = box;
    e.frame = i;
    e.target = i - 1;
    e.type = 'E';
    gInstrCount++;
}

}  // namespace

void abstractFinalizeDataStructure() {
    const int n = gFrameCount;
    gHeaderData[3] = 1;
    gHeaderCount = 4;
    for (int i = 0; i < n; i++) gFrameData[i].noteText = 0;
    for (int i = 0; i < n; i++) {
        FrameRecord& f = gFrameData[i];
        InstrRecord& in = gInstrData[i];
        const char* name = "wait";
        if (i < n - 1 && gInstrData[i + 1].type == 'M') {
            name = "Mouseover";
            int64_t note = storeText("Click in a red box");
            f.noteText = note;
            gFrameData[i + 1].noteText = note;
        }
        if (in.type == 'L' || in.type == 'M') {
            name = "Click";
            if (f.noteText == 0) f.noteText = storeText("Click in a red box");
        }
        if (in.type == 'T') in.top = in.right = in.bottom = 0;
        f.nameText = storeText(name);
        f.noteX = -999;
        f.noteY = -999;
        if (in.type == 'T' && in.left > kWaitCap) in.left = kWaitCap;
        if (in.type == 'M') {
            if (i > 0) {
                InstrRecord& before = gInstrData[i - 1];
                before.type = 'M';
                before.left = in.left;
                before.top = in.top;
                before.right = in.right;
                before.bottom = in.bottom;
                appendLeave(i, in);
            }
            in.type = 'L';
        }
    }
    if (n > 0) {
        FrameRecord& last = gFrameData[n - 1];
        int64_t old = last.noteText;
        int64_t note = storeText("End Of Demo");
        if (note != 0) {
            last.noteText = note;
            if (old != 0 && !slotReferenced(old)) demoDeleteTextValue((int)old);
        }
    }
}

