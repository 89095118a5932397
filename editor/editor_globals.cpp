// Storage of the editor's own globals.
#include "editor/editor_globals.h"

// Static storage zeroes the name buffers and click words at start; step and tab count from 1.
char gPathToFiles[PAL_PATH_MAX];
char gProdName[EDITOR_PRODNAME_BYTES];
char gCurrRecName[PAL_PATH_MAX];
char gCurrWinName[PAL_PATH_MAX];
std::atomic<int> gEditorClickPt[EDITOR_CLICKPT_WORDS];
int gPendingSave = 0;
int gCurrEditStep = 1;
int gCurrEditFrame = 0;
int gEditorTabToShow = 1;
