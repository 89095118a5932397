// The editor's own globals: its working folder, its product name and the
// editing state shared between the screen loop and the editor's screens.
// gDemoFilePath and gCurrDemoName live with the demo tables.
#pragma once

#include <atomic>

#include "engine/demo_model.h"
#include "platform/pal.h"

enum { EDITOR_PRODNAME_BYTES = 299, EDITOR_CLICKPT_WORDS = 9 };

extern char gPathToFiles[PAL_PATH_MAX];          // the program's folder with a trailing "/"
extern char gProdName[EDITOR_PRODNAME_BYTES];    // "Vantorile (v%d)"

// The frame recording and window-rectangle file being written or read: the
// TempCapture pair while a capture waits for abstraction, a demo's own
// files while cutting, combining or pasting.
extern char gCurrRecName[PAL_PATH_MAX];
extern char gCurrWinName[PAL_PATH_MAX];

// Words 0, 1 press point in crop pixels, 2 drag mode, 3, 4 current point,
// 5, 6 the note's grab offset, 8 a message request; word 0 also carries a
// demo copy's percent, written by its worker thread.
extern std::atomic<int> gEditorClickPt[EDITOR_CLICKPT_WORDS];

extern int gPendingSave;       // edits since the last save
extern int gCurrEditStep;      // step shown in the editor, from 1
extern int gCurrEditFrame;     // frame index shown in the editor
extern int gEditorTabToShow;   // 1 the Standard tab
