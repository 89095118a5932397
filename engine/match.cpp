// Matching the presenter's input against the shown frame's instructions.
// Every walk is bounded by the list's room and skips indices outside the
// instruction table, so a damaged list never reads past the tables.
#include "engine/match.h"

namespace {

const InstrRecord* listEntry(int position) {
    if (position < 0 || position >= DEMO_INSTR_LIST) return nullptr;
    int index = gCurrInstrList[position];
    if (index < 0 || index >= gInstrCount || index >= DEMO_MAX_INSTRS) return nullptr;
    return &gInstrData[index];
}

bool listEnded(int position) {
    return position >= DEMO_INSTR_LIST || gCurrInstrList[position] == -1;
}

// Window point -> captured-screen pixels; false when the scale cannot map.
bool mapPoint(const PalEvent* event, int64_t* px, int64_t* py) {
    if (gDemoScale <= 0) return false;
    *px = (int64_t)event->x * 1000 / gDemoScale + gCropSize[0];
    *py = (int64_t)event->y * 1000 / gDemoScale + gCropSize[1];
    return true;
}

void setResult(MatchResult* out, int kind, int value) {
    out->kind = kind;
    out->value = value;
}

void matchClickOfType(PalEvent* event, MatchResult* out, int type) {
    setResult(out, 0, 0);
    int64_t px, py;
    if (!mapPoint(event, &px, &py)) return;
    for (int i = 0; !listEnded(i); i++) {
        const InstrRecord* instr = listEntry(i);
        if (instr && instr->type == type && demoInstrHoldsPoint(instr, px, py)) {
            setResult(out, 1, demoResolveTarget(instr, gCurrShownFrame));
            return;
        }
    }
}

// The Left key: the top entry is skipped when it is the frame on show (it was
// pushed when that frame appeared); the last entries keep their values.
int walkBack() {
    int drop = (gHistoryStack[0] == gCurrShownFrame) ? 2 : 1;
    int frame = gHistoryStack[drop - 1];
    for (int i = 0; i + drop < DEMO_HISTORY; i++) gHistoryStack[i] = gHistoryStack[i + drop];
    return frame;
}

}  // namespace

bool demoInstrHoldsPoint(const InstrRecord* instr, int64_t px, int64_t py) {
    return instr->left <= px && px <= instr->right && instr->top <= py && py <= instr->bottom;
}

int demoResolveTarget(const InstrRecord* instr, int base) {
    return instr->target == -1 ? base + 1 : instr->target;
}

void demoCheckMatchingLeftClickInstruction(PalEvent* event, MatchResult* out) {
    matchClickOfType(event, out, 'L');
}

void demoCheckMatchingRightClickInstruction(PalEvent* event, MatchResult* out) {
    matchClickOfType(event, out, 'R');
}

void demoCheckMatchingMouseMoveInstruction(PalEvent* event, MatchResult* out) {
    setResult(out, 0, 0);
    int64_t px, py;
    if (!mapPoint(event, &px, &py)) return;
    for (int i = 0; !listEnded(i); i++) {
        const InstrRecord* instr = listEntry(i);
        if (!instr) continue;
        bool inside = demoInstrHoldsPoint(instr, px, py);
        if ((instr->type == 'M' && inside) || (instr->type == 'E' && !inside)) {
            setResult(out, 1, demoResolveTarget(instr, gCurrShownFrame));
            return;
        }
    }
}

void demoCheckMatchingKeyboardInstruction(PalEvent* event, MatchResult* out) {
    setResult(out, 0, 0);
    const InstrRecord* anyKey = nullptr;
    for (int i = 0; !listEnded(i); i++) {
        const InstrRecord* instr = listEntry(i);
        if (!instr || instr->type != 'K') continue;
        // Code 0 is "any key", never a key of its own: a key without a code
        // must bring a character to pass, like every other key.
        if (instr->left == 0) {
            anyKey = instr;
        } else if (instr->left == event->z) {
            setResult(out, 1, demoResolveTarget(instr, gCurrShownFrame));
            return;
        }
    }
    switch (event->z) {
    case DEMO_KEY_TAB:
    case DEMO_KEY_ESC:
    case DEMO_KEY_HOME:
    case DEMO_KEY_F1:
    case DEMO_KEY_F4:
    case DEMO_KEY_F5:
        setResult(out, 2, event->z);
        return;
    case DEMO_KEY_LEFT:
        if (event->y == 1) setResult(out, 2, DEMO_KEY_HOME);
        else setResult(out, 1, walkBack());
        return;
    case DEMO_KEY_RIGHT: {
        const InstrRecord* first = listEnded(0) ? nullptr : listEntry(0);
        if (first) setResult(out, 1, demoResolveTarget(first, gCurrShownFrame));
        return;
    }
    default:
        if (anyKey && event->x > 0) setResult(out, 1, demoResolveTarget(anyKey, gCurrShownFrame));
        return;
    }
}
