// Test support: driving a windowless screen (see screen_drive.h).
#include "support/screen_drive.h"

#include <chrono>
#include <thread>

#include "platform/pal_test.h"

// Plays the user's part by sending events through pal_TestSendEvent, and polls for what the
// handlers or worker threads bring about.
void screenPress(int x, int y)
{
    pal_TestSendEvent({101, x, y, 0});
    pal_TestSendEvent({102, x, y, 0});
}

int screenTick()
{
    return pal_TestSendEvent({32, 1, 0, 0});
}

std::string screenHit(int x, int y)
{
    char name[PAL_NAME_MAX];
    pal_FindClickableRectAtLocation(name, x, y);
    return name;
}

void screenType(int x, int y, const std::string& text)
{
    screenPress(x, y);
    for (int k = 0; k < 120; k++) pal_TestSendEvent({203, 0, 0, 8});
    for (char c : text) {
        int code = c;
        int shift = 0;
        // Key codes are those of the capital: 'a' sends 65 without shift, 'A' sends 65 with it.
        if (c >= 'a' && c <= 'z') code = c - 32;
        if (c >= 'A' && c <= 'Z') shift = 1;
        if (c == '.') code = 190;
        if (c == '-') code = 189;
        if (c == '\'') code = 222;
        pal_TestSendEvent({203, c, shift, code});
    }
    screenPress(2, 2);
}

bool screenWaitFor(const std::function<bool()>& cond, int ms)
{
    for (int t = 0; t < ms; t += 5) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the time is up, so cond is tested even when ms is 0.
    return cond();
}

bool screenTickUntil(ScreenHandler h, int ms)
{
    return screenWaitFor(
        [h] {
            // The condition itself sends the ticks, so time moves on for the screen only while
            // this polls.
            if (gpal_CurrentEventHandler != h) screenTick();
            return gpal_CurrentEventHandler == h;
        },
        ms);
}
