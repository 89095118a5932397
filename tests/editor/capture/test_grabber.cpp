// The capture workers against a scripted screen: the grabber is given one
// picture per grab, button presses between grabs (as the watcher reports
// them), a front window and a clock, and its recording is read back with the
// recording reader. Checked: the first and every click record are full, a
// change record covers exactly what changed, times go up, the full-record
// share, the window-rectangle lines after a click, the bad-window warning,
// two runs in one recording, a clean stop of real threads, and the fatal
// stops (disk full among them) that leave whole records behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "platform/pal.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"

namespace fs = std::filesystem;

namespace {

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
    int64_t clockUs = 0;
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

Script* gScript = nullptr;

int scriptGrab(unsigned char* dst, const int size[2]) {
    Script& s = *gScript;
    if (size[0] != s.W || size[1] != s.H) return -1;
    int k = s.grabs;
    if (k == s.failAt) return s.failResult;
    const Picture& p = s.pictures[std::min<size_t>(k, s.pictures.size() - 1)];
    memcpy(dst, p.data(), p.size());
    s.grabs++;
    if (k < (int)s.buttonsFrom.size() && s.buttonsFrom[k] >= 0) s.buttons.store(s.buttonsFrom[k]);
    // The watcher's rule, applied between passes.
    if (gClickDuringRecFlag.load() == 0 && (s.buttons.load() & 3) != 0) gClickDuringRecFlag.store(1);
    if (k == s.stopAfter) gCaptureOn.store(0);
    return 1;
}
int scriptButtons() { return gScript->buttons.load(); }
void scriptPointer(int p[2]) {
    p[0] = gScript->grabs * 3 - 5;   // negative at first: pointers off the main display stay as they are
    p[1] = -gScript->grabs;
}
void scriptFront(PalBounds* out) { *out = gScript->front(gScript->grabs - 1); }
void scriptDisplay(int size[2]) {
    size[0] = gScript->W;
    size[1] = gScript->H;
}
void scriptTime(int64_t out[2]) {
    // 2.5 ms a reading, starting just before a second turns over.
    int64_t us = 1000LL * 1000000 + 999000 + gScript->clockUs;
    gScript->clockUs += 2500;
    out[0] = us / 1000000;
    out[1] = us % 1000000;
}
void scriptTitle(const char* t) {
    std::lock_guard<std::mutex> g(gScript->lock);
    gScript->titles.push_back(t);
}
void scriptMinimize() {}

Picture base(const Script& s, unsigned seed) {
    Picture p((size_t)s.W * s.H * 3);
    for (size_t i = 0; i < p.size(); i++) p[i] = (unsigned char)((i * 31 + seed * 97) >> 2);
    return p;
}
// Every byte of the rectangle changed (v is not 0).
Picture withRect(const Script& s, Picture p, int x, int y, int w, int h, unsigned char v) {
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

std::vector<ReadRecord> readBack(const std::string& path, int W, int H) {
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

std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream f(path, std::ios::binary);
    std::string l;
    while (std::getline(f, l)) out.push_back(l + "\n");
    return out;
}

std::string win(int l, int t, int r, int b) {
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
           std::to_string(b) + "\r\n";
}

PalRect rectOf(const CaptureRecord& h) {
    return {(int32_t)h.x, (int32_t)h.y, (int32_t)h.w, (int32_t)h.h};
}

// The bounding box of the pixels where a and b differ, by the test's own plain search.
PalRect diffBox(const Script& s, const Picture& a, const Picture& b) {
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

bool sameRect(const PalRect& a, const PalRect& b) {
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
        gClickDuringRecFlag.store(0);
    }
    void TearDown() override {
        captureUsePlatformSystem();
        gScript = nullptr;
        alertLogStop();
        fs::remove_all(dir);
    }
    // One run of the grabber on this thread, as the capture screen starts it.
    void run(bool fresh = true) {
        if (fresh) initCapture();
        gCaptureOn.store(1);
        captureTheScreen();
    }
    std::vector<ReadRecord> records() { return readBack(gCurrRecName, script.W, script.H); }
    std::vector<std::string> winLines() { return lines(gCurrWinName); }
};

// ---------------------------------------------------------------- records

TEST_F(Grabber, RecordsFollowTheScreenWithFullClickRecords) {
    Script& s = script;
    Picture p0 = base(s, 1);
    Picture p2 = withRect(s, p0, 10, 5, 11, 5, 200);          // a change
    Picture p4 = withRect(s, p2, 0, 40, 3, 8, 90);            // after the press
    Picture p5 = withRect(s, withRect(s, p4, 60, 1, 4, 1, 10), 30, 20, 1, 2, 11);  // two spots
    s.pictures = {p0, p0, p2, p2, p4, p5, p5};
    s.buttonsFrom = {-1, -1, -1, 1, -1, 0};                     // pressed after grab 3, up after 5
    s.stopAfter = 6;
    s.front = [](int) { return PalBounds{100, 50, 400, 300}; };
    run();

    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 5u);
    const PalRect whole = {0, 0, s.W, s.H};
    struct Want {
        PalRect rect;
        int click;
        const Picture* after;
    };
    const Want want[] = {
        {whole, 0, &p0},
        {{10, 5, 11, 5}, 0, &p2},
        {whole, 1, &p2},                 // the screen as last recorded before the click
        {{0, 40, 3, 8}, 0, &p4},
        {{30, 1, 34, 21}, 0, &p5},       // both spots in one rectangle
    };
    for (size_t i = 0; i < recs.size(); i++) {
        SCOPED_TRACE(testing::Message() << "record " << i);
        const CaptureRecord& h = recs[i].h;
        EXPECT_TRUE(sameRect(rectOf(h), want[i].rect));
        EXPECT_EQ(h.click, want[i].click);
        EXPECT_EQ(h.screenW, s.W);
        EXPECT_EQ(h.screenH, s.H);
        EXPECT_EQ(h.reserved, 0);
        EXPECT_TRUE(recs[i].after == *want[i].after);
        if (i > 0) {
            EXPECT_GT(h.timeMs, recs[i - 1].h.timeMs);
            if (!h.click) {
                EXPECT_TRUE(sameRect(rectOf(h), diffBox(s, recs[i - 1].after, recs[i].after)));
            }
        }
    }
    EXPECT_EQ(recs[0].h.mouseX, -2);   // pointers off the main display are kept as they are
    EXPECT_EQ(recs[0].h.mouseY, -1);
    // The still pass after the click logs the front window once.
    EXPECT_EQ(winLines(), std::vector<std::string>{win(100, 50, 400, 300)});
    EXPECT_EQ(s.titles, std::vector<std::string>{"1 Step Captured - Vantorile"});
}

TEST_F(Grabber, HeldButtonsAreOneClickAndTheRightButtonCounts) {
    Script& s = script;
    Picture p = base(s, 2);
    s.pictures = {p};
    // left held for three grabs, both up, right pressed, up, left again.
    s.buttonsFrom = {-1, 1, 1, 3, 0, 2, 0, 1, 0};
    s.stopAfter = 10;
    run();
    std::vector<ReadRecord> recs = records();
    int clicks = 0;
    for (const ReadRecord& r : recs) {
        if (!r.h.click) continue;
        clicks++;
        EXPECT_TRUE(recIsFull(&r.h, s.W, s.H));
    }
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(recs.size(), 4u);   // the first record and three clicks: the screen never changed
    EXPECT_EQ(s.titles.back(), "3 Steps Captured - Vantorile");
}

TEST_F(Grabber, ChangesBecomeFullRecordsByTheShareRule) {
    Script& s = script;
    s.W = 16;
    s.H = 8;
    // 16 x 8 = 128 pixels; right after the first record a change above
    // (91 * 16 / 100) * 8 = 112 pixels is a full record.
    Picture p0 = base(s, 3);
    Picture wide = withRect(s, p0, 0, 0, 15, 8, 1);      // 120 pixels
    Picture p1 = withRect(s, p0, 0, 0, 14, 8, 1);        // 112 pixels
    {
        s.pictures = {p0, wide};
        s.stopAfter = 1;
        run();
        std::vector<ReadRecord> recs = records();
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_TRUE(recIsFull(&recs[1].h, s.W, s.H));
        EXPECT_EQ(recs[1].h.click, 0);
    }
    {
        s.grabs = 0;
        s.pictures = {p0, p1};
        run();
        std::vector<ReadRecord> recs = records();
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_TRUE(sameRect(rectOf(recs[1].h), {0, 0, 14, 8}));
    }
    // After a click 91 one-pixel changes stay changes; the 92nd is full; then
    // the share starts again at 90. (100 pixels wide, so that even a share
    // of 1 % leaves room for one pixel.)
    s.W = 100;
    s.H = 4;
    s.grabs = 0;
    s.pictures.clear();
    Picture p = base(s, 3);
    s.pictures.push_back(p);
    s.pictures.push_back(p);
    for (int k = 0; k < 93; k++) {
        p[(size_t)(k % 400) * 3] ^= 0xFF;
        s.pictures.push_back(p);
    }
    s.buttonsFrom = {-1, 1, 0};   // the click is written in the pass of grab 2
    s.stopAfter = (int)s.pictures.size() - 1;
    run();
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 2u + 93u);
    EXPECT_EQ(recs[1].h.click, 1);
    for (int k = 0; k < 93; k++) {
        SCOPED_TRACE(testing::Message() << "change " << k + 1);
        const CaptureRecord& h = recs[2 + k].h;
        EXPECT_EQ(recIsFull(&h, s.W, s.H), k == 91);
        EXPECT_TRUE(recs[2 + k].after == s.pictures[2 + k]);
    }
}

