// Storage for the demo tables, the text store and the shown-frame state.
// Everything here is static and fixed-capacity; writers respect the limits
// named in demo_model.h.
#include "demo_model.h"

FrameRecord gFrameData[DEMO_MAX_FRAMES];
int gFrameCount = 0;
InstrRecord gInstrData[DEMO_MAX_INSTRS];
int gInstrCount = 0;

int32_t gTxtRecData[DEMO_TEXT_SLOTS][2];
char gTxtRecVals[DEMO_TEXT_SLOTS][DEMO_TEXT_BYTES];
int gHighestUsedTextRec = DEMO_TEXT_FIRST;

int gHeaderCount = 0;
int gHeaderData[DEMO_HEADER_WORDS];
int gCurrShownFrame = 0;
int gCurrInstrList[DEMO_INSTR_LIST] = {-1};
int gHistoryStack[DEMO_HISTORY];

int gFrameSize[2];
int gCropSize[4];
int gDemoScale = 1000;
int gEdSizes[9];
int gPlayerFlags[30];
int gNoteRect[4];

char gDemoFilePath[DEMO_PATH_BYTES];
char gCurrDemoName[DEMO_PATH_BYTES];
