// Writing the shown frame as "<frame number>.png" into the demo's folder,
// the file an image import of that frame number reads back.
#pragma once

// "ExportPNG" and Control+E: writes frame index `index` and leaves a message
// box on buffer 0 saying where it went (or that it failed); the editor
// answers 11 without a redraw so that the message stays.
void exportPNGfile(int index);
