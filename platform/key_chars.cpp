// The key event of a key code in the one numbering every screen compares
// (Windows virtual-key codes) with the character a US layout gives; each
// binding first turns its own key into that code.
#include "platform/pal.h"
#include "platform/pal_internal.h"

// Characters of the punctuation keys on a US layout: {code, plain, shifted}.
static const int kPunctuation[][3] = {
    {186, ';', ':'}, {187, '=', '+'}, {188, ',', '<'}, {189, '-', '_'},
    {190, '.', '>'}, {191, '/', '?'}, {192, '`', '~'}, {219, '[', '{'},
    {220, '\\', '|'}, {221, ']', '}'}, {222, '\'', '"'},
};

static const char kShiftedDigits[] = ")!@#$%^&*(";

void pal_KeyEventFromCode(int code, int shift, int control, int command, PalEvent* event) {
    event->code = 203;
    event->x = event->y = event->z = 0;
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
    case 8: case 9: case 10: case 13: case 27: case 37: case 38: case 39: case 40: case 46:
        return;
    }
    if (code >= 65 && code <= 90) {
        event->x = shift ? code : code + 32;
        return;
    }
    if (code >= 48 && code <= 57) {
        event->x = shift ? kShiftedDigits[code - 48] : code;
        return;
    }
    for (const auto& p : kPunctuation) {
        if (p[0] == code) {
            event->x = shift ? p[2] : p[1];
            return;
        }
    }
    // Space, F1..F8 and (on Windows) every other key carry their key code as
    // character, as the letters and digits do.
    event->x = code;
}
