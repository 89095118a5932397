// Key mapping: Mac key code plus modifier flags to the key event screens see.
#include <gtest/gtest.h>

#include "platform/pal.h"

namespace {

struct KeyCase {
    int mac;
    int shift, control, command;
    PalEvent want;
};

PalEvent mapKey(int mac, int shift, int control, int command) {
    PalEvent ev = {77, shift, control, command};
    pal_MapKeyToEventCode(mac, &ev);
    return ev;
}

TEST(KeyMap, ModifiersAndCharacters) {
    const KeyCase cases[] = {
        // letters: lower case, Shift, Control wins over Command, no character with either
        {0, 0, 0, 0, {203, 'a', 0, 65}},
        {0, 1, 0, 0, {203, 'A', 1, 65}},
        {0, 0, 1, 0, {203, 0, 2, 65}},
        {0, 0, 0, 1, {203, 0, 3, 65}},
        {0, 0, 1, 1, {203, 0, 2, 65}},
        {0, 1, 0, 1, {203, 0, 3, 65}},
        {6, 0, 0, 0, {203, 'z', 0, 90}},
        // digits and their shifted characters; the keypad gives the same
        {29, 0, 0, 0, {203, '0', 0, 48}},
        {29, 1, 0, 0, {203, ')', 1, 48}},
        {18, 1, 0, 0, {203, '!', 1, 49}},
        {83, 1, 0, 0, {203, '!', 1, 49}},
        {19, 1, 0, 0, {203, '@', 1, 50}},
        {22, 1, 0, 0, {203, '^', 1, 54}},
        {25, 1, 0, 0, {203, '(', 1, 57}},
        {92, 0, 0, 0, {203, '9', 0, 57}},
        {91, 0, 0, 0, {203, '8', 0, 56}},
        // punctuation plain and shifted
        {33, 1, 0, 0, {203, '{', 1, 219}},
        {30, 1, 0, 0, {203, '}', 1, 221}},
        {41, 0, 0, 0, {203, ';', 0, 186}},
        {41, 1, 0, 0, {203, ':', 1, 186}},
        {39, 1, 0, 0, {203, '"', 1, 222}},
        {42, 0, 0, 0, {203, '\\', 0, 220}},
        {42, 1, 0, 0, {203, '|', 1, 220}},
        {50, 1, 0, 0, {203, '~', 1, 192}},
        {27, 1, 0, 0, {203, '_', 1, 189}},
        // keys without a character
        {36, 0, 0, 0, {203, 0, 0, 13}},
        {76, 0, 0, 0, {203, 0, 0, 13}},
        {48, 1, 0, 0, {203, 0, 1, 9}},
        {51, 0, 0, 0, {203, 0, 0, 8}},
        {53, 0, 0, 0, {203, 0, 0, 27}},
        {117, 0, 0, 0, {203, 0, 0, 46}},
        {123, 1, 0, 0, {203, 0, 1, 37}},
        {126, 0, 0, 0, {203, 0, 0, 38}},
        {49, 0, 0, 0, {203, ' ', 0, 32}},
        {49, 0, 1, 0, {203, 0, 2, 32}},
        // function keys carry their key code as character
        {122, 0, 0, 0, {203, 112, 0, 112}},
        {97, 0, 0, 0, {203, 117, 0, 117}},
        {100, 0, 0, 0, {203, 119, 0, 119}},
        // keys outside the table: code 0 with everything cleared
        {115, 0, 0, 0, {0, 0, 0, 0}},
        {101, 1, 1, 1, {0, 0, 0, 0}},
        {69, 0, 0, 0, {0, 0, 0, 0}},
        {127, 0, 0, 0, {0, 0, 0, 0}},
        {-1, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const KeyCase& c : cases) {
        PalEvent got = mapKey(c.mac, c.shift, c.control, c.command);
        EXPECT_EQ(got.code, c.want.code) << "mac " << c.mac;
        EXPECT_EQ(got.x, c.want.x) << "mac " << c.mac;
        EXPECT_EQ(got.y, c.want.y) << "mac " << c.mac;
        EXPECT_EQ(got.z, c.want.z) << "mac " << c.mac;
    }
}

// The whole table: every listed Mac key gives its key code, and no other
// code below 128 gives one.
TEST(KeyMap, WholeTable) {
    const int table[][2] = {
        {0, 65}, {11, 66}, {8, 67}, {2, 68}, {14, 69}, {3, 70}, {5, 71}, {4, 72}, {34, 73},
        {38, 74}, {40, 75}, {37, 76}, {46, 77}, {45, 78}, {31, 79}, {35, 80}, {12, 81},
        {15, 82}, {1, 83}, {17, 84}, {32, 85}, {9, 86}, {13, 87}, {7, 88}, {16, 89}, {6, 90},
        {29, 48}, {18, 49}, {19, 50}, {20, 51}, {21, 52}, {23, 53}, {22, 54}, {26, 55},
        {28, 56}, {25, 57}, {82, 48}, {83, 49}, {84, 50}, {85, 51}, {86, 52}, {87, 53},
        {88, 54}, {89, 55}, {91, 56}, {92, 57}, {76, 13}, {41, 186}, {24, 187}, {43, 188},
        {27, 189}, {47, 190}, {44, 191}, {50, 192}, {33, 219}, {42, 220}, {30, 221},
        {39, 222}, {36, 13}, {48, 9}, {49, 32}, {51, 8}, {53, 27}, {117, 46}, {123, 37},
        {124, 39}, {125, 40}, {126, 38}, {122, 112}, {120, 113}, {99, 114}, {118, 115},
        {96, 116}, {97, 117}, {98, 118}, {100, 119},
    };
    int expected[128];
    for (int& e : expected) e = 0;
    for (const auto& t : table) expected[t[0]] = t[1];
    for (int mac = 0; mac < 128; mac++) {
        PalEvent got = mapKey(mac, 0, 0, 0);
        EXPECT_EQ(got.code, expected[mac] ? 203 : 0) << "mac " << mac;
        EXPECT_EQ(got.z, expected[mac]) << "mac " << mac;
    }
}

}  // namespace