TEST_F(Grabber, AStoppedScreenWritesOneFullRecord) {
    Script& s = script;
    s.pictures = {base(s, 4)};
    initCapture();
    gCaptureOn.store(0);
    captureTheScreen();
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_TRUE(recIsFull(&recs[0].h, s.W, s.H));
    // 2.5 ms later across a second's turn: whole seconds and microseconds
    // apart, the microseconds' share truncated toward zero.
    EXPECT_EQ(recs[0].h.timeMs, 3);
    EXPECT_EQ(s.grabs, 1);
    EXPECT_FALSE(fs::exists(gCurrWinName));   // no click, no window line: no file
}

TEST_F(Grabber, CaptureMoreAppendsARunThatGoesOnCounting) {
    Script& s = script;
    Picture p = base(s, 5);
    s.pictures = {p};
    s.buttonsFrom = {-1, 1, 0};
    s.stopAfter = 3;
    run();
    size_t firstRun = records().size();
    ASSERT_EQ(firstRun, 2u);
    s.grabs = 0;
    s.titles.clear();
    run(false);
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 4u);
    const CaptureRecord& start = recs[2].h;
    EXPECT_TRUE(recIsFull(&start, s.W, s.H));
    EXPECT_EQ(start.click, 0);
    EXPECT_GT(start.timeMs, recs[1].h.timeMs);
    EXPECT_EQ(recs[3].h.click, 1);
    EXPECT_EQ(s.titles, std::vector<std::string>{"1 Step Captured - Vantorile"});

    // A new capture starts a new recording.
    s.grabs = 0;
    run(true);
    ASSERT_EQ(records().size(), 2u);
    EXPECT_LE(records()[0].h.timeMs, 3);
}

