// Key presses, numbered as the Windows presenter numbers the same key on the
// same layout, so that a package answers the same keys in both presenters. A
// key that carries a Latin letter at its first level is that letter, as the
// user reads it on the key (the A of an AZERTY keyboard is A). Every other
// key counts by its place: the X key code is a place, and the keyboard
// description names each place (AE01 the key right of the grave accent, AC01
// the first letter of the home row, ...); the place becomes the Mac key code
// of the same place on an ANSI keyboard, which the shared Mac key table turns
// into the key event. So the number row gives its digits and Cyrillic or
// Greek letters their places' Latin letters, as on Windows. Keys whose place
// has no Mac counterpart (and servers without the keyboard extension) fall
// back to the key's symbol without modifiers. Keypad keys count as their
// digits also with NumLock off.
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "platform/x11/x11_internal.h"

struct SymEntry {
    KeySym sym;
    int mac;
};

static const SymEntry kSyms[] = {
    {XK_a, 0}, {XK_s, 1}, {XK_d, 2}, {XK_f, 3}, {XK_h, 4}, {XK_g, 5}, {XK_z, 6},
    {XK_x, 7}, {XK_c, 8}, {XK_v, 9}, {XK_b, 11}, {XK_q, 12}, {XK_w, 13}, {XK_e, 14},
    {XK_r, 15}, {XK_y, 16}, {XK_t, 17}, {XK_1, 18}, {XK_2, 19}, {XK_3, 20}, {XK_4, 21},
    {XK_6, 22}, {XK_5, 23}, {XK_equal, 24}, {XK_9, 25}, {XK_7, 26}, {XK_minus, 27},
    {XK_8, 28}, {XK_0, 29}, {XK_bracketright, 30}, {XK_o, 31}, {XK_u, 32},
    {XK_bracketleft, 33}, {XK_i, 34}, {XK_p, 35}, {XK_Return, 36}, {XK_l, 37}, {XK_j, 38},
    {XK_apostrophe, 39}, {XK_k, 40}, {XK_semicolon, 41}, {XK_backslash, 42},
    {XK_comma, 43}, {XK_slash, 44}, {XK_n, 45}, {XK_m, 46}, {XK_period, 47}, {XK_Tab, 48},
    {XK_ISO_Left_Tab, 48}, {XK_space, 49}, {XK_grave, 50}, {XK_BackSpace, 51},
    {XK_Escape, 53},
    // keypad, with NumLock on and off
    {XK_KP_Decimal, 65}, {XK_KP_Delete, 65}, {XK_KP_Multiply, 67}, {XK_KP_Add, 69},
    {XK_Clear, 71}, {XK_KP_Divide, 75}, {XK_KP_Enter, 76}, {XK_KP_Subtract, 78},
    {XK_KP_Equal, 81},
    {XK_KP_0, 82}, {XK_KP_1, 83}, {XK_KP_2, 84}, {XK_KP_3, 85}, {XK_KP_4, 86},
    {XK_KP_5, 87}, {XK_KP_6, 88}, {XK_KP_7, 89}, {XK_KP_8, 91}, {XK_KP_9, 92},
    {XK_KP_Insert, 82}, {XK_KP_End, 83}, {XK_KP_Down, 84}, {XK_KP_Next, 85},
    {XK_KP_Left, 86}, {XK_KP_Begin, 87}, {XK_KP_Right, 88}, {XK_KP_Home, 89},
    {XK_KP_Up, 91}, {XK_KP_Prior, 92},
    // function and navigation keys
    {XK_F5, 96}, {XK_F6, 97}, {XK_F7, 98}, {XK_F3, 99}, {XK_F8, 100}, {XK_F9, 101},
    {XK_F11, 103}, {XK_F13, 105}, {XK_F10, 109}, {XK_F12, 111}, {XK_Insert, 114},
    {XK_Help, 114}, {XK_Home, 115}, {XK_Prior, 116}, {XK_Delete, 117}, {XK_F4, 118},
    {XK_End, 119}, {XK_F2, 120}, {XK_Next, 121}, {XK_F1, 122}, {XK_Left, 123},
    {XK_Right, 124}, {XK_Down, 125}, {XK_Up, 126},
};

// Mac key codes stop at 127; this one is in no table, so it gives code 0.
enum { UNKNOWN_MAC_KEY = 255 };

// Places on the keyboard, by their names in the keyboard description, and
// the Mac key code of the same place (ANSI; the extra key of ISO keyboards
// left of Z is the Mac's ISO section key, which has no key code either).
struct PlaceEntry {
    char name[5];
    int mac;
};

