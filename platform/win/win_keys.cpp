// Key events on Windows: the virtual key itself is the key code (keypad
// digits become the digits), then the shared character rules.
#include "platform/win/win_internal.h"

void pal_MapKeyToEventCode(int virtualKey, PalEvent* event)
{
    int shift = event->x, control = event->y, alt = event->z;
    int code = virtualKey;
    if (code >= VK_NUMPAD0 && code <= VK_NUMPAD9)
        code = '0' + (code - VK_NUMPAD0);
    pal_KeyEventFromCode(code, shift, control, alt, event);
}

int palw_KeyHasCharacter(int virtualKey)
{
    int k = virtualKey;
    return k == VK_SPACE || (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z') ||
           (k >= VK_NUMPAD0 && k <= VK_NUMPAD9) || (k >= VK_F1 && k <= VK_F8) ||
           (k >= 186 && k <= 192) || (k >= 219 && k <= 222);
}
