// The X server for tests that change the keyboard layout: a TigerVNC server
// (Xvnc) that the test command starts and names in VT_LAYOUT_DISPLAY. A
// layout reaches every client of its server, so those tests never share it
// with the other window tests (a lock of their own); and Debian's Xvfb drops
// a new layout, back to its US map, whenever its last client leaves, so a
// layout set there between two programs may never reach the second. Every
// layout is read back before a test counts on it.
//
//   std::string why;
//   ASSERT_TRUE(xUseLayoutDisplay(&why)) << why;     // DISPLAY now points there
//   ASSERT_TRUE(xSetLayout(d, "fr", {{"AD01", XK_a}}, &why)) << why;
//   ASSERT_TRUE(xLockGroup(d, 1, &why)) << why;         // "-layout us,fr": now French
#pragma once

#include <string>
#include <vector>

struct _XDisplay;

// The place of a key (its name in the keyboard description: AC01, AE01,
// KP1, ...) and the symbol its first level carries.
struct PlaceSym {
    const char* place;
    unsigned long sym;
};

// Points DISPLAY at VT_LAYOUT_DISPLAY. false, with the reason, when that is
// unset or no server answers there: a layout test must not pass untried.
bool xUseLayoutDisplay(std::string* why);
// The display name the layout tests use ("" before xUseLayoutDisplay).
std::string xLayoutDisplay();

// The key code at a place on the server's current keyboard, 0 if none.
int xKeycodeAt(_XDisplay* d, const char* place);
// The symbol at the first level of a place's key in a group (the first by
// default), 0 if none.
unsigned long xFirstSymAt(_XDisplay* d, const char* place, int group = 0);

// Runs "setxkbmap <args>" on the layout display, then reads every listed
// place back: false, with the reason, when the layout did not take.
bool xSetLayout(_XDisplay* d, const std::string& args, const std::vector<PlaceSym>& expect,
                std::string* why);
// Locks the keyboard to a group (a layout of "-layout us,fr", counted from 0),
// as a user's group switch does, then reads the server's state back: false,
// with the reason, when the group did not take.
bool xLockGroup(_XDisplay* d, int group, std::string* why);
