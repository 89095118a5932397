// The window under a real X server: placement and size per mode, clicks on
// a drawn button, keys, the drag rows, the cut corners, timers, a mode-0
// alert holding input, and the close box.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "platform/pal_test.h"
#include "support/xhelpers.h"

namespace {

// Runs a window's event loop on the test's own thread while a second thread drives the X server
// with xdotool and posts events of its own. probeHandler is the callback of that loop: it draws
// the content, records most events in gSeen, and the driver thread waits for those records and
// compares them. The codes in this enum are posted by the driver to have work done on the loop's
// thread, with atomics telling it when the work is finished. Records, tick counts and timer
// settings are shared and cleared in SetUp, so a test sets its timer after that and before
// runWindow. The close box test stands apart and runs its window in a child process.
enum { LEAVE = 900, STOP_TIMER = 901, RAISE_ALERT = 902, ASK_RECT = 903 };

// A copy made while the handler runs, so the driver can read it later whatever the loop does with
// its event. A tick's own record doesn't count itself: the first tick has ticksBefore 0.
struct Seen {
    PalEvent ev;
    std::string name;
    int ticksBefore;   // timer ticks handled before this event
};
// Guards gSeen, which the loop's thread appends to while the driver reads it.
std::mutex gLock;
std::vector<Seen> gSeen;
// 0 means that no timer is armed.
int gInitTimer = 0, gInitTimerMs = 0;   // a timer armed by the init event
int gSlowTickMs = 0;                    // each tick keeps the handler this long
std::atomic<int> gTicks{0};
std::atomic<int> gDriverDone{0};        // the timers stop: a loop that reads nothing but ticks still ends
// The starting values mean "not yet". gAlertShowingAfter is stored second, so once it has left -1
// gAlertReturned is valid too.
std::atomic<int> gAlertReturned{-99}, gAlertShowingAfter{-1};
// A plain struct, written on the loop's thread before gRectAsked is set to 1 and read by the
// driver only after it has waited for that 1.
PalRect gRect;
std::atomic<int> gRectAsked{0};
std::atomic<int> gTimerStopped{0};
// The timers' clock while a test holds it (ms).
std::atomic<int64_t> gFakeNowMs{0};
// Called by the loop while the driver moves the time on, which is why the value behind it is
// atomic.
int64_t fakeNow() { return gFakeNowMs.load(); }

// Returns a copy, so the caller can walk it without holding the lock. Two calls in a row may
// differ, as the loop goes on recording between them.
std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(gLock);
    return gSeen;
}

// Filters one snapshot and keeps the order of arrival, not the order of the codes. Tests rely on
// this to compare a press and its release by index.
std::vector<Seen> seenWithCodes(std::initializer_list<int> codes) {
    std::vector<Seen> out;
    for (const Seen& s : seen())
        for (int c : codes)
            if (s.ev.code == c) out.push_back(s);
    return out;
}

