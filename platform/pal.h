// The platform layer's one interface: every program includes this header.
// Shared logic lives in platform/*.cpp; each system binding (platform/x11/,
// platform/win/) implements the system-dependent operations with the same
// names, arguments, codes and messages.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------- records

struct PalEvent {
    int32_t code;
    int32_t x;
    int32_t y;
    int32_t z;
};

struct PalRect {
    int32_t x, y, w, h;
};

struct PalBounds {
    int32_t left, top, right, bottom;
};

// name: the clickable rectangle a press hit ("" otherwise), 499 bytes.
typedef int (*ScreenHandler)(PalEvent* event, char* name);

// Event codes.
enum {
    PAL_EV_NOKEY = 0,
    PAL_EV_INIT = 1,
    PAL_EV_TIMER = 32,
    PAL_EV_MOUSEDOWN = 101,
    PAL_EV_MOUSEUP = 102,
    PAL_EV_MOUSEMOVE = 115,
    PAL_EV_RIGHTCLICK = 121,
    PAL_EV_KEY = 203,
    PAL_EV_TABLEFT = 209,
    PAL_EV_CLOSED = -1,
};

// Handler answers. PAL_STAY_OPEN answers the close event (-1) of a window
// that was only asked to close (its close box): the window stays and its
// loop goes on, for a screen that must first ask about unsaved work. A
// window that is already gone ends the program whatever the answer.
enum { PAL_REDRAW = 11, PAL_STAY_OPEN = 98, PAL_LEAVE = 99 };

// Byte positions of red, green and blue inside a buffer pixel: the POSIX side
// plays the Mac (R, G, B, x), Windows keeps its DIB order (B, G, R, x).
#ifdef _WIN32
enum { PAL_R = 2, PAL_G = 1, PAL_B = 0 };
#else
enum { PAL_R = 0, PAL_G = 1, PAL_B = 2 };
#endif

// ---------------------------------------------------------------- capacities

enum {
    PAL_PATH_MAX = 499,
    PAL_DELETE_PATH_MAX = 299,   // the folder a delete takes: 298 characters
    PAL_NAME_MAX = 499,          // name buffer handed to handlers
    PAL_BUFFERS = 9,
    PAL_TIMERS = 6,              // entries 1..5 used
    PAL_CLICKRECTS = 299,
    PAL_CLICKNAME = 99,          // 98 characters + terminator
    PAL_FONTS = 19,
    PAL_FONTFIELD = 29,
    PAL_TEXTSLOTS = 19,
    PAL_TEXTHOLDER = 9999,       // 9998 characters + terminator
    PAL_TEXTLINE_H = 18,
    PAL_ALERTHEADER = 299,
    PAL_ALERTBODY = 9999,
};

// ---------------------------------------------------------------- globals

extern char gpal_ExePath[PAL_PATH_MAX];
extern char gpal_ProgPath[PAL_PATH_MAX];
extern char gpal_AppPath[PAL_PATH_MAX];
extern int gpal_PlatformFlag;                 // 0, 10 Windows, 20 bare, 25 in a bundle
extern intptr_t gpal_WinID;                   // 0 when there is no window
extern int gpal_WinSize[3];                   // width, height, cutCorners
extern ScreenHandler gpal_CurrentEventHandler;
extern int gpal_TimerStat[PAL_TIMERS][2];     // {status 0/1/2, milliseconds}
extern std::atomic<int> gpal_AlertShowing;
extern char gpal_AlertHeader[PAL_ALERTHEADER];
extern char gpal_AlertBody[PAL_ALERTBODY];

extern int gpal_ImageBuffSize[PAL_BUFFERS][2];
extern unsigned char* gpal_ImageBuffBits[PAL_BUFFERS];

extern char gpal_FontList[PAL_FONTS][3][PAL_FONTFIELD];
extern PalRect gpal_ClickableRectList[PAL_CLICKRECTS];
extern char gpal_ClickableRectNames[PAL_CLICKRECTS][PAL_CLICKNAME];

