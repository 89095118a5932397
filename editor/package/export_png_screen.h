// Exporting every frame of the open demo as a numbered PNG file, with the
// plain-text listing "+DemoData.txt" of its steps, into Demos/<demo>/export/.
#pragma once

#include "platform/pal.h"

// Installed by Control+X on the demo start screen. Opening it empties the
// export folder; "OK" runs the export, and the editor ends once it is done.
int exportDemoHandler(PalEvent* event, char* name);

// The worker: writes the listing and one PNG per frame, publishing
// gProgressDecaPercent (1000 = done). Every failure ends the program after
// the blocking alert "Fatal Export Error".
void doExportDemo();

// Writes "<frame number as %06d>.png" of the frame at index into the export
// folder, encoded from 8-bit RGBA pixels with alpha 255; every failure is
// fatal as above.
void exportFramePng(int index, int frameNumber);

// "%s%s/export" of the open demo, or with file the path of file inside it.
// 0, or -1 when it does not fit size bytes.
int exportFolderPath(char* out, int size, const char* file);
