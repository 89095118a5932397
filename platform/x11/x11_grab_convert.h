// The screen grab's pixels, in whatever layout the server gave them, into
// the 3-byte B, G, R rows capture records hold.
#pragma once

#include <X11/Xlib.h>

// The whole image into dst: width x 3 bytes a row, rows top first, each
// directly after the previous one (the image's row padding is dropped).
// The image must have its access functions set (XInitImage, or made by Xlib).
void palx_GrabImageToBGR(XImage* image, unsigned char* dst);
