// The demo start screen's picture: the first frame greyed as a thumbnail,
// the panel of presenting keys, and the buttons of the three panels.
#pragma once

// Frame 0 of the loaded demo (crop gCropSize) scaled into the top of the
// W x H window's buffer 0 and flattened to grey; buffer 1 is made and freed.
void drawDemoStartThumbnail(int W, int H);

// The key help panel with the demo's name.
void drawDemoStartKeyHelp(int W, int H);

// "Present the Demo", "<< Back to Home ", the Develop and Share panels with
// their buttons (each a clickable rectangle), and the size line.
void drawDemoStartPanels(int W, int H);
