// The capture's shared state, the system services it goes through, and the
// preparation of a new recording.
#include <errno.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>

#include "editor/capture/capture.h"
#include "editor/capture/capture_write.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"

std::atomic<int> gCaptureOn{0};
std::atomic<int> gCaptureThreadsRunning{0};
std::atomic<int> gClickWatcherRunning{0};
unsigned char* gRecBuff1 = nullptr;
unsigned char* gRecBuff2 = nullptr;
int64_t gBaseTimestamp[2] = {0, 0};

namespace {

void platformPointer(int point[2]) { pal_GetOrSetCursorPos(0, point); }

void platformDisplaySize(int size[2]) {
    PalBounds display;
    pal_GetAvailableScreenPixels(0, &display);
    size[0] = display.right;
    size[1] = display.bottom;
}

void platformTimeOfDay(int64_t out[2]) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    out[0] = now.tv_sec;
    out[1] = now.tv_usec;
}

}  // namespace

namespace {
const CaptureSystem kPlatformSystem = {pal_ScreenToBGRbuffer, pal_GetMouseClickStatus, platformPointer,
                                       pal_GetForegroundWinRect, platformDisplaySize, platformTimeOfDay,
                                       pal_SetWindowTitle, pal_MinimizeWindow,
                                       pal_WaitForMouseButtonChange, pal_WaitForScreenChange};
}

CaptureSystem gCaptureSys = kPlatformSystem;

void captureUsePlatformSystem() { gCaptureSys = kPlatformSystem; }

// The latest time handed out since the capture started: readers rely on the
// times of a recording never going down, and the time of day may be set back.
static std::atomic<int64_t> sLatestMs{0};

int64_t captureMsSinceStart(const int64_t timeOfDay[2]) {
    return (timeOfDay[0] - gBaseTimestamp[0]) * 1000 + (timeOfDay[1] - gBaseTimestamp[1]) / 1000;
}

int64_t captureElapsedMs() {
    int64_t now[2];
    gCaptureSys.timeOfDay(now);
    int64_t ms = captureMsSinceStart(now);
    if (ms < sLatestMs.load()) ms = sLatestMs.load();
    sLatestMs.store(ms);
    return ms;
}

void initCapture() {
    int n = snprintf(gCurrRecName, sizeof gCurrRecName, "%sTempCapture%s", gPathToFiles, ".DMR");
    int m = snprintf(gCurrWinName, sizeof gCurrWinName, "%sTempCapture%s", gPathToFiles, ".DMW");
    // The start-up already refused a working folder whose paths do not fit;
    // a cut path must never name some other file.
    if (n < 0 || n >= (int)sizeof gCurrRecName || m < 0 || m >= (int)sizeof gCurrWinName)
        captureFatal("Exiting...", "Unexpected RecErr007_L");
    // A file of an earlier capture that stays would have this capture's
    // records appended to it.
    if (remove(gCurrRecName) != 0 && errno != ENOENT) captureFatal("Exiting...", "Unexpected RecErr007_L");
    if (remove(gCurrWinName) != 0 && errno != ENOENT) captureFatal("Exiting...", "Unexpected RecErr007_W");

    gCaptureSys.displaySize(gFrameSize);
    // The pictures of an earlier capture go; no worker uses them any more
    // (the screen starts a run only when the earlier one has ended).
    free(gRecBuff1);
    free(gRecBuff2);
    gRecBuff1 = gRecBuff2 = nullptr;
    size_t bytes = 0;
    if (gFrameSize[0] > 0 && gFrameSize[1] > 0)
        bytes = (size_t)gFrameSize[0] * (size_t)gFrameSize[1] * 3;
    // A display without pixels still gets pictures, so the grab's own size
    // check is what reports it.
    gRecBuff1 = (unsigned char*)calloc(bytes > 0 ? bytes : 3, 1);
    gRecBuff2 = (unsigned char*)calloc(bytes > 0 ? bytes : 3, 1);
    if (gRecBuff1 == nullptr || gRecBuff2 == nullptr)
        captureFatal("Exiting...", "Unexpected RecErr001_M");

    gCaptureSys.timeOfDay(gBaseTimestamp);
    sLatestMs.store(0);
}
