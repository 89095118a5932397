// Step edits: how a step behaves rather than which frames exist. Which
// frame of a step is the mouseover leading to its click, turning a
// mouseover back into a click, typing ranges, the timing of waits, and the
// frame-name screen. The editor's buttons and keys call these and count the
// edits; only the frame-name screen counts its own.
#pragma once

#include "platform/pal.h"

// Makes the visible frame with this number (inside the step of
// gCurrEditFrame, before its click frame) the step's Mouseover frame; the
// frames between it and the click frame are deleted. 1 done, -1 refused
// after an alert with nothing changed.
int changeToMouseover(int frameNumber);

// Undoes the mouseover pair at gCurrEditFrame: a Mouseover frame's 'M'
// becomes a click, and a following "Click" frame becomes a plain wait.
void mouseOverToClick();

// The frames of the range fields wait for any key, are named "type" and
// share one note. The number of frames set; 0 after an alert.
int setTypingRange();

// Timed waits of the range: 'F' 10 % faster, 'S' 10 % slower, 'M' all take
// the first one's value. The number adjusted; 0 after an alert.
int adjustFrameTiming(int mode);

// The "Set Name" screen inside the editor window.
int changeFrameNameHandler(PalEvent* event, char* name);
