// What the editor's presenting screen and the presenter's playing screens
// share: the fresh start of a presentation, the F1 switch and the wait that
// timer 1 leads on.
#pragma once

#include "engine/demo_model.h"

// A fresh presentation: nothing clickable, no timers, buffer 1 at the crop's
// size, frame 0 as the shown frame and an empty history. The caller then
// shows frame 0 its own way.
void demoBeginPresentation();

// F1: the red boxes and the speaker note go on together, or off together
// (by the red boxes' switch).
void demoToggleBoxesAndNotes();

// The first wait ('T') of the instruction list on show, null when the list
// holds none. Timer 1 leads on along it while its frame is still shown.
const InstrRecord* demoFirstListedWait();