// ---------------------------------------------------------------- window rectangles

TEST_F(Grabber, WindowLineWaitsForTheScreenToSettle) {
    Script& s = script;
    Picture p = base(s, 6);
    s.pictures = {p, p};
    // Changes in every pass from grab 2 on: the click is written in the pass
    // of grab 2, so the ninth change after it comes with grab 10.
    for (int k = 0; k < 14; k++) {
        p[(size_t)k * 3 + 1] ^= 0x33;
        s.pictures.push_back(p);
    }
    s.buttonsFrom = {-1, 1, 0};
    s.stopAfter = (int)s.pictures.size() - 1;
    s.front = [](int grab) { return PalBounds{grab, 0, grab + 100, 100}; };
    run();
    EXPECT_EQ(winLines(), std::vector<std::string>{win(10, 0, 110, 100)});
}

TEST_F(Grabber, BadWindowsAreNotLoggedAndWarnedOfOnce) {
    const PalBounds kMaximised = {-1, -1, 1921, 1081};
    const PalBounds kGood = {20, 30, 520, 430};
    const PalBounds kNone = {0, 0, 0, 0};
    struct Case {
        const char* what;
        int clicks;
        int badFromClick;        // the front window is maximised after this click
        int goodFromGrab;        // and acceptable from this grab on (-1 never)
        int warnings;
        int lines;
    };
    const Case cases[] = {
        {"maximised all along", 4, 1, -1, 1, 0},
        {"maximised after the eighth click", 9, 8, -1, 1, 0},
        {"maximised only after the ninth click", 10, 9, -1, 0, 0},
        {"moved into place later", 2, 1, 12, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alertLogStop();
        alertLogStart();
        script.reset();
        script.pictures = {base(script, 7)};
        std::vector<int> clickGrab;
        for (int k = 0; k < c.clicks; k++) {
            int g = 2 + 3 * k;
            script.buttonsFrom.resize(g + 2, -1);
            script.buttonsFrom[g] = 1;
            script.buttonsFrom[g + 1] = 0;
            clickGrab.push_back(g);
        }
        int badFrom = clickGrab[c.badFromClick - 1] + 1;
        int goodFrom = c.goodFromGrab;
        script.front = [=](int grab) {
            if (goodFrom >= 0 && grab >= goodFrom) return kGood;
            return grab >= badFrom ? kMaximised : kNone;
        };
        script.stopAfter = 3 * c.clicks + 12;
        run();
        std::string log = alertLogText();
        int warnings = 0;
        for (size_t at = 0; (at = log.find("Vantorile - Bad Window Size\t", at)) != std::string::npos; at++)
            warnings++;
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ((int)winLines().size(), c.lines);
        if (c.lines) {
            EXPECT_EQ(winLines()[0], win(20, 30, 520, 430));
        }
    }
}

// ---------------------------------------------------------------- the press that stops a run

// The press on "Pause Capture" stops the run; when the watcher saw it but no
// pass wrote it yet, it still becomes the run's last click record, so that
// the clean-up drops it and not the author's last click before it.
TEST_F(Grabber, APressPendingAtTheStopIsTheLastClickRecord) {
    Script& s = script;
    Picture p0 = base(s, 3), p1 = withRect(s, p0, 4, 4, 6, 6, 33);
    s.pictures = {p0, p0, p1, p1};
    s.buttonsFrom = {-1, -1, -1, 1};   // pressed at the grab after which the run stops
    s.stopAfter = 3;
    run();
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[1].h.click, 0);
    const CaptureRecord& last = recs[2].h;
    EXPECT_EQ(last.click, 1);
    EXPECT_TRUE(recIsFull(&last, s.W, s.H));
    EXPECT_TRUE(recs[2].after == p1);
    EXPECT_GE(last.timeMs, recs[1].h.timeMs);
    // The paused screen owns the title by then.
    EXPECT_TRUE(s.titles.empty());
    EXPECT_EQ(gClickDuringRecFlag.load(), 2);
}

