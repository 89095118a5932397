// Keys by their place on the keyboard: the same physical keys give the same
// key events (codes and US characters) under the US, French and German
// layouts, and after the server's key numbering changed. Runs on an X server
// of its own, since it changes the layout for every client of the server.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, ...) clash with its names.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "support/xhelpers.h"

namespace {

enum { LEAVE = 900 };

std::mutex gLock;
std::vector<PalEvent> gKeys;

size_t keyCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return gKeys.size();
}

int keyHandler(PalEvent* ev, char*) {
    if (ev->code == 1) {
        pag_FillRect(0, 0, 0, ev->x, ev->y, 0x3D455C);
        return 11;
    }
    if (ev->code == LEAVE) {
        ev->code = 0;
        return 99;
    }
    if (ev->code == 203 || ev->code == 0) {
        std::lock_guard<std::mutex> lock(gLock);
        gKeys.push_back(*ev);
    }
    return 0;
}

// A key by its place (the keyboard description's name for it), with or
// without Shift, and the event a US keyboard gives for it.
struct PlaceCase {
    const char* place;
    bool shift;
    PalEvent want;
};

const PlaceCase kCases[] = {
    // letters where AZERTY and QWERTZ put other ones
    {"AC01", false, {203, 'a', 0, 65}}, {"AD01", false, {203, 'q', 0, 81}},
    {"AD02", false, {203, 'w', 0, 87}}, {"AB01", false, {203, 'z', 0, 90}},
    {"AD06", false, {203, 'y', 0, 89}}, {"AB07", true, {203, 'M', 1, 77}},
    // digits of the main row, plain and shifted
    {"AE01", false, {203, '1', 0, 49}}, {"AE02", false, {203, '2', 0, 50}},
    {"AE10", false, {203, '0', 0, 48}}, {"AE01", true, {203, '!', 1, 49}},
    {"AE02", true, {203, '@', 1, 50}},  {"AE09", true, {203, '(', 1, 57}},
    // punctuation
    {"TLDE", false, {203, '`', 0, 192}}, {"AE11", false, {203, '-', 0, 189}},
    {"AE12", true, {203, '+', 1, 187}},  {"AD11", false, {203, '[', 0, 219}},
    {"AD12", true, {203, '}', 1, 221}},  {"AC10", false, {203, ';', 0, 186}},
    {"AC11", true, {203, '"', 1, 222}},  {"BKSL", false, {203, '\\', 0, 220}},
    {"AB08", false, {203, ',', 0, 188}}, {"AB09", true, {203, '>', 1, 190}},
    {"AB10", false, {203, '/', 0, 191}}, {"SPCE", false, {203, ' ', 0, 32}},
    // keypad, arrows, function and control keys
    {"KP1", false, {203, '1', 0, 49}},   {"KP8", false, {203, '8', 0, 56}},
    {"KPEN", false, {203, 0, 0, 13}},    {"RTRN", false, {203, 0, 0, 13}},
    {"LEFT", false, {203, 0, 0, 37}},    {"UP", false, {203, 0, 0, 38}},
    {"RGHT", false, {203, 0, 0, 39}},    {"DOWN", false, {203, 0, 0, 40}},
    {"FK01", false, {203, 112, 0, 112}}, {"FK05", false, {203, 116, 0, 116}},
    {"FK08", false, {203, 119, 0, 119}}, {"ESC", false, {203, 0, 0, 27}},
    {"DELE", false, {203, 0, 0, 46}},    {"BKSP", false, {203, 0, 0, 8}},
    {"TAB", false, {203, 0, 0, 9}},      {"HOME", false, {0, 0, 0, 0}},
    {"LSGT", false, {0, 0, 0, 0}},
};

// The key code at a place on the server's current keyboard, 0 if none.
int keycodeAt(Display* d, const char* place) {
    XkbDescPtr kb = XkbGetMap(d, 0, XkbUseCoreKbd);
    if (!kb) return 0;
    int found = 0;
    if (XkbGetNames(d, XkbKeyNamesMask, kb) == Success && kb->names && kb->names->keys)
        for (int code = kb->min_key_code; code <= kb->max_key_code && !found; code++)
            if (strncmp(kb->names->keys[code].name, place, XkbKeyNameLength) == 0 &&
                (strlen(place) == XkbKeyNameLength ||
                 kb->names->keys[code].name[strlen(place)] == 0))
                found = code;
    XkbFreeKeyboard(kb, 0, True);
    return found;
}

