// The editor's frame view and its presenting screen: a stored demo played in
// its own window exactly as a presenter would play it.
#pragma once

#include "platform/pal.h"

// Shows frame `frame`: rebuilt into buffer 1 from the demo's recording, with
// the wait timer, red boxes, speaker note and status line, then drawn scaled
// into rect {x, y, w, h} of buffer 0 (nullptr: the whole window).
// FRAME_SHOWN; FRAME_NOT_IN_TABLE when there is no such frame (nothing
// changes); FRAME_NOT_REBUILT when the recording cannot give its picture: the
// frame is not shown, its wait is not armed, and the author has been alerted.
enum { FRAME_SHOWN = 1, FRAME_NOT_IN_TABLE = 0, FRAME_NOT_REBUILT = -1 };
int loadDemoFrame(int frame, const int* rect);

// "Frame #N cannot be rebuilt from the recording" with the frame's number.
void frameNotRebuiltText(int frame, char* out, int size);

// Rebuilds frame (an index of the loaded demo) from its recording into image
// buffer 1, without boxes; false when there is no such frame or the
// recording cannot give its picture (buffer 1 then holds no frame of it).
bool rebuildFrameIntoBuffer1(int frame);

// The status line of frame `frame` for the instruction list on show
// (drawn on the frame while the status switch is on).
void presentStatusLineText(int frame, char* out, int size);

// Screen 40.
int runDemoHandler(PalEvent* event, char* name);

// The presenting rules for one event, drawing frames into rect: clicks, right
// clicks, moves, keys and the wait timer. Answers 11 when the window should
// be repainted, PRESENT_LEAVE when the Esc key asks to leave (the caller
// decides where to), PRESENT_BROKEN when the next frame could not be rebuilt
// (alerted; the caller leaves as for Esc), else 1. The test run in the
// editor window plays through the same rules.
enum { PRESENT_LEAVE = 27, PRESENT_BROKEN = 28 };
int presentDemoEvent(PalEvent* event, const int* rect);
