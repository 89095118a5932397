// What the editor window's mouse and key events share: redrawing, moving
// between steps, hiding the shown frame and the Advanced text check that
// guards every other command. Only the editor's own event files use these.
#pragma once

#include "platform/pal.h"

// drawEditor at the current frame (kept inside the table); answers 11.
int editorRedraw();
// The previous step's last frame ("<", Left); 1 when there is none.
int editorStepBack();
// The next step's last frame (">"); 1 when there is none.
int editorStepForward();
// Hides the shown frame (button "Hide", key H).
int editorHideShownFrame();
// On the Advanced tab, checks and applies the typed text: 0 when the event
// may go on, 11 when the error report was drawn instead.
int editorCheckAdvancedText();
// The key events of the editor window (code 203).
int editorKeyEvent(PalEvent* event);