// Runs on the loop's thread. The init event, LEAVE, RAISE_ALERT and ASK_RECT return from the
// switch and leave no record; STOP_TIMER and whatever else arrives falls through to be recorded in
// gSeen.
int probeHandler(PalEvent* ev, char* name) {
    switch (ev->code) {
    case 1:
        pag_FillRect(0, 0, 0, ev->x, ev->y, 0x3D455C);
        // The click tests depend on this place and size: corner (50,40), 100 by 30, so its far
        // corner is (150,70).
        pag_DrawButtonType1(0, 50, 40, 100, 30, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11,
                            "Press Me", 2, 0x282F3E, 1, 1);
        if (gInitTimer) pal_SetTimer(gInitTimer, gInitTimerMs, 1);
        {
            // The right button test clicks at (190,125) to land in this field, which starts at
            // (180,120) and is 100 by 18.
            PalRect field = {180, 120, 100, 18};
            pal_MarkTextEditRect("Field", &field, "", 99, 0xFFFFFF);
        }
        return 11;
    case LEAVE:
        pal_DisableAllTimers();
        ev->code = 0;
        return 99;
    case STOP_TIMER:
        pal_DisableTimer(gInitTimer);
        // Set after the timer is off. Ticks are handled on this same thread, so none can be half
        // done when the driver sees the flag.
        gTimerStopped = 1;
        break;
    case RAISE_ALERT:
        gAlertReturned = pal_Alert(0, "Test Alert", "Clicks and ticks wait for this alert.");
        gAlertShowingAfter = gpal_AlertShowing.load();
        return 0;
    case ASK_RECT:
        pal_GetPalWindowRect(&gRect);
        gRectAsked = 1;
        return 0;
    }
    if (ev->code == 32 && gDriverDone) pal_DisableAllTimers();
    if (ev->code == 32 && gSlowTickMs > 0) {
        // Work that takes longer than the timer's interval.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(gSlowTickMs);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    // Taken only after the slow work above, so the driver can still read the records during a long
    // tick.
    std::lock_guard<std::mutex> lock(gLock);
    gSeen.push_back({*ev, name, gTicks.load()});
    // Raised after the record is in, so a driver that sees gTicks at 3 will also find three tick
    // records.
    if (ev->code == 32) gTicks++;
    return ev->code == 32 ? 11 : 0;
}

// Only the code carries meaning here; x, y and z are 0. Posting makes the handler's work happen on
// the loop's thread and not on the caller's.
void post(int code) { palsys_PostEvent(PalEvent{code, 0, 0, 0}); }

class XWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
        unsetenv("VT_ALERT_LOG");
        pal_InitPAL();
        std::lock_guard<std::mutex> lock(gLock);
        gSeen.clear();
        gInitTimer = gInitTimerMs = 0;
        gSlowTickMs = 0;
        gTicks = 0;
        gDriverDone = 0;
        gTimerStopped = 0;
    }
    // gtest also runs this after a failed ASSERT, so a clock held by one test can't stay in place
    // for the next.
    void TearDown() override { pal_TimerSetClock(nullptr); }

    // Runs a window on this thread while drive() works the X server from
    // another; the window is left once drive() returns.
    int runWindow(int mode, int x, int y, int w, int h, const char* title,
                  const std::function<void(unsigned long)>& drive) {
        // The window id is the sign that the loop has started, so it must be 0 before each run;
        // EachModeOpensAtItsPlaceAndSize checks that it goes back to 0. A failed ASSERT inside
        // drive() returns from drive() alone, so LEAVE is still posted and the loop can end.
        std::thread driver([&] {
            ASSERT_TRUE(xWaitUntil([] { return gpal_WinID != 0; }, kXDeadlineMs));
            unsigned long win = (unsigned long)gpal_WinID;
            // xdotool's pointer goes to whatever is on the screen, so nothing is sent before the
            // window is up.
            EXPECT_TRUE(xWaitViewable(win, kXDeadlineMs));
            drive(win);
            // Set before LEAVE is posted: the next tick then disables the timers, and a loop kept
            // busy by ticks gets to read LEAVE.
            gDriverDone = 1;
            post(LEAVE);
        });
        int result = pal_RunWindow(mode, x, y, w, h, title, probeHandler);
        // The driver holds references to drive and to this call's locals, so it has to end before
        // the function returns.
        driver.join();
        return result;
    }

    // The place of the content on the screen. If the query fails, the test is marked failed and
    // the result is all zeros.
    static XWinGeometry geometry(unsigned long win) {
        XWinGeometry g = {0, 0, 0, 0};
        EXPECT_TRUE(xWindowGeometry(win, &g));
        return g;
    }

    // For the driver thread only: the loop has to be free to handle ASK_RECT, or the wait runs to
    // its deadline.
    static PalRect askRect() {
        // Cleared before posting, or the answer to an earlier call would end the wait at once.
        gRectAsked = 0;
        post(ASK_RECT);
        EXPECT_TRUE(xWaitUntil([] { return gRectAsked == 1; }, kXDeadlineMs));
        return gRect;
    }
};