extern int gpal_TextEditRects[PAL_TEXTSLOTS][6];   // x, y, w, h, bgColour, value; x -99 = free
extern char gpal_TextEditNames[PAL_TEXTSLOTS][PAL_CLICKNAME];
extern char gpal_TextEditHolders[PAL_TEXTSLOTS + 1][PAL_TEXTHOLDER];
extern int gpal_TextEditCurrSlot;
extern int gpal_TextEditCharsLeftOfCursor;
extern int gpal_TextEditSelectInfo[3];             // anchor, end, selecting
extern int gpal_TextEditCursOn;

// ---------------------------------------------------------------- window, loop, timers

void pal_InitPAL();
int pal_RunWindow(int mode, int x, int y, int width, int height, const char* title,
                  ScreenHandler handler);
void pal_SetNewEventHandler(ScreenHandler handler);
int pal_SetTimer(int n, int milliseconds, int repeat);
void pal_DisableTimer(int n);
void pal_DisableAllTimers();

// ---------------------------------------------------------------- keys

void pal_MapKeyToEventCode(int macKeyCode, PalEvent* event);

// ---------------------------------------------------------------- buffers and drawing

void pal_InitWinBuf(int buffer, int width, int height);
void pal_DestroyWinBuff(int buffer);
void pal_UpdateWindowFromBuffer(const PalRect* r);
void pal_ScaleBufferOntoMainBuffer(int buffer, const PalRect* r);
void pal_CopyUnscaledRectBetweenBuffers(int source, const PalRect* r, int destination,
                                        const int point[2]);

void pal_SetBufferPixelRGB(int buffer, int x, int y, int red, int green, int blue);
void pal_GetBufferPixelRGB(int buffer, int x, int y, int out[3]);
void pal_SetBufferPixelLongColor(int buffer, int x, int y, int colour);

void pag_FillRect(int buffer, int x, int y, int w, int h, int colour);
void pag_DrawRectOutline(int buffer, int x, int y, int w, int h, int gap, int colour);
void pag_FillGradientRect(int buffer, int x, int y, int w, int h, int topColour,
                          int bottomColour);
void pag_FillRoundedRect(int buffer, int x, int y, int w, int h, int colour);
void pag_FillGradientRoundedRect(int buffer, int x, int y, int w, int h, int topColour,
                                 int bottomColour);
void pag_DrawTrianglePointer(int buffer, int x, int y, int size, int step, int direction,
                             int colour);
void pag_InvertDashedRectOutline(int buffer, int x, int y, int w, int h);
void pag_FlattenColorsToGrey(int buffer, int x, int y, int w, int h);

// ---------------------------------------------------------------- fonts, text, buttons, rectangles

void pag_DrawTextOnBuff(int buffer, int x, int y, const char* text, int font, int colour);
int pal_GetTextWidth(const char* text, int font);
void pag_DrawButtonType1(int ignored, int x, int y, int w, int h, int borderTop,
                         int borderBottom, int fillTop, int fillBottom, const char* label,
                         int font, int textColour, int clickable, int textDy);
void pal_MarkClickableRect(const char* name, int x, int y, int w, int h);
void pal_UnmarkAllClickableRects();
int pal_FindClickableRectAtLocation(char* outName, int x, int y);

// ---------------------------------------------------------------- text fitting

int pal_ShortenOrLengthenString(char* text, int position, int removeCount, int capacity,
                                const char* insert);
int pal_GetTextLineAndLengthInTextBlock(const char* text, char* line, int lineNumber,
                                        int* offset);
int pal_CheckTextToFitEditRect(const char* text, int maxWidth, int maxLines);
void pal_FindTextCharAtMaxWid(const char* text, int maxWidth, int out[2], int from);
int pal_AdjustTextToFitEditRect(int slot, char* text);

// ---------------------------------------------------------------- text-edit fields

int pal_MarkTextEditRect(const char* name, const PalRect* rect, const char* text, int value,
                         int bgColour);
void pal_GetMarkedTextEdit(const char* name, char* out);
int pal_GetMarkedTextEditBounded(const char* name, char* out, int capacity);
void pal_StartTextEdit(const char* name);
void pal_DrawTextEditRect(int slot, const char* text, int ignored, int bgColour);
void pal_TextEditGetTextPosFromPixelPos(int x, int y);
int pal_TextEditHandler(PalEvent* event);