int gPressAnswer = 0;
int answerPress(int) { return gPressAnswer; }

// After the stop the watcher looks once more, so that a press the screen saw
// before the watcher did is still pending for the grabber.
TEST_F(Grabber, TheWatcherLooksOnceMoreAfterTheStop) {
    struct Case {
        const char* name;
        bool eventWait;     // the system reports presses
        int pressAnswer;    // what the report says
        int buttons;        // button state at the last look
        int flagBefore, flagAfter;
    } cases[] = {
        {"press reported, already released", true, 1, 0, 0, 1},
        {"button still down", true, 0, 1, 0, 1},
        {"right button, no reports", false, 0, 2, 0, 1},
        {"nothing pressed", true, 0, 0, 0, 0},
        {"earlier click still held", true, 1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCaptureSys.waitPress = c.eventWait ? answerPress : nullptr;
        gPressAnswer = c.pressAnswer;
        script.buttons.store(c.buttons);
        gClickDuringRecFlag.store(c.flagBefore);
        gCaptureOn.store(0);
        gClickWatcherRunning.store(1);
        checkForClicksDuringCapture();
        EXPECT_EQ(gClickDuringRecFlag.load(), c.flagAfter);
        EXPECT_EQ(gClickWatcherRunning.load(), 0);
    }
}

// Where the system tells when something was drawn, a pass after one that
// found nothing waits for drawing, and a pass without drawing is a still
// pass without a grab; a click still grabs, and the window line after it is
// written by a still pass; a pass after a change grabs without waiting.
std::vector<int> gDrawnAnswers;
size_t gDrawnCalls = 0;
int answerDrawn(int) {
    size_t k = gDrawnCalls++;
    if (k + 1 >= gDrawnAnswers.size()) gCaptureOn.store(0);
    if (k == 1) gClickDuringRecFlag.store(1);   // a press during the second wait
    return k < gDrawnAnswers.size() ? gDrawnAnswers[k] : 0;
}

TEST_F(Grabber, PassesWithoutDrawingTakeNoGrab) {
    Script& s = script;
    Picture p0 = base(s, 5), p1 = withRect(s, p0, 1, 2, 3, 4, 7), p2 = withRect(s, p1, 30, 30, 2, 2, 9);
    // Grabs: the first, a change, nothing new, the click's pass, drawing, nothing new.
    s.pictures = {p0, p1, p1, p1, p2, p2};
    s.front = [](int) { return PalBounds{10, 10, 60, 40}; };
    gDrawnAnswers = {0, 0, 0, 1, 0};
    gDrawnCalls = 0;
    gCaptureSys.waitScreenChange = answerDrawn;
    run();
    EXPECT_EQ(gDrawnCalls, gDrawnAnswers.size()) << "a wait after each pass that found nothing";
    EXPECT_EQ(s.grabs, 6);
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 4u);
    const int clicks[] = {0, 0, 1, 0};
    for (size_t i = 0; i < recs.size(); i++) EXPECT_EQ(recs[i].h.click, clicks[i]) << i;
    EXPECT_TRUE(recs[1].after == p1);
    EXPECT_TRUE(recs[3].after == p2);
    EXPECT_EQ(winLines(), std::vector<std::string>{win(10, 10, 60, 40)});
}

