// The crop change screens the abstraction screen leads to: a confirmation
// (abstractChangeCropHandler0, declared in abstract.h), dragging a rectangle
// over the whole captured screen, and moving each corner of it one pixel at
// a time. Every way out goes back to abstractScreenHandler1, which loads the
// frames again with the crop left in gCropSize, or guesses the crop afresh
// when gFrameSize width is -1.
//
// gPlayerFlags is scratch while these screens show: words 0 .. 3 the
// picture's rectangle in the window, 4 its scale in thousandths, 5 .. 8 the
// crop saved on entering the drag screen, 10 the frame shown, 15, 16 the
// drag's start point, 17, 18 its current point, 19 1 while a drag is under
// way. Buffer 1 holds the whole captured screen from the drag screen's init
// until the fine-tune screen ends; buffers 2 and 3 the two magnified corners.
#pragma once

#include "platform/pal.h"

int abstractChangeCropHandler1(PalEvent* event, char* name);   // dragging the rectangle
int abstractChangeCropHandler2(PalEvent* event, char* name);   // fine-tuning its corners

// The screen's standard button (26 high, label offset 2).
void cropChangeButton(int x, int y, int w, const char* label);
