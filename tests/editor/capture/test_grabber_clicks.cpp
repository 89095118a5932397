// The capture workers when clicks come faster than the grabber: presses
// quicker than a grab on a scripted clock, the grabber and the watcher on
// threads of their own stopped by a press, and a burst of clicks larger than
// the watcher's queue.
#include <chrono>
#include <condition_variable>

#include "editor/capture/abstract.h"
#include "grabber_fixture.h"
#include "engine/demo_model.h"

namespace {

using namespace grabfix;

// ---------------------------------------------------------------- clicks faster than a grab

// A person's quick clicks on a busy machine: every grab lasts grabMs of the
// world's clock, and the presses, releases and pointer moves that fall in
// that time happen while it lasts; the pointer moves on right after each
// release. The watcher runs on its own thread and is prompt: a grab ends
// only once the watcher took every button change of its time.
struct WorldStep {
    int64_t atUs;
    int kind;        // 0 the pointer moves, 1 a press, 2 a release
    int x, y;
    bool stops;      // the press on "Pause Capture": the screen stops the run
};

struct World {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<WorldStep> steps;
    size_t done = 0;
    std::vector<PalButtonChange> reported;
    size_t taken = 0;
    std::atomic<int64_t> nowUs{0};
    int pointer[2] = {0, 0};
    int buttons = 0;
    int grabMs = 0, grabs = 0;
    bool gateTimedOut = false;
    Picture base;
};
World* gWorld = nullptr;

void worldTime(int64_t out[2]) {
    int64_t us = gWorld->nowUs.load();
    out[0] = 1000 + us / 1000000;
    out[1] = us % 1000000;
}
void worldPointer(int p[2]) {
    std::lock_guard<std::mutex> g(gWorld->lock);
    p[0] = gWorld->pointer[0];
    p[1] = gWorld->pointer[1];
}
int worldButtons() {
    std::lock_guard<std::mutex> g(gWorld->lock);
    return gWorld->buttons;
}

int worldGrab(unsigned char* dst, const int size[2]) {
    World& w = *gWorld;
    std::unique_lock<std::mutex> g(w.lock);
    int64_t end = w.nowUs.load() + (int64_t)w.grabMs * 1000;
    for (; w.done < w.steps.size() && w.steps[w.done].atUs <= end; w.done++) {
        const WorldStep& s = w.steps[w.done];
        if (s.kind == 0) {
            w.pointer[0] = s.x;
            w.pointer[1] = s.y;
            continue;
        }
        PalButtonChange c;
        c.button = 1;
        c.down = s.kind == 1;
        c.x = w.pointer[0];
        c.y = w.pointer[1];
        c.time[0] = 1000 + s.atUs / 1000000;
        c.time[1] = s.atUs % 1000000;
        w.buttons = c.down ? 1 : 0;
        w.reported.push_back(c);
        if (s.stops) gCaptureOn.store(0);
    }
    w.nowUs.store(end);
    memcpy(dst, w.base.data(), w.base.size());
    dst[(size_t)(w.grabs % (size[0] * size[1])) * 3] ^= 0x5A;
    w.grabs++;
    w.changed.notify_all();
    if (!w.changed.wait_for(g, std::chrono::seconds(60), [&] { return w.taken == w.reported.size(); }))
        w.gateTimedOut = true;
    return 1;
}

// The system's report of button changes, one at a time.
int worldWaitButton(int ms, PalButtonChange* out) {
    World& w = *gWorld;
    std::unique_lock<std::mutex> g(w.lock);
    w.changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return w.taken < w.reported.size(); });
    if (w.taken == w.reported.size()) return 0;
    *out = w.reported[w.taken++];
    w.changed.notify_all();
    return 1;
}

