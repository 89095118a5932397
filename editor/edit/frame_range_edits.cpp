// "Hide All" and "Show All": hiding and showing every frame number of the
// range typed into the editor's "FromFrameEditBox" and "ToFrameEditBox".
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "editor/edit/frame_table_edits.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

int readFrameNumber(const char* text)
{
    long long v = strtoll(text, nullptr, 10);
    if (v > INT_MAX / 2) v = INT_MAX / 2;
    if (v < INT_MIN / 2) v = INT_MIN / 2;
    return (int)v;
}

namespace {

// From and To of the range fields; false after the alert that says why.
bool readRange(int* from, int* to)
{
    char text[PAL_TEXTHOLDER];
    if (pal_GetMarkedTextEditBounded("FromFrameEditBox", text, sizeof text) <= 0) {
        pal_Alert(0, "No 'From Frame#'", "Please Enter a frame number in 'From frame#'");
        return false;
    }
    *from = readFrameNumber(text);
    if (pal_GetMarkedTextEditBounded("ToFrameEditBox", text, sizeof text) <= 0)
        *to = *from;
    else
        *to = readFrameNumber(text);
    if (*to < *from) {
        pal_Alert(0, "Bad Frame#s", "'To frame#' must be equal to or greater than 'From frame#'");
        return false;
    }
    return true;
}

}  // namespace

int hideFramesInRange()
{
    int from, to;
    if (!readRange(&from, &to)) return 0;
    if (gFrameCount <= 0) return 0;
    if (from <= gFrameData[0].frameNumber && to >= gFrameData[gFrameCount - 1].frameNumber) return -1;

    // Only numbers that are visible can be hidden: walking those alone keeps
    // a range typed as 0 to 2000000000 from taking forever.
    std::vector<int> numbers;
    for (int f = 0; f < gFrameCount; f++)
        if (gFrameData[f].frameNumber >= from && gFrameData[f].frameNumber <= to)
            numbers.push_back((int)gFrameData[f].frameNumber);
    std::sort(numbers.begin(), numbers.end(), [](int a, int b) { return a > b; });
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    int count = 0, highest = -1, lowest = -1;
    for (int n : numbers) {
        HiddenFrame h = hideFrameAndRemoveInstructions(-1, n);
        if (h.index < 0) continue;
        if (count == 0) highest = h.index;
        lowest = h.index;
        count++;
    }
    if (count > 0) {
        if (gCurrEditFrame > highest)
            gCurrEditFrame -= count;
        else if (gCurrEditFrame >= lowest)
            gCurrEditFrame = lowest - 1;
        if (gCurrEditFrame < 0) gCurrEditFrame = 0;
    }
    return count;
}

int showFramesInRange()
{
    int from, to;
    if (!readRange(&from, &to)) return 0;
    if (to - from + 1 > 250) {
        pal_Alert(0, "Too many Frames", "A maximum of 250 frames can be shown at one time");
        return 0;
    }
    // The author sees at once that work is going on.
    if (gpal_WinID != 0 && gpal_ImageBuffBits[0] != nullptr) {
        pag_FlattenColorsToGrey(0, 0, 0, gpal_WinSize[0], gpal_WinSize[1]);
        pal_UpdateWindowFromBuffer(nullptr);
    }
    int count = 0;
    for (int n = to; n >= from; n--) {
        int at = showFrameAndAddInstruction(n);
        if (at < 0) continue;
        count++;
        if (at < gCurrEditFrame) gCurrEditFrame++;
    }
    return count;
}