// ---------------------------------------------------------------- real threads

TEST_F(Grabber, StoppingTheThreadsLeavesWholeRecords) {
    Script& s = script;
    Picture p = base(s, 8);
    s.pictures = {p};
    initCapture();
    gCaptureOn.store(1);
    // A screen that changes at every grab, and a button pressed now and then:
    // the watcher runs for real beside the grabber.
    std::atomic<int> grabs{0};
    static std::atomic<int>* sGrabs;
    sGrabs = &grabs;
    gCaptureSys.grab = [](unsigned char* dst, const int size[2]) {
        int k = sGrabs->fetch_add(1);
        const Picture& q = gScript->pictures[0];
        memcpy(dst, q.data(), q.size());
        dst[(size_t)(k % 100) * 3] ^= (unsigned char)(k + 1);
        gScript->buttons.store((k / 20) % 2);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return 1;
    };
    std::thread watcher(checkForClicksDuringCapture);
    std::thread grabber(captureTheScreen);
    ASSERT_TRUE([&] {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (grabs.load() < 150 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return grabs.load() >= 150;
    }());
    gCaptureOn.store(0);
    watcher.join();
    grabber.join();
    std::vector<ReadRecord> recs = records();
    ASSERT_GE(recs.size(), 100u);
    int clicks = 0;
    for (size_t i = 1; i < recs.size(); i++) {
        EXPECT_GE(recs[i].h.timeMs, recs[i - 1].h.timeMs);
        if (recs[i].h.click) {
            clicks++;
            EXPECT_TRUE(recIsFull(&recs[i].h, s.W, s.H));
            EXPECT_TRUE(recs[i].after == recs[i - 1].after);
        }
    }
    EXPECT_GE(clicks, 1);
    // The button goes down once every 40 grabs and is held for 20: a held
    // button is one click.
    EXPECT_LE(clicks, grabs.load() / 40 + 1);
}

// ---------------------------------------------------------------- fatal stops

class GrabberFatal : public Grabber {
protected:
    // Files may grow to `room` bytes: past that writes fail as on a full disk.
    void runWithFileLimit(rlim_t room) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {room, room};
        setrlimit(RLIMIT_FSIZE, &limit);
        run(false);
    }
};