TEST_F(Grabber, ClicksFasterThanAGrabKeepTheirPlacesTimesAndOrder) {
    struct Case {
        int gapMs;          // from a release to the next press
        int holdMs;         // from a press to its release
        int grabMs;         // how long a grab lasts
        bool apart;         // presses further apart than a double click
    };
    const Case cases[] = {{0, 15, 40, false}, {5, 15, 40, false}, {30, 15, 40, false},
                          {490, 20, 700, true}};
    const int kPresses = 9;   // eight clicks in the application, then "Pause Capture"
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gapMs << " ms, grab " << c.grabMs << " ms");
        script.reset();
        World world;
        gWorld = &world;
        world.grabMs = c.grabMs;
        world.base = base(script, 12);
        std::vector<int64_t> pressUs;
        std::vector<std::pair<int, int>> places;
        int64_t t = (int64_t)(c.grabMs + 10) * 1000;
        for (int i = 0; i < kPresses; i++) {
            int x = 5 + 6 * i, y = 10 + 4 * i;
            if (i == 0) world.steps.push_back({t, 0, x, y, false});
            world.steps.push_back({t, 1, 0, 0, i == kPresses - 1});
            pressUs.push_back(t);
            places.push_back({x, y});
            if (i == kPresses - 1) break;
            t += (int64_t)c.holdMs * 1000;
            world.steps.push_back({t, 2, 0, 0, false});
            world.steps.push_back({t, 0, 5 + 6 * (i + 1), 10 + 4 * (i + 1), false});
            t += (int64_t)c.gapMs * 1000;
        }
        gCaptureSys.grab = worldGrab;
        gCaptureSys.pointer = worldPointer;
        gCaptureSys.buttons = worldButtons;
        gCaptureSys.timeOfDay = worldTime;
        gCaptureSys.waitButton = worldWaitButton;
        runWithWatcher();
        gWorld = nullptr;
        EXPECT_FALSE(world.gateTimedOut) << "the watcher did not take the button changes";

        std::vector<ReadRecord> recs = records();
        std::vector<size_t> clickAt;
        for (size_t i = 0; i < recs.size(); i++) {
            if (i > 0) {
                EXPECT_GE(recs[i].h.timeMs, recs[i - 1].h.timeMs) << "record " << i;
            }
            if (recs[i].h.click) clickAt.push_back(i);
        }
        ASSERT_EQ(clickAt.size(), (size_t)kPresses) << "one click record per press";
        for (int i = 0; i < kPresses; i++) {
            SCOPED_TRACE(testing::Message() << "press " << i);
            const ReadRecord& r = recs[clickAt[i]];
            EXPECT_EQ(r.h.mouseX, places[i].first);
            EXPECT_EQ(r.h.mouseY, places[i].second);
            EXPECT_EQ(r.h.timeMs, pressUs[i] / 1000);
            EXPECT_TRUE(recIsFull(&r.h, script.W, script.H));
            EXPECT_TRUE(r.after == recs[clickAt[i] - 1].after) << "the screen as last recorded";
        }
        EXPECT_EQ(clickAt.back(), recs.size() - 1) << "the press on \"Pause Capture\" is the last record";
        if (c.apart) {
            // Clicks further apart than a double click stay clicks; the
            // clean-up drops only the pause.
            gFrameSize[0] = -1;
            getCropBestGuessAndLoadFramesToMem();
            ASSERT_EQ(gAbstractLoadResult.load(), ABSTRACT_LOAD_OK);
            abstractDemoteDblClicksAndTrim();
            int kept = 0;
            for (int i = 0; i < gInstrCount; i++) kept += gInstrData[i].type == 'L';
            EXPECT_EQ(kept, kPresses - 1);
        }
    }
}

// ---------------------------------------------------------------- real threads

// The grabber and the watcher on threads of their own over a screen that
// changes at every grab, with the left button going down or up every 20
// grabs; the run stops at the fourth press, as the press on "Pause Capture"
// stops it. Where the system reports the changes the watcher takes them as
// they come; where it does not, the watcher looks at the buttons, and the
// next change waits until it looked once.
struct ThreadWorld {
    std::mutex lock;
    std::condition_variable changed;
    bool reports = true;
    std::vector<PalButtonChange> reported;
    size_t taken = 0;
    int looks = 0;         // the watcher's looks at the buttons since the last change
    int buttons = 0;
    int presses = 0;
    std::vector<std::pair<int, int>> places;
    bool gateTimedOut = false;
    std::atomic<int> grabs{0};
};
ThreadWorld* gThreads = nullptr;

