// The demo in memory: fixed-capacity global tables shared by the editor,
// packaging and the presenter, the text store, and the shown-frame state.
#pragma once

#include <cstdint>

enum {
    DEMO_MAX_FRAMES = 90001,
    DEMO_MAX_INSTRS = 149999,
    DEMO_TEXT_SLOTS = 49999,      // slots 0..49998
    DEMO_TEXT_FIRST = 9,          // slots 0..8 are never used
    DEMO_TEXT_LAST_NEW = 49997,   // new texts take 9..49997
    DEMO_TEXT_LAST = 49998,       // highest valid slot
    DEMO_TEXT_BYTES = 1001,       // at most 998 characters
    DEMO_TEXT_MAXLEN = 998,
    DEMO_INSTR_LIST = 499,        // gCurrInstrList room, -1 terminated
    DEMO_HISTORY = 99,
    DEMO_NONE = -999,
    DEMO_HEADER_WORDS = 9,        // header words a demo data file may carry
    DEMO_PATH_BYTES = 499,        // path buffers
};

struct FrameRecord {
    int64_t nameText;
    int64_t frameNumber;
    int64_t baseOffset;
    int64_t recordOffset;
    int64_t noteText;
    int64_t noteX;
    int64_t noteY;
};

struct InstrRecord {
    int32_t frame;
    int32_t target;      // -1 = the frame after the shown one
    int32_t type;        // 'L' 'R' 'M' 'E' 'U' 'K' 'T'
    int32_t left, top, right, bottom;
};

struct MatchResult {
    int32_t kind;        // 0 nothing, 1 frame, 2 special key
    int32_t value;
};

extern FrameRecord gFrameData[DEMO_MAX_FRAMES];
extern int gFrameCount;
extern InstrRecord gInstrData[DEMO_MAX_INSTRS];
extern int gInstrCount;

extern int32_t gTxtRecData[DEMO_TEXT_SLOTS][2];      // {inUse, reserved}
extern char gTxtRecVals[DEMO_TEXT_SLOTS][DEMO_TEXT_BYTES];
extern int gHighestUsedTextRec;

extern int gHeaderCount;          // header words in use (4 in every demo the system creates)
extern int gHeaderData[DEMO_HEADER_WORDS]; // 0 crop text slot, 1 reserved, 2 home frame number, 3 cut corners
extern int gCurrShownFrame;
extern int gCurrInstrList[DEMO_INSTR_LIST];
extern int gHistoryStack[DEMO_HISTORY];

extern int gFrameSize[2];         // captured screen width, height
extern int gCropSize[4];          // x, y, width, height in captured-screen pixels
extern int gDemoScale;            // thousandths
extern int gEdSizes[9];
extern int gPlayerFlags[30];      // 0 boxes, 2 status line, 4 notes: 1 on, -1 off
extern int gNoteRect[4];

// Where the demo's files live: gDemoFilePath is the working folder followed by
// "Demos/"; gCurrDemoName names the demo (and its folder).
extern char gDemoFilePath[DEMO_PATH_BYTES];
extern char gCurrDemoName[DEMO_PATH_BYTES];

// Text store. Valid slots are 9..49998 for every operation; new texts take 9..49997.
void demoInitDatastores();                             // all slots free, gHighestUsedTextRec 9
int demoStoreNewTextValue(const char* text);           // slot; -1 too long (999+), -2 store full
int demoUpdateTextValue(int slot, const char* text);   // slot; -1 too long, -3 slot outside 9..49998
int demoGetTextValue(int slot, char* out);             // 0; -1 slot outside, -2 free; out >= 1001 bytes
int demoDeleteTextValue(int slot);                     // frees 9..49998, ignores others; returns slot

// Fills gCurrInstrList with the frame's instructions in table order and a -1;
// returns how many were listed (at most DEMO_INSTR_LIST - 1).
int demoLoadFrameInstructionsToMemory(int frame);

// Field n (0-based) of a comma-separated line as a number; -1 when the line
// has fewer than n commas. Numbers beyond 64 bits saturate.
int64_t getLinePosValue(const char* line, int n);