static const PlaceEntry kPlaces[] = {
    {"TLDE", 50}, {"AE01", 18}, {"AE02", 19}, {"AE03", 20}, {"AE04", 21}, {"AE05", 23},
    {"AE06", 22}, {"AE07", 26}, {"AE08", 28}, {"AE09", 25}, {"AE10", 29}, {"AE11", 27},
    {"AE12", 24}, {"BKSP", 51},
    {"TAB", 48},  {"AD01", 12}, {"AD02", 13}, {"AD03", 14}, {"AD04", 15}, {"AD05", 17},
    {"AD06", 16}, {"AD07", 32}, {"AD08", 34}, {"AD09", 31}, {"AD10", 35}, {"AD11", 33},
    {"AD12", 30}, {"BKSL", 42}, {"AC12", 42},
    {"AC01", 0},  {"AC02", 1},  {"AC03", 2},  {"AC04", 3},  {"AC05", 5},  {"AC06", 4},
    {"AC07", 38}, {"AC08", 40}, {"AC09", 37}, {"AC10", 41}, {"AC11", 39}, {"RTRN", 36},
    {"LSGT", 10}, {"AB01", 6},  {"AB02", 7},  {"AB03", 8},  {"AB04", 9},  {"AB05", 11},
    {"AB06", 45}, {"AB07", 46}, {"AB08", 43}, {"AB09", 47}, {"AB10", 44},
    {"SPCE", 49}, {"ESC", 53},
    {"FK01", 122}, {"FK02", 120}, {"FK03", 99}, {"FK04", 118}, {"FK05", 96}, {"FK06", 97},
    {"FK07", 98}, {"FK08", 100}, {"FK09", 101}, {"FK10", 109}, {"FK11", 103}, {"FK12", 111},
    {"INS", 114}, {"HOME", 115}, {"PGUP", 116}, {"DELE", 117}, {"END", 119}, {"PGDN", 121},
    {"LEFT", 123}, {"RGHT", 124}, {"DOWN", 125}, {"UP", 126},
    {"KP0", 82},  {"KP1", 83},  {"KP2", 84},  {"KP3", 85},  {"KP4", 86},  {"KP5", 87},
    {"KP6", 88},  {"KP7", 89},  {"KP8", 91},  {"KP9", 92},  {"KPDL", 65}, {"KPMU", 67},
    {"KPAD", 69}, {"NMLK", 71}, {"KPDV", 75}, {"KPEN", 76}, {"KPSU", 78}, {"KPEQ", 81},
};

// Per X key code: the Mac key code of its place (-1 where the place is not
// known) and the symbol at its first level in each of the four groups (a
// group beyond the key's own wraps round, as the server does); per group,
// the letters some key carries at its first level. Read from the server on
// first use and again after the keyboard changed; only the window's thread
// decodes keys.
enum { X_KEYCODES = 256, NO_PLACE = -1, GROUPS = 4, NO_LETTER = -1 };
static int sPlaceMac[X_KEYCODES];
static KeySym sFirstSym[X_KEYCODES][GROUPS];
static unsigned sLettersOnKeys[GROUPS];   // bit n: letter a + n
static int sPlacesRead = 0;
static int sXkbEventBase = -1;   // -1 until asked (or without the extension)
static int sXkbAsked = 0;

void palx_KeyboardChanged() { sPlacesRead = 0; }

int palx_IsKeyboardChange(const XEvent* e) {
    if (sXkbEventBase < 0 || e->type != sXkbEventBase) return 0;
    sPlacesRead = 0;
    return 1;
}

static int macForPlaceName(const char* name) {
    for (const PlaceEntry& e : kPlaces)
        if (strcmp(e.name, name) == 0) return e.mac;
    return NO_PLACE;
}

// 0..25 for the Latin letters a..z (either case), else NO_LETTER.
static int letterOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return (int)(sym - XK_a);
    if (sym >= XK_A && sym <= XK_Z) return (int)(sym - XK_A);
    return NO_LETTER;
}

static void readFirstLevels(XkbDescPtr kb) {
    for (int code = kb->min_key_code; code <= kb->max_key_code && code < X_KEYCODES; code++) {
        int groups = XkbKeyNumGroups(kb, code);
        for (int g = 0; g < GROUPS; g++) {
            KeySym sym = groups > 0 ? XkbKeySymEntry(kb, code, 0, g % groups) : NoSymbol;
            sFirstSym[code][g] = sym;
            int letter = letterOf(sym);
            if (letter != NO_LETTER) sLettersOnKeys[g] |= 1u << letter;
        }
    }
}