TEST_F(XWindow, EachModeOpensAtItsPlaceAndSize) {
    int sw = 0, sh = 0;
    ASSERT_TRUE(xScreenSize(&sw, &sh));
    // Centred on the screen (no window manager: the whole screen is usable),
    // a title bar's height above the middle.
    const int cx = (sw - 300) / 2, cy = (sh - 200 - 22) / 2;
    // Mode 1 puts a 22-pixel title bar above the content, so y 50 becomes 72, and its reported
    // frame adds a pixel left, right and below: 302 by 22 + 200 + 1 = 223. Mode 16 also moves the
    // content down by 22 but reports the content alone. Mode 15 takes -1, -1 as "centre it".
    struct {
        int mode, x, y, w, h;
        XWinGeometry content;
        PalRect frame;   // as pal_GetPalWindowRect reports it
    } cases[] = {
        {1, 100, 50, 300, 200, {100, 72, 300, 200}, {99, 50, 302, 223}},
        {15, -1, -1, 300, 200, {cx, cy, 300, 200}, {cx, cy, 300, 200}},
        {16, 200, 100, 320, 240, {200, 122, 320, 240}, {200, 122, 320, 240}},
    };
    for (const auto& c : cases) {
        int result = runWindow(c.mode, c.x, c.y, c.w, c.h, "Placement - Vantorile",
                               [&](unsigned long win) {
                                   XWinGeometry g = geometry(win);
                                   EXPECT_EQ(g.x, c.content.x) << "mode " << c.mode;
                                   EXPECT_EQ(g.y, c.content.y) << "mode " << c.mode;
                                   EXPECT_EQ(g.width, c.content.width);
                                   EXPECT_EQ(g.height, c.content.height);
                                   PalRect r = askRect();
                                   EXPECT_EQ(r.x, c.frame.x) << "mode " << c.mode;
                                   EXPECT_EQ(r.y, c.frame.y) << "mode " << c.mode;
                                   EXPECT_EQ(r.w, c.frame.w) << "mode " << c.mode;
                                   EXPECT_EQ(r.h, c.frame.h) << "mode " << c.mode;
                               });
        EXPECT_EQ(result, 0);
        // The next case's driver waits for a nonzero id, so one left over from this window would
        // let it start too early.
        EXPECT_EQ(gpal_WinID, 0);
        EXPECT_EQ(gpal_ImageBuffBits[0], nullptr);
    }
}

TEST_F(XWindow, CutCornersLeaveTheCornerPixelsOutside) {
    const int w = 200, h = 120;
    // Mode 16 has the cut corners; mode 15 is the comparison, where each of the same points must
    // be inside.
    for (int mode : {16, 15}) {
        runWindow(mode, 50, 50, w, h, "Corners - Vantorile", [&](unsigned long win) {
            // The points sit on both sides of the cut's edge: in row 0 x = 3 is outside and x = 4
            // inside, in row 1 x = 1 is outside and x = 2 inside. The right corner mirrors the
            // left, so w - 4 = 196 pairs with 3. The bottom corners stay square.
            struct {
                int x, y, cut;
            } pts[] = {
                {0, 0, 1}, {w - 1, 0, 1}, {1, 1, 1}, {w - 2, 1, 1}, {3, 0, 1}, {w - 4, 0, 1},
                {0, 3, 1}, {w - 1, 3, 1}, {4, 0, 0}, {w - 5, 0, 0}, {2, 1, 0}, {1, 2, 0},
                {0, 4, 0}, {w - 1, 4, 0}, {0, h - 1, 0}, {w - 1, h - 1, 0},
            };
            for (const auto& p : pts)
                EXPECT_EQ(xPointInsideShape(win, p.x, p.y), mode == 16 ? !p.cut : 1)
                    << "mode " << mode << " at " << p.x << "," << p.y;
        });
    }
}

