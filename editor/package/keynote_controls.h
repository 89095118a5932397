// The Keynote step-1 screen's option controls: two check boxes and the pair
// of scale choices, with the gEdSizes words (6, 7, 8) that hold their state.
#pragma once

// Draws every control in the state its word holds and marks its rectangle.
void keynoteDrawControls();
// A press on a control's rectangle ("ToggleSS", "ToggleEM", "ScaleLock",
// "ScaleAuto"): its word changes and it is drawn again. False for any other
// name.
bool keynoteControlPressed(const char* name);