// ---------------------------------------------------------------- system services

int pal_Alert(int mode, const char* header, const char* body);
void pal_doAlert();
int pal_BeginThread(void (*function)());
void pal_ForfeitThreadExecution();

int pal_FindOrCreateDirectory(const char* path);
int pal_DeleteDirectory(const char* path, int mode);
// Read, write and execute for everybody (mode 0777) where the file system
// keeps such modes; 1 done, -1 failed. A system without modes answers 1.
int pal_SetFileModeAllAccess(const char* path);
// PAL_COPY_DONE, or PAL_COPY_SAME_FILE when both paths name one file, which
// is then left untouched; every other failure alerts and ends the program.
enum { PAL_COPY_DONE = 1, PAL_COPY_SAME_FILE = -1 };
int pal_CopyOrAppendFile(const char* source, const char* destination, int append,
                         std::atomic<int>* percent);

// Durable storage. A commit by rename reaches the disk only after what it
// names: the written file is synced before the rename, the folder holding
// the new entry after it.
// Flushes an open stream and syncs its file; 1 done, -1 failed.
int pal_SyncStream(FILE* file);
// Syncs the file or folder at path (a folder: its own entries); 1 done, -1
// failed. A system that cannot sync a folder answers 1 for one.
int pal_SyncPath(const char* path);
// Syncs the folder that holds the entry at path.
int pal_SyncParentFolder(const char* path);
// Creates a file at path holding exactly data, synced, only where nothing
// stands: 1 made, 0 something stands there (left as it is), -1 failed (and
// nothing is left at path, or, where the system can only create it in
// steps, at most a shorter file that no reader takes for whole).
int pal_CreateFileWhole(const char* path, const void* data, size_t size);
// Moves from to to only where nothing stands at to: 1 moved, 0 something
// stands there (nothing moved), -1 failed.
int pal_RenameNoReplace(const char* from, const char* to);

void pal_GetMachineName(char* buffer, int size);
int pal_GetDisplayCount();
void pal_GetAvailableScreenPixels(int mode, PalBounds* out);
int pal_GetWindowBorderThickness(int side);
int pal_ScreenToBGRbuffer(unsigned char* destination, const int size[2]);
// Waits at most ms milliseconds for drawing anywhere on the main display:
// 1 when the screen may have changed since the previous call (always 1 where
// the system gives no such notice), 0 when nothing was drawn.
int pal_WaitForScreenChange(int ms);

int pal_IsPwinForegroundWin();
void pal_GetForegroundWinRect(PalBounds* out);
void pal_GetPalWindowRect(PalRect* out);
void pal_MinimizeWindow();
void pal_SetWindowTitle(const char* title);

void pal_GetOrSetCursorPos(int op, int point[2]);
void pal_ClickMouseSingleAction(int action, int clickState);
void pal_ClickMouse(int type);
int pal_GetMouseClickStatus();
// The left or right mouse button going down or up anywhere on the screen,
// with the pointer's place and the time of day at that moment.
struct PalButtonChange {
    int32_t button;     // 1 left, 2 right
    int32_t down;       // 1 pressed, 0 released
    int32_t x, y;       // screen pixels
    int64_t time[2];    // seconds, microseconds
};
// Waits at most ms milliseconds for the next change of the left or right
// button: 1 with *out filled, 0 when none came. Changes come once each and
// in the order they happened, with the place and time the system gave them,
// however late they are read; ms 0 only collects what already happened.
// -1 (after a short rest) where the system gives no such notice: the caller
// then looks at the buttons itself.
int pal_WaitForMouseButtonChange(int ms, PalButtonChange* out);

#ifdef _WIN32
// Windows: mode 1 keeps line ends as they are; any other mode writes each line
// feed as carriage return + line feed, and drops carriage returns on reading.
void pal_PutClipboardText(const char* text, int mode = 0);
void pal_GetClipboardText(char* buffer, int size, int mode = 0);
#else
void pal_PutClipboardText(const char* text);
void pal_GetClipboardText(char* buffer, int size);
#endif
