// The editor's help screen: a help page over the frame image, page 1 about
// the shown frame, and the page about whatever part of the left panel the
// mouse is over. A click on its "x" or the Esc key goes back to the editor.
#pragma once

#include "platform/pal.h"

// "Help" in the editor installs this handler.
int editHelpHandler(PalEvent* event, char* name);

// Draws page 1, 10, 20, 30, 40, 50 or 60 into buffer 0 (any other number
// draws only the empty page frame); the window is not updated here.
void drawEdHelp(int page);

// Left edge of the 620-pixel help page, centred over the frame image.
int edHelpLeft();

// The heading of page 1 that says what the shown frame's instructions are.
const char* edHelpKindHeading();
