// How the packaging and export screens open: the window titled after the
// demo, nothing left clickable or ticking from the screen before, and the
// editor's background over the whole window.
#pragma once

// Clears the screen: clickable rectangles unmarked, timers off, the
// background drawn into buffer 0 at width x height.
void clearPackageScreen(int width, int height);

// Titles the window "<titleLead>'<demo name>'" and clears the screen.
void startPackageScreen(const char* titleLead, int width, int height);
