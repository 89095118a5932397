// Matching the presenter's input against the shown frame's instructions:
// clicks, right clicks, pointer moves and keys, the special navigation keys
// and the walk back through the history.
#pragma once

#include "engine/demo_model.h"
#include "platform/pal.h"

// Special keys handed back to the calling screen as {2, key}.
enum {
    DEMO_KEY_TAB = 9,
    DEMO_KEY_ESC = 27,
    DEMO_KEY_HOME = 36,
    DEMO_KEY_LEFT = 37,
    DEMO_KEY_RIGHT = 39,
    DEMO_KEY_F1 = 112,
    DEMO_KEY_F4 = 115,
    DEMO_KEY_F5 = 116,
};

void demoCheckMatchingLeftClickInstruction(PalEvent* event, MatchResult* out);
void demoCheckMatchingRightClickInstruction(PalEvent* event, MatchResult* out);
void demoCheckMatchingMouseMoveInstruction(PalEvent* event, MatchResult* out);
void demoCheckMatchingKeyboardInstruction(PalEvent* event, MatchResult* out);

// Shared with the gliding cursor: inclusive rectangle test in captured-screen
// pixels, and the frame an instruction leads to (-1 resolved against `base`).
bool demoInstrHoldsPoint(const InstrRecord* instr, int64_t px, int64_t py);
int demoResolveTarget(const InstrRecord* instr, int base);