int threadGrab(unsigned char* dst, const int size[2]) {
    ThreadWorld& w = *gThreads;
    int k = w.grabs.fetch_add(1);
    const Picture& q = gScript->pictures[0];
    memcpy(dst, q.data(), q.size());
    dst[(size_t)(k % 100) * 3] ^= (unsigned char)(k + 1);
    if (k % 20 != 19 || w.presses == 4) return 1;
    std::unique_lock<std::mutex> g(w.lock);
    if (!w.reports &&
        !w.changed.wait_for(g, std::chrono::seconds(60), [&] { return w.looks > 0; }))
        w.gateTimedOut = true;
    w.looks = 0;
    w.buttons ^= 1;
    PalButtonChange c = {1, w.buttons, k, 2 * k, {0, 0}};
    scriptTime(c.time);
    if (c.down) {
        w.presses++;
        w.places.push_back({k, 2 * k});
    }
    w.reported.push_back(c);
    w.changed.notify_all();
    if (w.presses == 4) gCaptureOn.store(0);
    return 1;
}
int threadButtons() {
    std::lock_guard<std::mutex> g(gThreads->lock);
    gThreads->looks++;
    gThreads->changed.notify_all();
    return gThreads->buttons;
}
int threadWaitButton(int ms, PalButtonChange* out) {
    ThreadWorld& w = *gThreads;
    std::unique_lock<std::mutex> g(w.lock);
    w.changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return w.taken < w.reported.size(); });
    if (w.taken == w.reported.size()) return 0;
    *out = w.reported[w.taken++];
    return 1;
}

TEST_F(Grabber, StoppingTheThreadsLeavesWholeRecords) {
    for (bool reports : {true, false}) {
        SCOPED_TRACE(reports ? "changes reported" : "buttons looked at");
        Script& s = script;
        s.pictures = {base(s, 8)};
        ThreadWorld world;
        world.reports = reports;
        gThreads = &world;
        gCaptureSys.grab = threadGrab;
        gCaptureSys.buttons = threadButtons;
        gCaptureSys.waitButton = reports ? threadWaitButton : nullptr;
        captureClearPresses();
        initCapture();
        gCaptureOn.store(1);
        gClickWatcherRunning.store(1);
        std::thread watcher(checkForClicksDuringCapture);
        std::thread grabber(captureTheScreen);
        watcher.join();
        grabber.join();
        gThreads = nullptr;
        EXPECT_FALSE(world.gateTimedOut) << "the watcher never looked at the buttons";

        std::vector<ReadRecord> recs = records();
        ASSERT_GE(recs.size(), 70u);
        std::vector<const CaptureRecord*> clicks;
        for (size_t i = 1; i < recs.size(); i++) {
            EXPECT_GE(recs[i].h.timeMs, recs[i - 1].h.timeMs);
            if (recs[i].h.click) {
                clicks.push_back(&recs[i].h);
                EXPECT_TRUE(recIsFull(&recs[i].h, s.W, s.H));
                EXPECT_TRUE(recs[i].after == recs[i - 1].after);
            }
        }
        // A held button is one click, and no press is lost, the one that
        // stopped the run included.
        ASSERT_EQ(clicks.size(), 4u);
        EXPECT_TRUE(recs.back().h.click);
        for (size_t i = 0; reports && i < clicks.size(); i++) {
            EXPECT_EQ(clicks[i]->mouseX, world.places[i].first) << i;
            EXPECT_EQ(clicks[i]->mouseY, world.places[i].second) << i;
        }
    }
}

// More clicks at once than the queue holds, reported faster than the
// grabber writes them: the watcher waits for room, and none is lost.
std::atomic<int> gBurstHanded{0};
const int kBurstPresses = 600;
int burstChange(int, PalButtonChange* out) {
    int k = gBurstHanded.load();
    if (k == 2 * kBurstPresses) return 0;
    *out = {1, k % 2 == 0, k / 2, -(k / 2), {0, 0}};
    scriptTime(out->time);
    if (gBurstHanded.fetch_add(1) + 1 == 2 * kBurstPresses) gCaptureOn.store(0);
    return 1;
}

TEST_F(Grabber, ABurstOfClicksLargerThanTheQueueLosesNone) {
    Script& s = script;
    s.pictures = {base(s, 14)};
    gBurstHanded.store(0);
    gCaptureSys.waitButton = burstChange;
    runWithWatcher();
    std::vector<ReadRecord> recs = records();
    std::vector<const CaptureRecord*> clicks;
    for (const ReadRecord& r : recs)
        if (r.h.click) clicks.push_back(&r.h);
    ASSERT_EQ(clicks.size(), (size_t)kBurstPresses);
    for (int k = 0; k < kBurstPresses; k++) EXPECT_EQ(clicks[k]->mouseX, k) << k;
}

}  // namespace
