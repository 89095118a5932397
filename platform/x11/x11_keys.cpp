// Key presses: the key's symbol without modifiers becomes the Mac key code of
// the same key on an ANSI keyboard, which the shared Mac key table turns into
// the key event. Keypad keys count as their digits also with NumLock off.
#include <X11/Xutil.h>
#include <X11/keysym.h>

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

static int macKeyForSym(KeySym sym) {
    if (sym >= XK_A && sym <= XK_Z) sym += XK_a - XK_A;
    for (const SymEntry& e : kSyms)
        if (e.sym == sym) return e.mac;
    return UNKNOWN_MAC_KEY;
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
    PalEvent ev;
    ev.code = 0;
    ev.x = (ke->state & (ShiftMask | LockMask)) ? 1 : 0;
    ev.y = (ke->state & ControlMask) ? 1 : 0;
    ev.z = (ke->state & (Mod1Mask | Mod4Mask)) ? 1 : 0;
    pal_MapKeyToEventCode(macKeyForSym(sym), &ev);
    out->kind = PALSYS_KEY;
    out->key = ev;
    return 1;
}
