// The editor's frame view and its presenting screen: a stored demo played in
// its own window exactly as a presenter would play it.
#pragma once

#include "platform/pal.h"

// Shows frame `frame`: rebuilt into buffer 1 from the demo's recording, with
// the wait timer, red boxes, speaker note and status line, then drawn scaled
// into rect {x, y, w, h} of buffer 0 (nullptr: the whole window).
void loadDemoFrame(int frame, const int* rect);

// The status line of frame `frame` for the instruction list on show
// (drawn on the frame while the status switch is on).
void presentStatusLineText(int frame, char* out, int size);

// Screen 40.
int runDemoHandler(PalEvent* event, char* name);

// The presenting rules for one event, drawing frames into rect: clicks, right
// clicks, moves, keys and the wait timer. Answers 11 when the window should
// be repainted, PRESENT_LEAVE when the Esc key asks to leave (the caller
// decides where to), else 1. The test run in the editor window plays through
// the same rules.
enum { PRESENT_LEAVE = 27 };
int presentDemoEvent(PalEvent* event, const int* rect);
