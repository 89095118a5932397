// Helpers shared by the text-fitting and text-edit files of the platform
// layer (not part of the public interface in pal.h).
#pragma once

#include "platform/pal.h"

// Width in font (the text fields' font 2 unless named) of the first n bytes
// of s (0 for n <= 0).
int pal_TextSpanWidth(const char* s, int n, int font = 2);

// The longest beginning of the n bytes at s whose width in font is at most
// maxWidth (0 when nothing fits). Widths grow with every byte added, so a
// binary search over prefix widths gives the same count as shortening the
// text one character at a time.
int pal_TextFitPrefix(const char* s, int n, int maxWidth, int font = 2);

// The slot whose text the undo copy (holder 19) belongs to, -1 for none.
extern int gpal_TextEditUndoSlot;

// Copies the slot's text into the undo holder and makes the slot its owner.
void pal_TextEditTakeUndoCopy(int slot);

// Redraws a slot with its own text and background colour.
void pal_TextEditRedraw(int slot);

// Presses, releases, moves and blink ticks of the field being edited.
int pal_TextEditHandleMouse(PalEvent* event);
