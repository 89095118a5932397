// Key events: the Mac key code table and the mapping of a key press to the
// one key numbering every screen compares (Windows virtual-key codes, the
// character a US layout gives).
#include "platform/pal.h"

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

// Characters of the punctuation keys on a US layout: {code, plain, shifted}.
static const int kPunctuation[][3] = {
    {186, ';', ':'}, {187, '=', '+'}, {188, ',', '<'}, {189, '-', '_'},
    {190, '.', '>'}, {191, '/', '?'}, {192, '`', '~'}, {219, '[', '{'},
    {220, '\\', '|'}, {221, ']', '}'}, {222, '\'', '"'},
};

static const char kShiftedDigits[] = ")!@#$%^&*(";

void pal_MapKeyToEventCode(int macKeyCode, PalEvent* event) {
    int shift = event->x, control = event->y, command = event->z;
    event->code = 203;
    event->x = event->y = event->z = 0;

    int code = lookupMacKey(macKeyCode);
    if (code == 0) {
        event->code = 0;
        return;
    }
    event->z = code;
    if (control) {
        event->y = 2;
        return;
    }
    if (command) {
        event->y = 3;
        return;
    }
    if (shift) event->y = 1;

    switch (code) {
    case 8: case 9: case 13: case 27: case 37: case 38: case 39: case 40: case 46:
        return;
    }
    if (code >= 65 && code <= 90) {
        event->x = shift ? code : code + 32;
    } else if (code >= 48 && code <= 57) {
        event->x = shift ? kShiftedDigits[code - 48] : code;
    } else if (code >= 186) {
        for (const auto& p : kPunctuation)
            if (p[0] == code) event->x = shift ? p[2] : p[1];
    } else {
        // Space, and F1..F8, which carry their key code as character as the
        // letters and digits do (the Windows binding does the same).
        event->x = code;
    }
}
