// The editor's More menu (jumps to a frame or a step, saving a copy, the
// home frame, the presenting window's corners) and the crop screen that
// Control+C opens from it. Both return to the editor by installing
// editDemoHandler again.
#pragma once

#include "platform/pal.h"

int moreMenuHandler(PalEvent* event, char* name);
int changeCropHandler(PalEvent* event, char* name);

// Frame index for "Go to Frame" with frame number n: 0 for a negative n,
// the last frame from the last frame's number on, else the frame of that
// number or the one whose number is nearest (the earlier on a tie).
int moreMenuFrameForNumber(int n);
// Frame index for "Go to Step" n: the frame that ends step n, the last
// frame when there are fewer steps, 0 for n < 1 or no frames.
int moreMenuFrameForStep(int n);

// Save-as-copy: the checks, the empty folder and the copy worker started
// (1), or an alert and nothing started (0).
int moreMenuStartCopy(const char* name);
// The copy's progress screen for one timer tick: 11 while the worker runs;
// once it has finished, the copy becomes the open demo with the tables
// saved into it and the editor comes back (answer 1).
int moreMenuCopyTick();

// The crop text typed on the crop screen, read and checked against the
// captured screen W x H: 0 with crop {x, y, w, h} filled, or the code of
// the first failed check (12 too small, 11 off the screen vertically, 10
// horizontally).
int moreMenuCheckCropText(const char* text, int W, int H, int crop[4]);
