// Drawing of the home screen, and the editor's window background, button and
// page squares that the other editor screens share.
#pragma once

// The editor's standard look: vertical gradient 0x3D455C -> 0x282F3E.
void drawEditorBackground(int buffer, int width, int height);

// The editor's standard button (border and face gradients, font 2).
void drawEditorButton(int x, int y, int w, int h, const char* label, int labelOffset);

// A page arrow square (28 x 28 at outerX, outerY) that registers the
// clickable name ':' + letter, letter being 'A' + the page it leads to.
void drawPageSquare(int outerX, int outerY, const char* arrow, int textX, char letter);

// Page `page` (0 first) of the demo list into buffer 0, with its clickable
// rectangles.
void drawHomeScreen(int page);