TEST_F(XWindow, ClicksOnAButtonCarryItsLabelAndContentPixels) {
    runWindow(1, 100, 100, 300, 200, "Clicks - Vantorile", [&](unsigned long win) {
        XWinGeometry g = geometry(win);
        // xdotool takes screen coordinates, the events carry content pixels. With the content at
        // (100,122), at(60, 50) gives "160 172".
        auto at = [&](int x, int y) {
            return std::to_string(g.x + x) + " " + std::to_string(g.y + y);
        };
        ASSERT_EQ(xdo("mousemove " + at(60, 50) + " click 1"), 0);
        ASSERT_EQ(xdo("mousemove " + at(10, 150) + " click 1"), 0);
        // (150,70) is the button's far corner and still counts as a hit. Ctrl turns the press into
        // code 121, and the release stays 102.
        ASSERT_EQ(xdo("mousemove " + at(150, 70) + " keydown ctrl click 1 keyup ctrl"), 0);
        ASSERT_EQ(xdo("mousemove " + at(51, 41) + " keydown alt click 1 keyup alt"), 0);
        // Four presses and their releases.
        ASSERT_TRUE(xWaitUntil([] { return seenWithCodes({101, 121, 102}).size() >= 8; }, kXDeadlineMs))
            << seenWithCodes({101, 121, 102}).size();
        // Fetched afresh and checked for exactly 8, since the wait above would also accept more.
        auto presses = seenWithCodes({101, 121, 102});
        ASSERT_EQ(presses.size(), 8u);
        struct {
            int code, x, y;
            const char* name;
        } want[] = {
            {101, 60, 50, "Press Me"}, {102, 60, 50, ""},  {101, 10, 150, ""},
            {102, 10, 150, ""},        {121, 150, 70, "Press Me"}, {102, 150, 70, ""},
            {121, 51, 41, "Press Me"}, {102, 51, 41, ""},
        };
        for (size_t i = 0; i < presses.size(); i++) {
            EXPECT_EQ(presses[i].ev.code, want[i].code) << i;
            EXPECT_EQ(presses[i].ev.x, want[i].x) << i;
            EXPECT_EQ(presses[i].ev.y, want[i].y) << i;
            EXPECT_EQ(presses[i].name, want[i].name) << i;
        }
    });
}

TEST_F(XWindow, RightButtonIsASecondaryClickAndOtherButtonsNothing) {
    runWindow(1, 100, 100, 300, 200, "Buttons - Vantorile", [&](unsigned long win) {
        XWinGeometry g = geometry(win);
        auto at = [&](int x, int y) {
            return std::to_string(g.x + x) + " " + std::to_string(g.y + y);
        };
        ASSERT_EQ(xdo("mousemove " + at(60, 50) + " click 3"), 0);
        // Middle button and the two wheel directions; none of them may show up in the records
        // below.
        ASSERT_EQ(xdo("mousemove " + at(60, 50) + " click 2 click 4 click 5"), 0);
        // On a text field the right button edits, as a Control-click does.
        ASSERT_EQ(xdo("mousemove " + at(190, 125) + " click 3"), 0);
        // The field must be in edit before the key is sent, or "b" would go to the handler as a
        // key event.
        ASSERT_TRUE(xWaitUntil([] { return gpal_TextEditCurrSlot >= 0; }, kXDeadlineMs));
        ASSERT_EQ(xdo("key b"), 0);
        // This ordinary click also marks the end: once its release is in, the input sent before it
        // has been dealt with, so an event missing from the list really was not sent.
        ASSERT_EQ(xdo("mousemove " + at(10, 150) + " click 1"), 0);
        ASSERT_TRUE(xWaitUntil([] { return seenWithCodes({102}).size() >= 2; }, kXDeadlineMs));
        // 203 is in the filter so that a "b" that got past the field would make five records and
        // fail the count.
        auto got = seenWithCodes({101, 121, 102, 203});
        struct {
            int code, x, y;
            const char* name;
        } want[] = {
            {121, 60, 50, "Press Me"}, {102, 60, 50, ""}, {101, 10, 150, ""}, {102, 10, 150, ""},
        };
        ASSERT_EQ(got.size(), 4u);
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].ev.code, want[i].code) << i;
            EXPECT_EQ(got[i].ev.x, want[i].x) << i;
            EXPECT_EQ(got[i].ev.y, want[i].y) << i;
            EXPECT_EQ(got[i].name, want[i].name) << i;
        }
        EXPECT_STREQ(gpal_TextEditHolders[0], "b");
    });
}

