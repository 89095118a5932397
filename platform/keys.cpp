// Key events of the Mac side: the Mac key code table that turns a Mac key into
// the one key numbering every screen compares (Windows virtual-key codes);
// the character rules are shared (key_chars.cpp).
#include "platform/pal.h"
#include "platform/pal_internal.h"

struct MacKeyEntry {
    int mac;
    int code;
};

static const MacKeyEntry kMacKeys[] = {
    // letters
    {0, 65}, {11, 66}, {8, 67}, {2, 68}, {14, 69}, {3, 70}, {5, 71}, {4, 72}, {34, 73},
    {38, 74}, {40, 75}, {37, 76}, {46, 77}, {45, 78}, {31, 79}, {35, 80}, {12, 81},
    {15, 82}, {1, 83}, {17, 84}, {32, 85}, {9, 86}, {13, 87}, {7, 88}, {16, 89}, {6, 90},
    // digits of the main block
    {29, 48}, {18, 49}, {19, 50}, {20, 51}, {21, 52}, {23, 53}, {22, 54}, {26, 55},
    {28, 56}, {25, 57},
    // keypad digits and Enter
    {82, 48}, {83, 49}, {84, 50}, {85, 51}, {86, 52}, {87, 53}, {88, 54}, {89, 55},
    {91, 56}, {92, 57}, {76, 13},
    // punctuation
    {41, 186}, {24, 187}, {43, 188}, {27, 189}, {47, 190}, {44, 191}, {50, 192},
    {33, 219}, {42, 220}, {30, 221}, {39, 222},
    // control keys
    {36, 13}, {48, 9}, {49, 32}, {51, 8}, {53, 27}, {117, 46}, {123, 37}, {124, 39},
    {125, 40}, {126, 38},
    // function keys F1..F8
    {122, 112}, {120, 113}, {99, 114}, {118, 115}, {96, 116}, {97, 117}, {98, 118},
    {100, 119},
};

static int lookupMacKey(int mac) {
    for (const MacKeyEntry& e : kMacKeys)
        if (e.mac == mac) return e.code;
    return 0;
}

void pal_MapKeyToEventCode(int macKeyCode, PalEvent* event) {
    int shift = event->x, control = event->y, command = event->z;
    pal_KeyEventFromCode(lookupMacKey(macKeyCode), shift, control, command, event);
}
