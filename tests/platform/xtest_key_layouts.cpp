// Keys under the US, French, German and Russian layouts, as the Windows
// presenter numbers them: a letter key gives the number of the letter the
// layout prints on it, every other key (digits, keypad, punctuation, control
// and function keys, and letters that are no Latin letters) the number of
// its place; the character and modifier follow from the number. Also after
// the server's key numbering changed, in the second group of a keyboard with
// two layouts, and typed into a real text field.
// Runs on the layout server (VT_LAYOUT_DISPLAY), which it switches for every
// client; each layout is read back before its keys count.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, ...) clash with its names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "support/layout_display.h"
#include "support/xhelpers.h"

namespace {

enum { LEAVE = 900 };
enum { PLAIN = 0, SHIFT = 1, CONTROL = 2 };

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

// A key by its place, the modifier held with it, the symbol the layout puts
// at its first level (0: not checked) and the event the screens get.
struct KeyCase {
    const char* place;
    int mods;
    unsigned long sym;
    PalEvent want;
};

// Keys whose number is their place's in every layout tried here.
const KeyCase kByPlace[] = {
    // digits of the main row, plain, shifted (US characters) and with Control
    {"AE01", PLAIN, 0, {203, '1', 0, 49}},   {"AE10", PLAIN, 0, {203, '0', 0, 48}},
    {"AE01", SHIFT, 0, {203, '!', 1, 49}},   {"AE02", SHIFT, 0, {203, '@', 1, 50}},
    {"AE09", SHIFT, 0, {203, '(', 1, 57}},   {"AE05", CONTROL, 0, {203, 0, 2, 53}},
    // punctuation
    {"TLDE", PLAIN, 0, {203, '`', 0, 192}},  {"AE11", PLAIN, 0, {203, '-', 0, 189}},
    {"AE12", SHIFT, 0, {203, '+', 1, 187}},  {"AD11", PLAIN, 0, {203, '[', 0, 219}},
    {"AD12", SHIFT, 0, {203, '}', 1, 221}},  {"AC11", SHIFT, 0, {203, '"', 1, 222}},
    {"BKSL", PLAIN, 0, {203, '\\', 0, 220}}, {"AB08", PLAIN, 0, {203, ',', 0, 188}},
    {"AB09", SHIFT, 0, {203, '>', 1, 190}},  {"AB10", PLAIN, 0, {203, '/', 0, 191}},
    {"AB10", CONTROL, 0, {203, 0, 2, 191}},  {"SPCE", PLAIN, 0, {203, ' ', 0, 32}},
    // keypad
    {"KP1", PLAIN, 0, {203, '1', 0, 49}},    {"KP8", PLAIN, 0, {203, '8', 0, 56}},
    {"KP0", SHIFT, 0, {203, ')', 1, 48}},    {"KP5", CONTROL, 0, {203, 0, 2, 53}},
    {"KPEN", PLAIN, 0, {203, 0, 0, 13}},
    // control and function keys
    {"RTRN", PLAIN, 0, {203, 0, 0, 13}},     {"LEFT", PLAIN, 0, {203, 0, 0, 37}},
    {"UP", PLAIN, 0, {203, 0, 0, 38}},       {"RGHT", PLAIN, 0, {203, 0, 0, 39}},
    {"DOWN", SHIFT, 0, {203, 0, 1, 40}},     {"FK01", PLAIN, 0, {203, 112, 0, 112}},
    {"FK05", PLAIN, 0, {203, 116, 0, 116}},  {"FK08", PLAIN, 0, {203, 119, 0, 119}},
    {"ESC", PLAIN, 0, {203, 0, 0, 27}},      {"DELE", PLAIN, 0, {203, 0, 0, 46}},
    {"BKSP", PLAIN, 0, {203, 0, 0, 8}},      {"TAB", SHIFT, 0, {203, 0, 1, 9}},
    {"HOME", PLAIN, 0, {0, 0, 0, 0}},        {"LSGT", PLAIN, 0, {0, 0, 0, 0}},
};

// The letter keys and the keys where the layouts differ.
const std::vector<KeyCase> kUs = {
    {"AC01", PLAIN, XK_a, {203, 'a', 0, 65}},      {"AD01", PLAIN, XK_q, {203, 'q', 0, 81}},
    {"AD02", PLAIN, XK_w, {203, 'w', 0, 87}},      {"AB01", PLAIN, XK_z, {203, 'z', 0, 90}},
    {"AD06", PLAIN, XK_y, {203, 'y', 0, 89}},      {"AC10", PLAIN, XK_semicolon, {203, ';', 0, 186}},
    {"AB07", SHIFT, XK_m, {203, 'M', 1, 77}},      {"AC01", CONTROL, XK_a, {203, 0, 2, 65}},
    {"AD01", CONTROL, XK_q, {203, 0, 2, 81}},
};
const std::vector<KeyCase> kFr = {
    {"AD01", PLAIN, XK_a, {203, 'a', 0, 65}},      {"AC01", PLAIN, XK_q, {203, 'q', 0, 81}},
    {"AD02", PLAIN, XK_z, {203, 'z', 0, 90}},      {"AB01", PLAIN, XK_w, {203, 'w', 0, 87}},
    {"AC10", PLAIN, XK_m, {203, 'm', 0, 77}},      {"AD01", SHIFT, XK_a, {203, 'A', 1, 65}},
    {"AD01", CONTROL, XK_a, {203, 0, 2, 65}},      {"AC01", CONTROL, XK_q, {203, 0, 2, 81}},
    // the comma sits where the US M is, while M has a key of its own: it
    // is the US comma key, also with Shift
    {"AB07", PLAIN, XK_comma, {203, ',', 0, 188}}, {"AB07", SHIFT, XK_comma, {203, '<', 1, 188}},
    // the number row types symbols, yet gives the digits, as on Windows
    {"AE01", PLAIN, XK_ampersand, {203, '1', 0, 49}}, {"AE02", PLAIN, XK_eacute, {203, '2', 0, 50}},
};
const std::vector<KeyCase> kDe = {
    {"AD06", PLAIN, XK_z, {203, 'z', 0, 90}},      {"AB01", PLAIN, XK_y, {203, 'y', 0, 89}},
    {"AC01", PLAIN, XK_a, {203, 'a', 0, 65}},      {"AD01", PLAIN, XK_q, {203, 'q', 0, 81}},
    {"AD06", CONTROL, XK_z, {203, 0, 2, 90}},      {"AB01", SHIFT, XK_y, {203, 'Y', 1, 89}},
    // letters outside a..z count by their place
    {"AC10", PLAIN, XK_odiaeresis, {203, ';', 0, 186}},
    {"AE11", PLAIN, XK_ssharp, {203, '-', 0, 189}},
};
const std::vector<KeyCase> kRu = {
    {"AC01", PLAIN, XK_Cyrillic_ef, {203, 'a', 0, 65}},
    {"AD01", PLAIN, XK_Cyrillic_shorti, {203, 'q', 0, 81}},
    {"AB07", PLAIN, XK_Cyrillic_softsign, {203, 'm', 0, 77}},
    {"AC10", PLAIN, XK_Cyrillic_zhe, {203, ';', 0, 186}},
    {"AC01", SHIFT, XK_Cyrillic_ef, {203, 'A', 1, 65}},
    {"AC01", CONTROL, XK_Cyrillic_ef, {203, 0, 2, 65}},
};

std::string eventText(const PalEvent& e) {
    return "{" + std::to_string(e.code) + ", " + std::to_string(e.x) + ", " + std::to_string(e.y) +
           ", " + std::to_string(e.z) + "}";
}

class KeyLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(xUseLayoutDisplay(&why)) << why;
        ASSERT_EQ(system("command -v setxkbmap >/dev/null 2>&1"), 0) << "needs setxkbmap";
        unsetenv("VT_ALERT_LOG");
        pal_InitPAL();
        std::lock_guard<std::mutex> lock(gLock);
        gKeys.clear();
    }
    void TearDown() override {
        // The next program on this server finds the US layout, in its first group.
        int r = system(("setxkbmap -display " + xLayoutDisplay() + " -rules evdev -layout us").c_str());
        (void)r;
        Display* d = xLayoutDisplay().empty() ? nullptr : XOpenDisplay(xLayoutDisplay().c_str());
        if (d) {
            std::string why;
            xLockGroup(d, 0, &why);
            XCloseDisplay(d);
        }
    }
};