TEST_F(XWindow, InputGetsThroughATimerThatKeepsTheScreenBusy) {
    // Each tick takes half as long again as the interval, so that a tick is
    // always due when the handler returns.
    gInitTimer = 3;
    gInitTimerMs = 20;
    gSlowTickMs = 30;
    runWindow(1, 100, 100, 300, 200, "Busy Timer - Vantorile", [&](unsigned long win) {
        XWinGeometry g = geometry(win);
        std::string button = std::to_string(g.x + 60) + " " + std::to_string(g.y + 50);
        // Lets the loop fall behind its timer first: three ticks take at least 90 ms of work for
        // 60 ms of intervals.
        ASSERT_TRUE(xWaitUntil([] { return gTicks >= 3; }, kXDeadlineMs));

        // Counted once xdotool is done: the server holds the input by then.
        ASSERT_EQ(xdo("mousemove " + button + " click 1"), 0);
        int sent = gTicks;
        ASSERT_TRUE(xWaitUntil([] { return seenWithCodes({102}).size() >= 1; }, kXDeadlineMs))
            << "no click after " << gTicks - sent << " ticks";
        auto press = seenWithCodes({101});
        ASSERT_EQ(press.size(), 1u);
        EXPECT_EQ(press[0].name, "Press Me");
        // One tick may already be running when the count is taken. With sent = 5 that tick ends at
        // 6, and the press must come next, with ticksBefore at most 6.
        EXPECT_LE(press[0].ticksBefore - sent, 1);
        EXPECT_LE(seenWithCodes({102})[0].ticksBefore - sent, 1);

        ASSERT_EQ(xdo("key x"), 0);
        sent = gTicks;
        ASSERT_TRUE(xWaitUntil([] { return seenWithCodes({203}).size() >= 1; }, kXDeadlineMs))
            << "no key after " << gTicks - sent << " ticks";
        EXPECT_LE(seenWithCodes({203})[0].ticksBefore - sent, 1);
        // z is the code of the key and not the character typed: 88 is capital X, though a small x
        // was sent.
        EXPECT_EQ(seenWithCodes({203})[0].ev.z, 88);

        // Ticks go on between the input, one at a time: no backlog.
        int before = gTicks;
        EXPECT_TRUE(xWaitUntil([&] { return gTicks >= before + 3; }, kXDeadlineMs));
    });
}

TEST_F(XWindow, KeysArriveWithTheirCodes) {
    // In each event x is the character, y the modifier and z the key. Shift gives y = 1, Ctrl 2,
    // Alt or Super 3, and Ctrl wins over Alt. With Ctrl, Alt or Super x is 0. The keypad's End and
    // Up arrive as the digits 1 and 8, the function keys repeat their key code in x, and Home
    // gives an event of zeros.
    struct {
        const char* key;
        PalEvent want;
    } keys[] = {
        {"a", {203, 'a', 0, 65}},       {"shift+a", {203, 'A', 1, 65}},
        {"shift+1", {203, '!', 1, 49}}, {"shift+bracketleft", {203, '{', 1, 219}},
        {"ctrl+c", {203, 0, 2, 67}},    {"alt+x", {203, 0, 3, 88}},
        {"super+v", {203, 0, 3, 86}},   {"ctrl+alt+z", {203, 0, 2, 90}},
        {"KP_End", {203, '1', 0, 49}},  {"KP_Up", {203, '8', 0, 56}},
        {"KP_Enter", {203, 0, 0, 13}},  {"Return", {203, 0, 0, 13}},
        {"Left", {203, 0, 0, 37}},      {"Up", {203, 0, 0, 38}},
        {"Right", {203, 0, 0, 39}},     {"Down", {203, 0, 0, 40}},
        {"F1", {203, 112, 0, 112}},     {"F2", {203, 113, 0, 113}},
        {"F3", {203, 114, 0, 114}},     {"F4", {203, 115, 0, 115}},
        {"F5", {203, 116, 0, 116}},     {"F6", {203, 117, 0, 117}},
        {"F7", {203, 118, 0, 118}},     {"F8", {203, 119, 0, 119}},
        {"Escape", {203, 0, 0, 27}},    {"Delete", {203, 0, 0, 46}},
        {"BackSpace", {203, 0, 0, 8}},  {"Tab", {203, 0, 0, 9}},
        {"space", {203, ' ', 0, 32}},   {"Home", {0, 0, 0, 0}},
    };
    runWindow(1, 100, 100, 300, 200, "Keys - Vantorile", [&](unsigned long win) {
        std::string args = "key --delay 20";
        // All keys go in one xdotool call, so they arrive in table order and can be matched by
        // index.
        for (const auto& k : keys) args += std::string(" ") + k.key;
        ASSERT_EQ(xdo(args), 0);
        size_t n = sizeof keys / sizeof keys[0];
        // Code 0 is counted as well because Home, the last key, arrives with it.
        ASSERT_TRUE(xWaitUntil([&] { return seenWithCodes({203, 0}).size() >= n; }, kXDeadlineMs))
            << seenWithCodes({203, 0}).size();
        auto got = seenWithCodes({203, 0});
        ASSERT_EQ(got.size(), n);   // modifier keys alone give nothing
        for (size_t i = 0; i < n; i++) {
            EXPECT_EQ(got[i].ev.code, keys[i].want.code) << keys[i].key;
            EXPECT_EQ(got[i].ev.x, keys[i].want.x) << keys[i].key;
            EXPECT_EQ(got[i].ev.y, keys[i].want.y) << keys[i].key;
            EXPECT_EQ(got[i].ev.z, keys[i].want.z) << keys[i].key;
        }
    });
}