TEST_F(GrabberFatal, FailuresAlertAndEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* what;
        std::function<void(Script&)> arrange;
        std::string alert;
        int recordsLeft;
    };
    auto stillAfterClick = [](Script& s) {
        s.buttonsFrom = {-1, 1, 0};
        s.stopAfter = 5;
        s.front = [](int) { return PalBounds{5, 5, 300, 300}; };
    };
    const Case cases[] = {
        {"a display of an odd width", [](Script& s) { s.failAt = 0; s.failResult = -2; },
         "Non-Standard Display\tVantorile cannot capture from the primary monitor", 0},
        {"the display changed size", [](Script& s) { s.failAt = 0; s.failResult = -1; },
         "Exiting...\tUnexpected RecErr003_L1:-1", 0},
        {"a later grab failing", [](Script& s) { s.failAt = 3; s.failResult = -3; s.stopAfter = 9; },
         "Exiting...\tUnexpected RecErr003_L2:-3", 1},
        {"the recording not opening",
         [](Script&) { fs::create_directory(gCurrRecName); },
         "Exiting...\tUnexpected RecErr007_L", -1},
        {"the window file not opening from a still pass",
         [&](Script& s) { fs::create_directory(gCurrWinName); stillAfterClick(s); },
         "Exiting...\tUnexpected RecErr008_Wb", 2},
        {"the window file not opening from a changing pass",
         [&](Script& s) {
             fs::create_directory(gCurrWinName);
             stillAfterClick(s);
             Picture p = base(s, 9);
             s.pictures.clear();
             for (int k = 0; k < 20; k++) {
                 p[(size_t)k * 3] ^= 0x11;
                 s.pictures.push_back(p);
             }
             s.stopAfter = 19;
         },
         "Exiting...\tUnexpected RecErr008_Wa", 12},
        {"the window file on a full disk",
         [&](Script& s) { fs::create_symlink("/dev/full", gCurrWinName); stillAfterClick(s); },
         "Exiting...\tUnexpected RecErr009_W", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alertLogStop();
        alertLogStart();
        script.reset();
        script.pictures = {base(script, 10)};
        initCapture();
        c.arrange(script);
        EXPECT_EXIT(run(false), testing::ExitedWithCode(0), "");
        EXPECT_EQ(alertLogText().rfind(c.alert, 0), 0u) << alertLogText();
        if (c.recordsLeft >= 0) {
            int64_t n = fs::exists(gCurrRecName) ? recIndexFile(gCurrRecName, nullptr, 0) : 0;
            EXPECT_EQ(n, c.recordsLeft);
        }
        std::error_code ec;
        fs::remove_all(gCurrRecName, ec);
        fs::remove_all(gCurrWinName, ec);
    }
}

TEST_F(GrabberFatal, AFullDiskLeavesTheWholeRecordsWritten) {
    GTEST_FLAG_SET(death_test_style, "fast");
    Script& s = script;
    Picture p = base(s, 11);
    s.pictures = {p};
    for (int k = 0; k < 40; k++) {
        p = withRect(s, p, k % 50, k % 40, 10, 6, (unsigned char)(k * 5 + 1));
        s.pictures.push_back(p);
    }
    s.stopAfter = 40;
    initCapture();
    // Room for the first record and a few changes, then the disk is full in
    // the middle of a record.
    const rlim_t room = (rlim_t)s.W * s.H * 3 + 2000;
    EXPECT_EXIT(runWithFileLimit(room), testing::ExitedWithCode(0), "");
    EXPECT_EQ(alertLogText(), "Exiting...\tUnexpected RecErr009_L\n");
    int64_t n = recIndexFile(gCurrRecName, nullptr, 0);
    EXPECT_GE(n, 2);
    EXPECT_LT(n, 41);
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ((int64_t)recs.size(), n);
    for (size_t i = 0; i < recs.size(); i++) EXPECT_TRUE(recs[i].after == s.pictures[i]);
}

}  // namespace
