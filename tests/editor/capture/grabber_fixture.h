// The grabber tests' scripted world: the grabber is given one picture per
// grab, button changes between grabs (as the watcher takes them), a front
// window and a clock, and its recording is read back with the recording
// reader.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/capture/capture.h"
#include "editor/editor_globals.h"
#include "engine/recording.h"
#include "platform/pal.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"

namespace grabfix {

namespace fs = std::filesystem;

typedef std::vector<unsigned char> Picture;

// ---------------------------------------------------------------- the scripted world

struct Script {
    int W = 64, H = 48;
    std::vector<Picture> pictures;       // what grab k shows (the last one repeats)
    std::vector<int> buttonsFrom;        // button bits from grab k on (absent: as before)
    int stopAfter = -1;                  // the capture screen pauses after this grab
    int failAt = -1, failResult = 0;     // grab number that fails, and its result
    std::function<PalBounds(int grab)> front = [](int) { return PalBounds{0, 0, 0, 0}; };

    int grabs = 0;
    std::atomic<int> buttons{0};         // read by the watcher thread too
    std::atomic<int64_t> clockUs{0};     // read by the watcher thread too
    std::vector<std::string> titles;
    std::mutex lock;

    void reset() {
        W = 64;
        H = 48;
        pictures.clear();
        buttonsFrom.clear();
        stopAfter = failAt = -1;
        failResult = 0;
        front = [](int) { return PalBounds{0, 0, 0, 0}; };
        grabs = 0;
        buttons.store(0);
        titles.clear();
    }
};

inline Script* gScript = nullptr;

inline void scriptPointer(int p[2]);
inline void scriptTime(int64_t out[2]);

// What the watcher takes from the system when the buttons go from before to
// now: each change at the pointer's place and the clock's time.
inline void noteButtons(int before, int now) {
    for (int bit = 1; bit <= 2; bit++) {
        if ((before & bit) == (now & bit)) continue;
        PalButtonChange c;
        c.button = bit;
        c.down = (now & bit) != 0;
        int p[2];
        scriptPointer(p);
        c.x = p[0];
        c.y = p[1];
        scriptTime(c.time);
        captureNoteButtonChange(c);
    }
}

inline int scriptGrab(unsigned char* dst, const int size[2]) {
    Script& s = *gScript;
    if (size[0] != s.W || size[1] != s.H) return -1;
    int k = s.grabs;
    if (k == s.failAt) return s.failResult;
    const Picture& p = s.pictures[std::min<size_t>(k, s.pictures.size() - 1)];
    memcpy(dst, p.data(), p.size());
    s.grabs++;
    if (k < (int)s.buttonsFrom.size() && s.buttonsFrom[k] >= 0) {
        int before = s.buttons.load();
        s.buttons.store(s.buttonsFrom[k]);
        noteButtons(before, s.buttons.load());   // the watcher, between passes
    }
    if (k == s.stopAfter) gCaptureOn.store(0);
    return 1;
}
inline int scriptButtons() { return gScript->buttons.load(); }
inline void scriptPointer(int p[2]) {
    p[0] = gScript->grabs * 3 - 5;   // negative at first: pointers off the main display stay as they are
    p[1] = -gScript->grabs;
}
inline void scriptFront(PalBounds* out) { *out = gScript->front(gScript->grabs - 1); }
inline void scriptDisplay(int size[2]) {
    size[0] = gScript->W;
    size[1] = gScript->H;
}
inline void scriptTime(int64_t out[2]) {
    // 2.5 ms a reading, starting just before a second turns over.
    int64_t us = 1000LL * 1000000 + 999000 + gScript->clockUs.fetch_add(2500);
    out[0] = us / 1000000;
    out[1] = us % 1000000;
}
inline void scriptTitle(const char* t) {
    std::lock_guard<std::mutex> g(gScript->lock);
    gScript->titles.push_back(t);
}
inline void scriptMinimize() {}

inline Picture base(const Script& s, unsigned seed) {
    Picture p((size_t)s.W * s.H * 3);
    for (size_t i = 0; i < p.size(); i++) p[i] = (unsigned char)((i * 31 + seed * 97) >> 2);
    return p;
}
// Every byte of the rectangle changed (v is not 0).
inline Picture withRect(const Script& s, Picture p, int x, int y, int w, int h, unsigned char v) {
    for (int r = y; r < y + h; r++)
        for (int c = x; c < x + w; c++)
            for (int k = 0; k < 3; k++) p[((size_t)r * s.W + c) * 3 + k] ^= v;
    return p;
}

// ---------------------------------------------------------------- reading back

struct ReadRecord {
    CaptureRecord h;
    Picture after;   // the picture the recording shows after this record
};

inline std::vector<ReadRecord> readBack(const std::string& path, int W, int H) {
    std::vector<ReadRecord> out;
    EXPECT_GE(recIndexFile(path.c_str(), nullptr, 0), 1) << "the recording must index cleanly";
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    Picture pic((size_t)W * H * 3);
    char line[REC_LINE_MAX + 1];
    CaptureRecord h;
    while (recReadHeader(f, &h, line) == REC_OK) {
        for (int64_t r = 0; r < h.h; r++) {
            size_t n = (size_t)h.w * 3;
            if (fread(&pic[((size_t)(h.y + r) * W + h.x) * 3], 1, n, f) != n) ADD_FAILURE() << "short";
        }
        out.push_back({h, pic});
    }
    fclose(f);
    return out;
}

inline std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream f(path, std::ios::binary);
    std::string l;
    while (std::getline(f, l)) out.push_back(l + "\n");
    return out;
}