// Presses the key at a place, with Shift or Control held when asked; false
// when the keyboard has no key there.
bool pressAt(Display* d, const char* place, int mods) {
    const unsigned key = (unsigned)xKeycodeAt(d, place);
    const unsigned mod =
        (unsigned)(mods == SHIFT ? xKeycodeAt(d, "LFSH") : mods == CONTROL ? xKeycodeAt(d, "LCTL") : 0);
    if (!key || (mods != PLAIN && !mod)) return false;
    if (mod) XTestFakeKeyEvent(d, mod, True, 0);
    XTestFakeKeyEvent(d, key, True, 0);
    XTestFakeKeyEvent(d, key, False, 0);
    if (mod) XTestFakeKeyEvent(d, mod, False, 0);
    XSync(d, False);
    return true;
}

// Presses every case's key by its place, then the keys that count by place
// in every layout, and checks the events that arrive.
void pressCases(Display* d, const std::string& args, const std::vector<KeyCase>& own) {
    std::vector<KeyCase> cases(own);
    cases.insert(cases.end(), std::begin(kByPlace), std::end(kByPlace));
    const size_t start = keyCount();
    for (const KeyCase& c : cases) ASSERT_TRUE(pressAt(d, c.place, c.mods)) << c.place;
    const size_t n = cases.size();
    ASSERT_TRUE(xWaitUntil([&] { return keyCount() >= start + n; }, kXDeadlineMs))
        << args << ": " << keyCount() - start << " of " << n;
    std::vector<PalEvent> got;
    {
        std::lock_guard<std::mutex> lock(gLock);
        got.assign(gKeys.begin() + (long)start, gKeys.end());
    }
    ASSERT_EQ(got.size(), n) << args;   // Shift or Control alone gives nothing
    for (size_t i = 0; i < n; i++) {
        const PalEvent& w = cases[i].want;
        EXPECT_TRUE(got[i].code == w.code && got[i].x == w.x && got[i].y == w.y && got[i].z == w.z)
            << args << " " << cases[i].place
            << (cases[i].mods == SHIFT ? "+shift" : cases[i].mods == CONTROL ? "+control" : "")
            << ": got " << eventText(got[i]) << " want " << eventText(w);
    }
}

