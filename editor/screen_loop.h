// The editor's start-up and its loop over windows, split so that the choice
// of window per screen code can be checked without opening one.
#pragma once

#include "platform/pal.h"

enum { EDITOR_TITLE_BYTES = PAL_PATH_MAX + 32 };   // a demo name and the title's words

struct EditorWindowSpec {
    int mode, x, y, width, height;
    char title[EDITOR_TITLE_BYTES];
    ScreenHandler handler;
};

typedef int (*EditorWindowRunner)(int mode, int x, int y, int width, int height,
                                  const char* title, ScreenHandler handler);

// Start-up up to the first screen code (30 or 10); the trace is written. The
// working folder is locked for the life of the process first: while another
// editor holds it, an alert ("Vantorile Is Running") and exit 0, with nothing
// in the folder touched.
int editorStartUp();

// Refuses to run from inside a zip folder (alert, exit 0).
void checkForUnzipBeforeRun();
// 1 when the path holds ".zip" in any case (paths of 4 characters or fewer: 0).
int pathLooksZipped(const char* path);

// The window for a screen code, after that screen's preparation (frame size
// reset for 30, size trace for 40, editor state for 50); 0 for a code that
// names no screen.
int editorPrepareScreen(int code, EditorWindowSpec* spec);

// One pass over the codes 10, 20, 30, 35, 40, 50 in this order; returns the
// code left by the last window run.
int editorScreenPass(int code, EditorWindowRunner run);

// Passes until the code is 0 or negative, or names no screen.
int editorScreenLoop(int code, EditorWindowRunner run);
