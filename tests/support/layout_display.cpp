// The layout tests' X server: see layout_display.h.
#include "support/layout_display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Finds the X server named in the environment, changes its keyboard layout or group, and reads the
// server back before reporting success. xUseLayoutDisplay has to succeed first: it fills sDisplay,
// which xSetLayout puts into its setxkbmap command. The Display passed to the other functions must
// be open on that same server, or the read-back looks at another keyboard. That check goes from a
// place name to a key code in xKeycodeAt, then to a symbol in xFirstSymAt.
static std::string sDisplay;

bool xUseLayoutDisplay(std::string* why) {
    const char* name = getenv("VT_LAYOUT_DISPLAY");
    if (!name || !*name) {
        *why = "VT_LAYOUT_DISPLAY is not set: these tests need an X server whose keyboard layout "
               "can change (TigerVNC's Xvnc; scripts/test-all.sh starts one)";
        return false;
    }
    // This connection is only a probe. sDisplay and DISPLAY change after it has worked, so a
    // failure leaves both as they were.
    Display* d = XOpenDisplay(name);
    if (!d) {
        *why = std::string("no X server answers at VT_LAYOUT_DISPLAY=") + name;
        return false;
    }
    XCloseDisplay(d);
    sDisplay = name;
    // Every connection of this program, and of the programs it starts, goes there.
    setenv("DISPLAY", name, 1);
    return true;
}

std::string xLayoutDisplay() { return sDisplay; }

int xKeycodeAt(Display* d, const char* place) {
    // No map parts are asked for: the key code range is enough here, and XkbGetNames fills in the
    // names.
    XkbDescPtr kb = XkbGetMap(d, 0, XkbUseCoreKbd);
    if (!kb) return 0;
    int found = 0;
    const size_t len = strlen(place);
    if (len <= XkbKeyNameLength && XkbGetNames(d, XkbKeyNamesMask, kb) == Success && kb->names &&
        kb->names->keys)
        for (int code = kb->min_key_code; code <= kb->max_key_code && !found; code++) {
            const char* name = kb->names->keys[code].name;
            // A key name of full length has no ending zero, and a shorter one is padded with
            // zeros. Testing the next byte keeps "AD0" from matching "AD01".
            if (strncmp(name, place, len) == 0 && (len == XkbKeyNameLength || name[len] == 0))
                found = code;
        }
    XkbFreeKeyboard(kb, 0, True);
    return found;
}

unsigned long xFirstSymAt(Display* d, const char* place, int group) {
    int code = xKeycodeAt(d, place);
    if (!code) return 0;
    // From the server itself, not from what this connection remembers.
    XkbDescPtr kb = XkbGetMap(d, XkbKeySymsMask, XkbUseCoreKbd);
    if (!kb) return 0;
    unsigned long sym = 0;
    // XkbKeySymEntry checks no bounds itself, so a key with fewer groups than asked for must be
    // turned away here and answers 0.
    if (code >= kb->min_key_code && code <= kb->max_key_code && group >= 0 &&
        group < XkbKeyNumGroups(kb, code))
        sym = XkbKeySymEntry(kb, code, 0, group);
    XkbFreeKeyboard(kb, 0, True);
    return sym;
}

bool xSetLayout(Display* d, const std::string& args, const std::vector<PlaceSym>& expect,
                std::string* why) {
    std::string cmd = "setxkbmap -display " + sDisplay + " " + args;
    if (system(cmd.c_str()) != 0) {
        *why = cmd + " failed";
        return false;
    }
    XSync(d, False);
    // With an empty list nothing is read back, and the exit status of setxkbmap alone decides.
    for (const PlaceSym& p : expect) {
        unsigned long got = xFirstSymAt(d, p.place);
        if (got != p.sym) {
            char line[200];
            snprintf(line, sizeof line, "after %s the key at %s carries 0x%lx, not 0x%lx: the layout did not take",
                     cmd.c_str(), p.place, got, p.sym);
            *why = line;
            return false;
        }
    }
    return true;
}

bool xLockGroup(Display* d, int group, std::string* why) {
    if (!XkbLockGroup(d, XkbUseCoreKbd, (unsigned)group)) {
        *why = "no keyboard extension to lock group " + std::to_string(group);
        return false;
    }
    XSync(d, False);
    XkbStateRec state;
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success) {
        *why = "cannot read the keyboard state back";
        return false;
    }
    // The effective group also counts the base and latched groups, so a group held by a key fails
    // here even when the lock took.
    if (state.locked_group != group || state.group != group) {
        char line[160];
        snprintf(line, sizeof line,
                 "after locking group %d the keyboard is in group %d (locked %d): the group did not take",
                 group, state.group, state.locked_group);
        *why = line;
        return false;
    }
    return true;
}