// Switches the server's keyboard, checks it took, then presses the keys.
void pressAll(Display* d, const std::string& args, const std::vector<KeyCase>& own) {
    std::vector<PlaceSym> expect;
    for (const KeyCase& c : own) expect.push_back({c.place, c.sym});
    std::string why;
    ASSERT_TRUE(xSetLayout(d, args, expect, &why)) << why;
    pressCases(d, args, own);
}

// Switches the server's keyboard (when asked) and locks a group of it, as a
// user's group switch does; checks both took, then presses the keys.
void pressInGroup(Display* d, const std::string& args, bool newKeyboard, int group,
                  const std::vector<KeyCase>& own) {
    std::string why;
    if (newKeyboard) {
        ASSERT_TRUE(xSetLayout(d, args, {}, &why)) << why;
    }
    ASSERT_TRUE(xLockGroup(d, group, &why)) << args << ": " << why;
    const std::string label = args + ", group " + std::to_string(group);
    for (const KeyCase& c : own)
        ASSERT_EQ(xFirstSymAt(d, c.place, group), c.sym)
            << label << " " << c.place << ": the layout did not take";
    pressCases(d, label, own);
}

// Opens the key window and, once it is shown and focused, runs drive over a
// connection to the layout server; then ends the window.
void driveKeyWindow(const char* title, const std::function<void(Display*)>& drive) {
    std::thread driver([&] {
        ASSERT_TRUE(xWaitUntil([] { return gpal_WinID != 0; }, kXDeadlineMs));
        EXPECT_TRUE(xWaitViewable((unsigned long)gpal_WinID, kXDeadlineMs));
        EXPECT_EQ(xdo("windowfocus --sync " + std::to_string((unsigned long)gpal_WinID)), 0);
        Display* d = XOpenDisplay(xLayoutDisplay().c_str());
        if (d) {
            drive(d);
            XCloseDisplay(d);
        } else {
            ADD_FAILURE() << "cannot open " << xLayoutDisplay();
        }
        palsys_PostEvent(PalEvent{LEAVE, 0, 0, 0});
    });
    EXPECT_EQ(pal_RunWindow(1, 100, 100, 300, 200, title, keyHandler), 0);
    driver.join();
}