TEST_F(XWindow, TopRowsDragAFramelessWindowAndThePressFollows) {
    runWindow(15, 300, 200, 300, 200, "Drag - Vantorile", [&](unsigned long win) {
        XWinGeometry g0 = geometry(win);
        // Row 29 is the last row that drags. The pointer then moves by (100,50), and the window
        // has to move by the same amount.
        std::string from = std::to_string(g0.x + 50) + " " + std::to_string(g0.y + 29);
        std::string to = std::to_string(g0.x + 150) + " " + std::to_string(g0.y + 79);
        ASSERT_EQ(xdo("mousemove " + from + " mousedown 1 sleep 0.2 mousemove " + to +
                      " sleep 0.2 mouseup 1"),
                  0);
        ASSERT_TRUE(xWaitUntil([] { return !seenWithCodes({101}).empty(); }, kXDeadlineMs));
        // The move was asked before the press was passed on; the server
        // shows it once it has read the request.
        XWinGeometry g1 = {0, 0, 0, 0};
        // The result is left unchecked on purpose: if the window never gets there, the two checks
        // below show where it did end up.
        xWaitUntil([&] { return xWindowGeometry(win, &g1) && g1.x == g0.x + 100 && g1.y == g0.y + 50; },
                   kXDeadlineMs);
        EXPECT_EQ(g1.x, g0.x + 100);
        EXPECT_EQ(g1.y, g0.y + 50);
        auto press = seenWithCodes({101});
        // The press carries the point where the button went down, not the one where the drag
        // ended.
        EXPECT_EQ(press[0].ev.x, 50);
        EXPECT_EQ(press[0].ev.y, 29);

        // Row 30 is no longer the drag bar: the press alone.
        std::string below = std::to_string(g1.x + 60) + " " + std::to_string(g1.y + 30);
        ASSERT_EQ(xdo("mousemove " + below + " mousedown 1 sleep 0.1 mousemove " +
                      std::to_string(g1.x + 160) + " " + std::to_string(g1.y + 90) +
                      " sleep 0.1 mouseup 1"),
                  0);
        ASSERT_TRUE(xWaitUntil([] { return seenWithCodes({102}).size() >= 1; }, kXDeadlineMs));
        XWinGeometry g2 = geometry(win);
        EXPECT_EQ(g2.x, g1.x);
        EXPECT_EQ(g2.y, g1.y);
        press = seenWithCodes({101});
        ASSERT_EQ(press.size(), 2u);
        EXPECT_EQ(press[1].ev.y, 30);
    });
}

TEST_F(XWindow, TimersTickAtTheirIntervalAndStopWhenDisabled) {
    // The timers run on a clock the test moves: a tick is due only when the
    // clock says so, however slowly the loop runs.
    gFakeNowMs = 1000;
    pal_TimerSetClock(fakeNow);
    gInitTimer = 2;
    gInitTimerMs = 100;
    runWindow(1, 100, 100, 200, 100, "Timers - Vantorile", [&](unsigned long) {
        const size_t start = seenWithCodes({32}).size();
        EXPECT_EQ(start, 0u) << "a tick before its interval";
        for (size_t k = 1; k <= 10; k++) {
            // A millisecond short of the interval: not yet.
            gFakeNowMs += 99;
            // Real time, not the held clock: it gives the loop a chance to tick too early, which
            // the next check would catch.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_EQ(seenWithCodes({32}).size(), start + k - 1) << "tick " << k << " came early";
            gFakeNowMs += 1;
            ASSERT_TRUE(xWaitUntil([&] { return seenWithCodes({32}).size() >= start + k; }, kXDeadlineMs))
                << "tick " << k << " did not come";
            EXPECT_EQ(seenWithCodes({32}).size(), start + k) << "one tick per interval";
        }
        // A loop held up for several intervals owes one tick, not a burst.
        gFakeNowMs += 350;
        ASSERT_TRUE(xWaitUntil([&] { return seenWithCodes({32}).size() >= start + 11; }, kXDeadlineMs));
        gFakeNowMs += 49;   // 2399: the next tick is due at 2400
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Checked after the pause, so it also catches a second tick that came late from the jump.
        EXPECT_EQ(seenWithCodes({32}).size(), start + 11);
        for (const Seen& s : seenWithCodes({32})) {
            EXPECT_EQ(s.ev.x, 2);
            EXPECT_EQ(s.ev.y, 0);
        }
        post(STOP_TIMER);
        ASSERT_TRUE(xWaitUntil([] { return gTimerStopped == 1; }, kXDeadlineMs));
        // Counted only after the handler has confirmed the stop, so a tick already under way can't
        // upset the comparison.
        size_t stopped = seenWithCodes({32}).size();
        // Ten intervals at once, which a timer still running could not miss.
        gFakeNowMs += 1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(seenWithCodes({32}).size(), stopped);
    });
}