inline std::string win(int l, int t, int r, int b) {
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
           std::to_string(b) + "\r\n";
}

inline PalRect rectOf(const CaptureRecord& h) {
    return {(int32_t)h.x, (int32_t)h.y, (int32_t)h.w, (int32_t)h.h};
}

// The bounding box of the pixels where a and b differ, by the test's own plain search.
inline PalRect diffBox(const Script& s, const Picture& a, const Picture& b) {
    int minX = s.W, maxX = -1, minY = s.H, maxY = -1;
    for (int y = 0; y < s.H; y++)
        for (int x = 0; x < s.W; x++)
            if (memcmp(&a[((size_t)y * s.W + x) * 3], &b[((size_t)y * s.W + x) * 3], 3) != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) return {-1, -1, -1, -1};
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

inline bool sameRect(const PalRect& a, const PalRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// ---------------------------------------------------------------- fixture

class Grabber : public ::testing::Test {
protected:
    std::string dir;
    Script script;

    void SetUp() override {
        alertLogStart();
        dir = demoTestDir("capture_grab");
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        gScript = &script;
        // No waits: every pass grabs, as the script counts on.
        gCaptureSys = {scriptGrab,  scriptButtons, scriptPointer, scriptFront,    scriptDisplay,
                       scriptTime,  scriptTitle,   scriptMinimize, nullptr,       nullptr};
        gCaptureOn.store(0);
        captureClearPresses();
        script.clockUs.store(0);   // the clock starts with the test
    }
    void TearDown() override {
        captureUsePlatformSystem();
        gScript = nullptr;
        alertLogStop();
        fs::remove_all(dir);
    }
    // One run of the grabber on this thread, as the capture screen starts it.
    void run(bool fresh = true) {
        captureClearPresses();
        if (fresh) initCapture();
        gCaptureOn.store(1);
        captureTheScreen();
    }
    // A fresh run of the grabber on this thread with the watcher beside it,
    // as a capture run starts them; returns once both have ended.
    void runWithWatcher() {
        captureClearPresses();
        initCapture();
        gCaptureOn.store(1);
        gClickWatcherRunning.store(1);
        std::thread watcher(checkForClicksDuringCapture);
        captureTheScreen();
        watcher.join();
    }
    std::vector<ReadRecord> records() { return readBack(gCurrRecName, script.W, script.H); }
    std::vector<std::string> winLines() { return lines(gCurrWinName); }
};

}  // namespace grabfix
