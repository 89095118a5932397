// Capture: the capture prompt and capture screens, the two worker threads
// (mouse-button watcher and screen grabber) and the state they share.
//
// The window thread alone writes gCaptureOn and switches screens; the
// watcher alone adds presses to the press queue and the grabber alone takes
// them out; the grabber alone writes the recording files, the two pictures
// and the window title while a run lasts.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/pal.h"

// Screens.
int captureScreenHandler(PalEvent* event, char* name);   // the capture prompt, screen 20
int duringCaptureHandler(PalEvent* event, char* name);   // the capture screen in the same window

// Workers and their helpers.
void initCapture();
void checkForClicksDuringCapture();
void captureTheScreen();
void getBuffDeltaRect(int percent, PalRect* out);

extern std::atomic<int> gCaptureOn;            // 1 while the threads are to run
// Workers of earlier runs that have not ended yet: a new run waits for them,
// so that two grabbers never append to one recording or share the pictures.
extern std::atomic<int> gCaptureThreadsRunning;
// 1 from the start of a run until the watcher took its last look after the
// run was stopped: the grabber records the press that stopped it only then.
extern std::atomic<int> gClickWatcherRunning;

// The presses of a run that have no click record yet, oldest first: each
// with the pointer's place and its time in milliseconds since the capture
// started, both as the press happened, so that a grabber far behind still
// writes every click where and when it was made. One writer (the watcher),
// one reader (the grabber). Emptied as a run starts, before its workers
// do: presses from before that moment are no part of the run.
struct CapturePress {
    int x, y;
    int64_t timeMs;
};
bool capturePushPress(const CapturePress& press);   // false when full
bool capturePeekPress(CapturePress* out);           // false when empty
void capturePopPress();
void captureClearPresses();
// The watcher's rule for one change of a button: a press while neither the
// left nor the right button is held is a click and joins the queue; a press
// of the other button while one is held adds none.
void captureNoteButtonChange(const PalButtonChange& change);

// Two W x H pictures of 3 bytes a pixel (B, G, R, rows top first); one is
// the reference the records so far rebuild to, the other takes the next grab.
extern unsigned char* gRecBuff1;
extern unsigned char* gRecBuff2;
extern int64_t gBaseTimestamp[2];              // time of day at capture start: seconds, microseconds

// The system services the capture uses, replaceable so that the workers can
// run against a scripted screen. Each entry starts as the platform's own.
struct CaptureSystem {
    int (*grab)(unsigned char* destination, const int size[2]);   // 1 ok, -1 size, -2 width
    int (*buttons)();                                             // bit 0 left, bit 1 right
    void (*pointer)(int point[2]);                                // screen pixels
    void (*frontWindow)(PalBounds* out);
    void (*displaySize)(int size[2]);                             // the main display
    void (*timeOfDay)(int64_t out[2]);                            // seconds, microseconds
    void (*setTitle)(const char* title);
    void (*minimize)();
    // Waits that spare the processor; when absent the workers only yield
    // between passes. waitButton: as pal_WaitForMouseButtonChange; absent or
    // answering -1, the watcher looks at the buttons and the pointer itself.
    // waitScreenChange: 1 when the screen may have changed since the last
    // call, 0 when nothing was drawn within ms.
    int (*waitButton)(int ms, PalButtonChange* out);
    int (*waitScreenChange)(int ms);
};
extern CaptureSystem gCaptureSys;
// Puts every entry back to the platform's own.
void captureUsePlatformSystem();

// Milliseconds since gBaseTimestamp by the capture's clock.
int64_t captureElapsedMs();
// Milliseconds from gBaseTimestamp to a time of day {seconds, microseconds}.
int64_t captureMsSinceStart(const int64_t timeOfDay[2]);