TEST_F(XWindow, ModeZeroAlertDropsClicksAndTicksUntilAnswered) {
    gInitTimer = 1;
    gInitTimerMs = 50;
    runWindow(1, 100, 100, 300, 200, "Alerting - Vantorile", [&](unsigned long win) {
        XWinGeometry g = geometry(win);
        std::string button = std::to_string(g.x + 60) + " " + std::to_string(g.y + 50);
        // Shows that the timer works before the alert, or the silence checked below would prove
        // nothing.
        ASSERT_TRUE(xWaitUntil([] { return seenWithCodes({32}).size() >= 2; }, kXDeadlineMs));
        post(RAISE_ALERT);
        unsigned long alert = xWaitForWindowNamed("Test Alert", kXDeadlineMs);
        ASSERT_NE(alert, 0u);
        // The handler is back from pal_Alert: from here on the loop holds input.
        ASSERT_TRUE(xWaitUntil([] { return gAlertShowingAfter != -1; }, kXDeadlineMs));
        EXPECT_EQ(gAlertReturned, 0);       // returned at once, on its own thread
        EXPECT_EQ(gAlertShowingAfter, 1);
        // Counts records of every code, so any event that reaches the handler during the alert is
        // noticed.
        size_t before = seen().size();
        ASSERT_EQ(xdo("mousemove " + button + " click 1"), 0);
        // Six of the timer's 50 ms intervals.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(seen().size(), before);   // no click, no tick
        EXPECT_EQ(gpal_AlertShowing, 1);

        // The alert goes on the press; xdotool's release then finds no
        // window and fails, which is expected.
        xRun("xdotool key --window " + std::to_string(alert) + " Return 2>/dev/null");
        ASSERT_TRUE(xWaitUntil([] { return gpal_AlertShowing == 0; }, kXDeadlineMs));
        size_t after = seenWithCodes({32}).size();
        // Ticks have to come back by themselves once the alert is gone; the handler doesn't arm
        // the timer again.
        EXPECT_TRUE(xWaitUntil([&] { return seenWithCodes({32}).size() > after; }, kXDeadlineMs));
        ASSERT_EQ(xdo("mousemove " + button + " click 1"), 0);
        ASSERT_TRUE(xWaitUntil([] { return !seenWithCodes({101}).empty(); }, kXDeadlineMs));
        EXPECT_EQ(seenWithCodes({101})[0].name, "Press Me");
    });
}

TEST_F(XWindow, CloseBoxEndsTheProgram) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe style starts the test program afresh for the child, so its window and threads
    // share nothing with this process. The child has to exit with status 0 from inside
    // pal_RunWindow; if the call returned, the test would fail.
    EXPECT_EXIT(
        {
            std::thread([] {
                // Needs a thread of its own because pal_RunWindow holds the child's main thread.
                // It is detached, as the process ends without anyone left to join it.
                xWaitUntil([] { return gpal_WinID != 0; }, kXDeadlineMs);
                xWaitViewable((unsigned long)gpal_WinID, kXDeadlineMs);
                xSendDeleteWindow((unsigned long)gpal_WinID);
            }).detach();
            pal_RunWindow(1, 100, 100, 200, 100, "Closing - Vantorile", probeHandler);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
