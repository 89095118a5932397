// The editor's diagnostics on the shown frame: the recorded pointer drawn as
// cross-hairs, and where the frame differs from the frame before it. Both
// draw into buffers 1 and 0; the editor answers 11 without a redraw so that
// what they drew stays on the window.
#pragma once

// Control+M: cross-hairs through the pointer position of the shown frame's
// own record.
void drawMouseLocation();
// Control+D: everything outside the rectangle where the shown frame differs
// from the frame before it is painted green, with a message for a small or
// a full-frame difference.
void reportFrameDelta();

// The bounding rectangle {minX, minY, maxX, maxY} (inclusive) of the pixels
// where two pictures of w x h pixels of bytesPerPixel bytes differ in any
// byte; false when they are the same (rect untouched then).
bool frameDifferenceRect(const unsigned char* a, const unsigned char* b, int w, int h,
                         int bytesPerPixel, int rect[4]);