static void readPlaces(Display* d) {
    for (int& m : sPlaceMac) m = NO_PLACE;
    for (auto& syms : sFirstSym)
        for (KeySym& sym : syms) sym = NoSymbol;
    for (unsigned& letters : sLettersOnKeys) letters = 0;
    sPlacesRead = 1;
    if (!sXkbAsked) {
        sXkbAsked = 1;
        int op, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (XkbQueryExtension(d, &op, &event, &error, &major, &minor)) {
            // The extension tells of a new keyboard or layout only to those
            // who ask; the core notice does not come to its clients.
            unsigned which = XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbNamesNotifyMask;
            XkbSelectEvents(d, XkbUseCoreKbd, which, which);
            sXkbEventBase = event;
        }
    }
    if (sXkbEventBase < 0) return;
    XkbDescPtr kb = XkbGetMap(d, XkbKeySymsMask, XkbUseCoreKbd);
    if (!kb) return;
    if (kb->map && kb->map->key_sym_map && kb->map->syms) readFirstLevels(kb);
    if (XkbGetNames(d, XkbKeyNamesMask, kb) == Success && kb->names && kb->names->keys) {
        for (int code = kb->min_key_code; code <= kb->max_key_code && code < X_KEYCODES;
             code++) {
            char name[XkbKeyNameLength + 1];
            memcpy(name, kb->names->keys[code].name, XkbKeyNameLength);
            name[XkbKeyNameLength] = 0;
            sPlaceMac[code] = macForPlaceName(name);
        }
    }
    XkbFreeKeyboard(kb, 0, True);
}

static int macKeyForSym(KeySym sym) {
    if (sym >= XK_A && sym <= XK_Z) sym += XK_a - XK_A;
    for (const SymEntry& e : kSyms)
        if (e.sym == sym) return e.mac;
    return UNKNOWN_MAC_KEY;
}

// The letter whose key sits at this Mac key code's place, else NO_LETTER.
static int letterAtMacKey(int mac) {
    for (const SymEntry& e : kSyms)
        if (e.mac == mac && e.sym >= XK_a && e.sym <= XK_z) return (int)(e.sym - XK_a);
    return NO_LETTER;
}

// The Mac key code whose table entry gives this key's number.
static int macKeyFor(XKeyEvent* ke, KeySym plainSym) {
    if (!sPlacesRead) readPlaces(ke->display);
    if (sXkbEventBase < 0 || ke->keycode >= X_KEYCODES) {
        int letter = letterOf(plainSym);
        return letter != NO_LETTER ? macKeyForSym(XK_a + letter) : macKeyForSym(plainSym);
    }
    // The group of this press: switching between two layouts changes no
    // keymap and sends no notice that we ask for, so only the event knows.
    int group = XkbGroupForCoreState(ke->state) % GROUPS;
    KeySym first = sFirstSym[ke->keycode][group];
    int letter = letterOf(first);
    if (letter != NO_LETTER) return macKeyForSym(XK_a + letter);
    int mac = sPlaceMac[ke->keycode];
    if (mac == NO_PLACE) return macKeyForSym(plainSym);
    // A US letter's place holding something else while that letter has a key
    // of its own (the comma where the US M is, on AZERTY): taking the place
    // would make two keys one letter, and type that letter. The key is what
    // it carries, as on Windows; nothing when that is no key of a US layout.
    int placeLetter = letterAtMacKey(mac);
    if (placeLetter != NO_LETTER && (sLettersOnKeys[group] >> placeLetter & 1u))
        return macKeyForSym(first);
    return mac;
}

int palx_DecodeKey(XKeyEvent* ke, PalSysEvent* out) {
    out->kind = PALSYS_NONE;
    KeySym sym = XLookupKeysym(ke, 0);
    if (sym == NoSymbol) {
        // A key whose first level is empty: take the symbol it types.
        char buf[8];
        XLookupString(ke, buf, (int)sizeof buf, &sym, nullptr);
    }
    if (IsModifierKey(sym) || sym == XK_Caps_Lock || sym == XK_Shift_Lock ||
        sym == XK_ISO_Level3_Shift)
        return 0;
    int mac = macKeyFor(ke, sym);
    PalEvent ev;
    ev.code = 0;
    ev.x = (ke->state & (ShiftMask | LockMask)) ? 1 : 0;
    ev.y = (ke->state & ControlMask) ? 1 : 0;
    ev.z = (ke->state & (Mod1Mask | Mod4Mask)) ? 1 : 0;
    pal_MapKeyToEventCode(mac, &ev);
    out->kind = PALSYS_KEY;
    out->key = ev;
    return 1;
}
