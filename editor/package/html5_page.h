// The HTML5 player page: one self-contained file
// Demo_Packages/<package>/<package>.html that plays the demo in a browser.
// Its sections, in order: head with style sheet and settings, the per-frame
// behaviour function, the player functions the behaviour calls, the splash
// drawing, the body with the analytics tag (only when a property is set,
// html5_settings.h) and the page's elements, the run table, the fixed player script with the page globals, the strips.
#pragma once

#include <cstdio>

// Writes the page for gPackageName from the loaded demo and the row pool
// files, under a temporary name that takes the page's name once complete.
// gProgressDecaPercent: 40, 100, 140, 180, 200, rising through the strips,
// 1000 once the page has its name. A page that cannot be opened ends the
// program after "Exiting..." / "Unexpected PH2-002 - '<path>'", one that
// cannot be written or renamed after "Unexpected PH2-003 - '<path>'".
void writeHTML5v3File();

// Head, style sheet and settings; the title is the text of the field
// PackageNameEditBox ("" when there is no such field).
void writeHTMLheader(FILE* page);
// setFrameBehavior(fnum, hs1, ..., hsN); returns N, the most hotspots of any
// frame (0 when no frame has one).
int writeFrameBehavior(FILE* page);
// checkBrowserOkay, showCtrlPanel, presentDemo and loadFrame, which hands
// hs1 to hsN to setFrameBehavior and, with analytics on, reports the home
// frame.
void writeUserFunctions(FILE* page, int hotspots);
// drawSplashOnCanvas(sType): the splash (1) and the help (2).
void writeSplashDraw(FILE* page);
// Closes the head, opens the body with the analytics tag (when on) and writes the
// body elements, hotspot divisions from the larger of 2 and N down to hs1.
void writeHTMLbody(FILE* page, int hotspots);
// The second script: the remaining player functions, the page globals and
// the start-up timer.
void writeFixedFunctions(FILE* page, int hotspots);

// The analytics statements: the library, a tracker without cookies or
// storage, a page view and the event with gPackageName as category, for the
// property of gHtml5Settings.
void writeAnalyticsBlock(FILE* page, const char* action);