TEST_F(KeyLayouts, LettersByTheLayoutEverythingElseByPlace) {
    driveKeyWindow("Layouts - Vantorile", [](Display* d) {
        const struct {
            const char* args;
            const std::vector<KeyCase>* own;
        } layouts[] = {
            {"-rules evdev -layout us", &kUs},
            {"-rules evdev -layout fr", &kFr},
            {"-rules evdev -layout de", &kDe},
            {"-rules evdev -layout ru", &kRu},
            // other key numbers for the same places
            {"-rules evdev -layout de -keycodes xfree86", &kDe},
            {"-rules evdev -layout us", &kUs},
        };
        for (const auto& l : layouts) {
            pressAll(d, l.args, *l.own);
            if (::testing::Test::HasFatalFailure()) break;
        }
    });
}

// A user with two layouts who switched to the other one: every key counts by
// the group the press came in, whether that is the first or the second, and
// a switch back and forth with no new keyboard in between still counts.
TEST_F(KeyLayouts, LettersFollowTheActiveGroup) {
    driveKeyWindow("Layout Groups - Vantorile", [](Display* d) {
        const struct {
            const char* args;   // nullptr: the same keyboard, only another group
            int group;
            const std::vector<KeyCase>* own;
        } steps[] = {
            {"-rules evdev -layout us,fr", 1, &kFr}, {nullptr, 0, &kUs}, {nullptr, 1, &kFr},
            {"-rules evdev -layout fr,us", 1, &kUs}, {nullptr, 0, &kFr},
        };
        std::string args;
        for (const auto& s : steps) {
            if (s.args) args = s.args;
            pressInGroup(d, args, s.args != nullptr, s.group, *s.own);
            if (::testing::Test::HasFatalFailure()) break;
        }
    });
}

// ---------------------------------------------------------------- typing into a field

std::string gTyped;             // written by the window's thread before gTypedDone
std::atomic<int> gTypedDone{0};

int fieldHandler(PalEvent* ev, char*) {
    if (ev->code == PAL_EV_INIT) {
        pag_FillRect(0, 0, 0, ev->x, ev->y, 0x3D455C);
        PalRect r = {20, 40, 360, 36};
        pal_MarkTextEditRect("Entry", &r, "", 99, 0xFFFFFF);
        pal_StartTextEdit("Entry");
        return PAL_REDRAW;
    }
    if (ev->code == PAL_EV_TABLEFT || ev->code == LEAVE) {
        char out[PAL_TEXTHOLDER];
        pal_GetMarkedTextEditBounded("Entry", out, sizeof out);
        gTyped = ev->code == PAL_EV_TABLEFT ? out : "(no Tab arrived)";
        gTypedDone = 1;
        ev->code = 0;
        return PAL_LEAVE;
    }
    return 0;
}

// Switches the layout and checks it took, then a person types into the field
// (type, over a connection to the layout server), then Tab: what the field holds.
std::string typeUnder(const std::string& args, const std::vector<PlaceSym>& check,
                      const std::function<void(Display*)>& type) {
    gTyped.clear();
    gTypedDone = 0;
    std::thread driver([&] {
        Display* d = XOpenDisplay(xLayoutDisplay().c_str());
        std::string why;
        const bool took = d && xSetLayout(d, args, check, &why);
        EXPECT_TRUE(took) << why;
        if (took) {
            EXPECT_TRUE(xWaitUntil([] { return gpal_WinID != 0; }, kXDeadlineMs));
            EXPECT_TRUE(xWaitViewable((unsigned long)gpal_WinID, kXDeadlineMs));
            EXPECT_EQ(xdo("windowfocus --sync " + std::to_string((unsigned long)gpal_WinID)), 0);
            type(d);
            EXPECT_EQ(xdo("key Tab"), 0);
            // The Tab ends the window; this only ends one that missed it.
            xWaitUntil([] { return gTypedDone.load() != 0; }, kXDeadlineMs);
        }
        if (d) XCloseDisplay(d);
        if (!gTypedDone) palsys_PostEvent(PalEvent{LEAVE, 0, 0, 0});
    });
    EXPECT_EQ(pal_RunWindow(1, 100, 100, 400, 120, "Layout Typing - Vantorile", fieldHandler), 0);
    driver.join();
    return gTyped;
}

