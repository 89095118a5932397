// The editor's screens as the screen loop opens them, and the helpers the
// loop calls before opening a window.
#pragma once

#include "platform/pal.h"

int homeScreenHandler(PalEvent* event, char* name);        // 10
int captureScreenHandler(PalEvent* event, char* name);     // 20
int abstractScreenHandler1(PalEvent* event, char* name);   // 30
int demoSplashScreenHandler(PalEvent* event, char* name);  // 35
int runDemoHandler(PalEvent* event, char* name);           // 40
int editDemoHandler(PalEvent* event, char* name);          // 50

// 1 when a pending re-abstraction capture pair was put in place.
int checkPendingAbstraction();
// gDemoScale and gEdSizes for the editor window (words 6, 7: content size).
void setEditorSizes();
// request null: draws the frame list; {-1, ..}: first frame of the step that
// holds frame; {-2, ..}: its last frame; {x, y}: the list row's frame.
int manageEditorLeftList(int frame, const int* request);
