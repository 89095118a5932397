// The presenter's own globals and the functions its files share: locating
// the package, reading it, the three playing screens, the splash and help.
// The demo itself lives in the engine's tables (engine/demo_model.h); the
// package path is the engine's gDemoFilePath.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/pal.h"

enum {
    PRESENTER_STRING_BYTES = 4999,   // a package string slot: 4998 bytes and a terminator
    PRESENTER_STRING_SLOTS = 4,      // slot 1 the package name, slot 3 the splash notes
    PRESENTER_VALS = 20,
    PRESENTER_SETTINGS_LINE = 95,    // bytes of the settings file that count
    PRESENTER_MAX_SIDE = 3999,       // the frame reader's row room
    PRESENTER_NO_EXPIRY = 9999,
    SPLASH_W = 900,
    SPLASH_H = 600,
};

// Where the package starts inside gDemoFilePath (entry 0), and the absolute
// offsets of the LinePointerTable (1), the BrandingBlock (2) and the FlowData (3).
extern int64_t gDemoPackageOffsetBytes[4];
// 1 days to expiry, 2 no guides at all (settings file), 8 packaged date,
// 9 expiry date, 11 home frame index.
extern int gDemoPackageVals[PRESENTER_VALS];
extern char gDemoPackageStrings[PRESENTER_STRING_SLOTS][PRESENTER_STRING_BYTES];
// 0 before every splash window; the whole-file reader sets it to 1.
extern std::atomic<int> gBaseTimestamp;

// ---------------------------------------------------------------- start-up

void setDemoParams();
// The scale (thousandths) for screen 40 (a window) or 50 (the usable
// desktop) of the given usable size; reads the crop and the scale lock.
int presenterScaleFor(int screen, int usableW, int usableH);
// The loop of windows: splash, then presenting; never returns.
[[noreturn]] void presenterRun();
// Ends the program the way every quit and fatal failure does (status 0).
[[noreturn]] void presenterEndProgram();

// ---------------------------------------------------------------- package reading

// Without a buffer: word 0 or 1 of header entry n. With one: the string that
// entry n points at, NUL-terminated in buffer (capacity bytes); its length.
int getPkgValue(const char* path, int64_t start, int n, int word, char* buffer, int capacity);
void loadMetaData();
// Whole days from today until the expiry word; 9999 when it is 0 or negative.
int presenterDaysToExpiry(int expiryWord, int64_t nowSeconds);
// Fills the frame table, the text store and the instruction table from the FlowData.
void readFlowData();
void pkgFrameToBuff(int frame);
// On: pkgFrameToBuff reads the frame's rows one seek and one read at a time,
// in the frame's order. Off (the default): near rows of the stack are read
// together. The pixels are the same; tests and benchmarks compare the two.
extern std::atomic<bool> gPresenterReadRowByRow;
int getBrandingVal(const char* path, int64_t blockStart, int n);
void readWholePackage();
// "Could not read package: <path>" under the header, then the program ends.
[[noreturn]] void presenterReadFailure(const char* header);

// ---------------------------------------------------------------- presenting

void loadDemoFrame(int frame, const int* rect);
// The status line for frame f and the instruction list on show.
void presenterStatusText(int frame, char* out, int size);
int runDemoHandler(PalEvent* event, char* name);
int execPresentHandler(PalEvent* event, char* name);
int selfLoopHandler(PalEvent* event, char* name);
// Keys shared by the presenting screen and executive mode: the answer, or
// PRESENT_KEY_UNMATCHED when the key matched nothing ({0, 0}).
enum { PRESENT_KEY_UNMATCHED = -1 };
int presenterPlayKey(PalEvent* event);
// Timer 1 of the playing screens: the shown frame's wait leads on.
int presenterWaitTick();

// ---------------------------------------------------------------- splash and help

void drawSplashScreen(int ready);
int splashScreenHandler(PalEvent* event, char* name);
int helpScreenHandler(PalEvent* event, char* name);
