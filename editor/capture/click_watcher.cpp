// The mouse-button watcher of a capture run and the queue of presses it
// fills: every press of the left or right button that starts a click joins
// the queue with its place and time, and the grabber writes a click record
// for each, however far behind it is. The watcher ends by itself once the
// capture screen stops the run.
#include <chrono>
#include <thread>

#include "editor/capture/capture.h"

namespace {

// The watcher sleeps until a change of a button comes, waking now and then
// to see whether the run was stopped.
const int kSliceMs = 100;

// Room for far more clicks than an author makes while a grabber pass
// lasts; should the grabber still fall that far behind, the watcher waits
// for room rather than lose a click.
const uint32_t kPressCapacity = 256;   // a power of two: the indices may wrap
CapturePress sPresses[kPressCapacity];
std::atomic<uint32_t> sFirst{0};   // the next press to take (the grabber's)
std::atomic<uint32_t> sEnd{0};     // one past the last press added (the watcher's)

// The watcher's own view of the buttons, from the changes it took.
int sHeld = 0;                     // bit 0 left, bit 1 right
// When the run began (time of day): the clicks of the paused screen
// ("Capture More" among them) come before it and are no part of the run.
int64_t sRunStart[2] = {0, 0};

void waitForRoom() {
    while (sEnd.load() - sFirst.load() >= kPressCapacity && gCaptureOn.load() == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Takes the next change the system reports within ms: 1 when one came
// (one from before the run is passed over), 0 when none came, -1 when the
// system reports none and the buttons are to be looked at instead.
int takeReportedChange(int ms) {
    if (!gCaptureSys.waitButton) return -1;
    PalButtonChange c;
    int got = gCaptureSys.waitButton(ms, &c);
    if (got != 1) return got < 0 ? -1 : 0;
    bool before = c.time[0] < sRunStart[0] || (c.time[0] == sRunStart[0] && c.time[1] < sRunStart[1]);
    if (!before) captureNoteButtonChange(c);
    return 1;
}

// Without reports a change is found by looking: it takes the place and the
// time of the look.
void lookAtButtons(int* lastSeen) {
    int now = gCaptureSys.buttons() & 3;
    if (now == *lastSeen) return;
    PalButtonChange c;
    int point[2];
    gCaptureSys.pointer(point);
    c.x = point[0];
    c.y = point[1];
    gCaptureSys.timeOfDay(c.time);
    for (int bit = 1; bit <= 2; bit++) {
        if ((now & bit) == (*lastSeen & bit)) continue;
        c.button = bit;
        c.down = (now & bit) != 0;
        captureNoteButtonChange(c);
    }
    *lastSeen = now;
}

}  // namespace

bool capturePushPress(const CapturePress& press) {
    uint32_t end = sEnd.load();
    if (end - sFirst.load() >= kPressCapacity) return false;
    sPresses[end % kPressCapacity] = press;
    sEnd.store(end + 1);
    return true;
}

bool capturePeekPress(CapturePress* out) {
    uint32_t first = sFirst.load();
    if (first == sEnd.load()) return false;
    *out = sPresses[first % kPressCapacity];
    return true;
}

void capturePopPress() {
    uint32_t first = sFirst.load();
    if (first != sEnd.load()) sFirst.store(first + 1);
}

void captureClearPresses() {
    sFirst.store(0);
    sEnd.store(0);
    sHeld = 0;
    gCaptureSys.timeOfDay(sRunStart);
}

void captureNoteButtonChange(const PalButtonChange& change) {
    int bit = change.button == 2 ? 2 : 1;
    if (!change.down) {
        sHeld &= ~bit;
        return;
    }
    bool click = sHeld == 0;
    sHeld |= bit;
    if (!click) return;
    CapturePress p = {change.x, change.y, captureMsSinceStart(change.time)};
    waitForRoom();
    capturePushPress(p);
}

void checkForClicksDuringCapture() {
    int lastSeen = 0;
    while (gCaptureOn.load() == 1) {
        if (takeReportedChange(kSliceMs) >= 0) continue;
        if (!gCaptureSys.waitButton) pal_ForfeitThreadExecution();
        lookAtButtons(&lastSeen);
    }
    // The press on "Pause Capture" stops the run, and the screen may see it
    // before this loop did: one last look at all that already happened, so
    // that it is the run's last click record and the clean-up drops that
    // press rather than the author's last click in the application.
    int got;
    while ((got = takeReportedChange(0)) == 1) {
    }
    if (got < 0) lookAtButtons(&lastSeen);
    gClickWatcherRunning.store(0);
}
