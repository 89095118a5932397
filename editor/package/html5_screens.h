// Packaging a demo as an HTML5 page: the screen that takes the package name
// and splash notes and shows the worker's progress, the screen that says
// where the page is, and the worker itself.
#pragma once

#include "platform/pal.h"

// Installed by the demo start screen's "Browser" button.
int packageHTMLv3Handler(PalEvent* event, char* name);
// Says where the page is; "OK" reloads the demo's data file (undoing the
// scrub) and goes to the home screen.
int packageHTML5v3CompleteHandler(PalEvent* event, char* name);

// The worker: the shared preparation (gPackageStepNumber 1 to 3: scrub, flow
// data, row pool), then the page (gPackageStepNumber 4, gProgressDecaPercent
// 1000 once written), then the preparation's temporary files are removed. A
// preparation that refuses has shown its alert; the worker then writes no
// page.
void doHTML5v3_Package();
// The worker's part after the preparation, which it leaves as it finds it
// (the package tests fail each file call of this part from one
// preparation).
void finishHTML5v3Package();
