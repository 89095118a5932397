// The progress line that the editor's worker screens (naming a new demo,
// packaging, exports) show under their picture.
#pragma once

// Rows 520 to 557 across buffer 0 painted 0x444444 and the text centred on
// it at y 525 in font 3, white.
void drawProgressBand(const char* text);