// A person types the text by the letters on the keys (xdotool finds each
// key by its symbol on the current layout).
std::string typeUnder(const std::string& args, const std::vector<PlaceSym>& check,
                      const std::string& text) {
    return typeUnder(args, check, [&](Display*) { EXPECT_EQ(xdo("type --delay 20 '" + text + "'"), 0); });
}

TEST_F(KeyLayouts, TypingIntoAFieldGivesTheLayoutsLetters) {
    EXPECT_EQ(typeUnder("-rules evdev -layout fr", {{"AD01", XK_a}, {"AB01", XK_w}}, "azerty Mazout"),
              "azerty Mazout");
    EXPECT_EQ(typeUnder("-rules evdev -layout de", {{"AD06", XK_z}, {"AB01", XK_y}}, "qwertz Yazi"),
              "qwertz Yazi");
}

// A key pressed by its place, what the layout prints on it, and what a text
// field gets from it.
struct TypedKey {
    const char* place;
    int mods;
    unsigned long sym;
    const char* typed;
};

// Letters type as printed; digits, punctuation and accented keys type what a
// US keyboard types at their place, with Shift its shifted character. The
// French comma, where the US M is, types as the US comma key.
const std::vector<TypedKey> kFrTyped = {
    {"AE01", PLAIN, XK_ampersand, "1"}, {"AE02", PLAIN, XK_eacute, "2"},
    {"AE03", PLAIN, XK_quotedbl, "3"},  {"AE10", PLAIN, XK_agrave, "0"},
    {"AE01", SHIFT, XK_ampersand, "!"}, {"AE02", SHIFT, XK_eacute, "@"},
    {"AE11", PLAIN, XK_parenright, "-"}, {"AC11", PLAIN, XK_ugrave, "'"},
    {"AB08", PLAIN, XK_semicolon, ","}, {"AB09", PLAIN, XK_colon, "."},
    {"AB10", PLAIN, XK_exclam, "/"},    {"AB08", SHIFT, XK_semicolon, "<"},
    {"AB09", SHIFT, XK_colon, ">"},     {"AB10", SHIFT, XK_exclam, "?"},
    {"AB07", PLAIN, XK_comma, ","},     {"AB07", SHIFT, XK_comma, "<"},
    {"AD01", PLAIN, XK_a, "a"},         {"AC10", SHIFT, XK_m, "M"},
};
const std::vector<TypedKey> kDeTyped = {
    {"AE02", SHIFT, XK_2, "@"},          {"AE03", SHIFT, XK_3, "#"},
    {"AE11", PLAIN, XK_ssharp, "-"},     {"AE12", PLAIN, XK_dead_acute, "="},
    {"AC10", PLAIN, XK_odiaeresis, ";"}, {"AC11", PLAIN, XK_adiaeresis, "'"},
    {"AD11", PLAIN, XK_udiaeresis, "["}, {"AD12", PLAIN, XK_plus, "]"},
    {"BKSL", PLAIN, XK_numbersign, "\\"}, {"AB10", PLAIN, XK_minus, "/"},
    {"AD06", PLAIN, XK_z, "z"},          {"AB01", SHIFT, XK_y, "Y"},
};

TEST_F(KeyLayouts, TypingDigitsAndAccentsGivesTheUsCharactersOfThePlace) {
    const struct {
        const char* args;
        const std::vector<TypedKey>* keys;
    } layouts[] = {{"-rules evdev -layout fr", &kFrTyped}, {"-rules evdev -layout de", &kDeTyped}};
    for (const auto& l : layouts) {
        std::vector<PlaceSym> check;
        std::string want;
        for (const TypedKey& k : *l.keys) {
            check.push_back({k.place, k.sym});
            want += k.typed;
        }
        const std::string got = typeUnder(l.args, check, [&](Display* d) {
            for (const TypedKey& k : *l.keys) EXPECT_TRUE(pressAt(d, k.place, k.mods)) << k.place;
        });
        EXPECT_EQ(got, want) << l.args;
    }
}

}  // namespace
