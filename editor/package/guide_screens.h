// The demo guide: a printable HTML page with the author's title-page notes
// and one section per annotated step (its speaker note and a picture of the
// frame with its red boxes), written to Demo_Guides/<name>/<name>.html.
#pragma once

#include <cstdio>

#include "platform/pal.h"

// Installed by the demo start screen's "Demo Guide" button: takes the
// guide's name and notes, runs doCreateGuide and shows its progress.
int demoGuideHandler(PalEvent* event, char* name);
// Says where the guide is; "OK" goes to the home screen.
int demoGuideCompleteHandler(PalEvent* event, char* name);

// The worker: the guide named gPackageName with the notes gPackageNotes,
// from the loaded demo. Publishes gProgressDecaPercent (1000 = written).
// A guide that cannot be written ends the program after the alert
// "Exiting..." / "Unexpected PG2-002 - '<path>'".
void doCreateGuide();

// With part = 1 the head and the title page (everything before the first
// step); any other value writes nothing. The notes are the author's own HTML:
// only their line feeds become "<BR>"; gPackageNotes itself is left as it is.
void writeGuideSection(int part, FILE* file);

// The step picture of frame index: rebuilt at crop size into pixel buffer 1
// (which must exist at that size), red boxes of gCurrInstrList drawn
// without handles, copied into rgba (crop width x height x 4 bytes, alpha
// 255), the top corners cleared when the demo has rounded corners. false,
// with rgba undefined, when the recording cannot give the frame.
bool guideFrameImageToRGBA(int frame, unsigned char* rgba);

// text with every line feed as "<BR>", all else as it stands.
void guideWriteWithBreaks(FILE* file, const char* text);