class KeyLayouts : public ::testing::Test {
protected:
    static std::string sDisplay;
    static int sServer;

    static void SetUpTestSuite() {
        if (system("command -v Xvfb >/dev/null 2>&1 && command -v setxkbmap >/dev/null 2>&1"))
            return;
        sDisplay = xStartOwnServer(&sServer);
        // Every connection of this program, the window's included, goes there.
        if (!sDisplay.empty()) setenv("DISPLAY", sDisplay.c_str(), 1);
    }
    static void TearDownTestSuite() { xStopOwnServer(sServer); }

    void SetUp() override {
        if (sDisplay.empty() || !xDisplayAvailable()) GTEST_SKIP() << "no X server of our own";
        unsetenv("VT_ALERT_LOG");
        pal_InitPAL();
        std::lock_guard<std::mutex> lock(gLock);
        gKeys.clear();
    }

    // Switches the server's keyboard, then presses every case's key by its
    // place and checks the events that arrive.
    static void pressAll(Display* d, const std::string& setxkbmapArgs) {
        std::string cmd = "setxkbmap -display " + sDisplay + " " + setxkbmapArgs;
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        XSync(d, False);
        int shiftKey = keycodeAt(d, "LFSH");
        ASSERT_NE(shiftKey, 0);
        size_t start = keyCount();
        size_t n = sizeof kCases / sizeof kCases[0];
        for (const PlaceCase& c : kCases) {
            int key = keycodeAt(d, c.place);
            ASSERT_NE(key, 0) << c.place;
            if (c.shift) XTestFakeKeyEvent(d, (unsigned)shiftKey, True, 0);
            XTestFakeKeyEvent(d, (unsigned)key, True, 0);
            XTestFakeKeyEvent(d, (unsigned)key, False, 0);
            if (c.shift) XTestFakeKeyEvent(d, (unsigned)shiftKey, False, 0);
            XSync(d, False);
        }
        ASSERT_TRUE(xWaitUntil([&] { return keyCount() >= start + n; }, 10000))
            << setxkbmapArgs << ": " << keyCount() - start << " of " << n;
        std::vector<PalEvent> got;
        {
            std::lock_guard<std::mutex> lock(gLock);
            got.assign(gKeys.begin() + (long)start, gKeys.end());
        }
        ASSERT_EQ(got.size(), n) << setxkbmapArgs;   // Shift alone gives nothing
        for (size_t i = 0; i < n; i++) {
            const PalEvent& w = kCases[i].want;
            EXPECT_TRUE(got[i].code == w.code && got[i].x == w.x && got[i].y == w.y &&
                        got[i].z == w.z)
                << setxkbmapArgs << " " << kCases[i].place << (kCases[i].shift ? "+shift" : "")
                << ": got {" << got[i].code << ", " << got[i].x << ", " << got[i].y << ", "
                << got[i].z << "} want {" << w.code << ", " << w.x << ", " << w.y << ", " << w.z
                << "}";
        }
    }
};

std::string KeyLayouts::sDisplay;
int KeyLayouts::sServer = -1;

TEST_F(KeyLayouts, SamePlacesGiveSameEventsInEveryLayout) {
    std::thread driver([] {
        ASSERT_TRUE(xWaitUntil([] { return gpal_WinID != 0; }, 5000));
        EXPECT_TRUE(xWaitViewable((unsigned long)gpal_WinID, 5000));
        Display* d = XOpenDisplay(sDisplay.c_str());
        if (d) {
            for (const char* args : {"-rules evdev -layout us", "-rules evdev -layout fr",
                                     "-rules evdev -layout de",
                                     // other key numbers for the same places
                                     "-rules evdev -layout de -keycodes xfree86",
                                     "-rules evdev -layout us"}) {
                pressAll(d, args);
                if (::testing::Test::HasFatalFailure()) break;
            }
            XCloseDisplay(d);
        } else {
            ADD_FAILURE() << "cannot open " << sDisplay;
        }
        palsys_PostEvent(PalEvent{LEAVE, 0, 0, 0});
    });
    EXPECT_EQ(pal_RunWindow(1, 100, 100, 300, 200, "Layouts - Vantorile", keyHandler), 0);
    driver.join();
}

}  // namespace
