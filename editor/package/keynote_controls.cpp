// The Keynote options as drawn controls (see keynote_controls.h): a box shows
// a V-shaped check when on, the chosen scale mark shows a dot.
#include "editor/package/keynote_controls.h"

#include <cstring>

#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;
const int kMark = 0x444444;

void checkBox(int x, int y, int on)
{
    pag_FillRect(0, x, y, 16, 16, kWhite);
    if (on != 1) return;
    // Two strokes, each two pixels thick: down to the bottom of the V, then up.
    for (int i = 0; i <= 4; i++) {
        pag_FillRect(0, x + 3 + i, y + 7 + i, 2, 2, kMark);
    }
    for (int i = 0; i <= 7; i++) {
        pag_FillRect(0, x + 7 + i, y + 11 - i - (i + 1) / 3, 2, 2, kMark);
    }
}

void disc(int x, int y, int size, int colour)
{
    // Pixel centres against the circle, in half pixels to stay in integers.
    for (int dy = 0; dy < size; dy++)
        for (int dx = 0; dx < size; dx++) {
            int cx = 2 * dx + 1 - size, cy = 2 * dy + 1 - size;
            if (cx * cx + cy * cy <= size * size) pal_SetBufferPixelLongColor(0, x + dx, y + dy, colour);
        }
}

void scaleMarks()
{
    disc(378, 305, 12, kWhite);
    disc(378, 330, 12, kWhite);
    if (gEdSizes[7] == 2)
        disc(380, 332, 8, kMark);
    else
        disc(380, 307, 8, kMark);
}

}  // namespace

void keynoteDrawControls()
{
    pal_MarkClickableRect("ToggleSS", 320, 244, 225, 20);
    pal_MarkClickableRect("ScaleLock", 378, 302, 215, 20);
    pal_MarkClickableRect("ScaleAuto", 378, 327, 200, 20);
    pal_MarkClickableRect("ToggleEM", 310, 386, 250, 20);
    checkBox(528, 247, gEdSizes[6]);
    checkBox(540, 389, gEdSizes[8]);
    scaleMarks();
}

bool keynoteControlPressed(const char* name)
{
    if (strcmp(name, "ToggleSS") == 0) {
        gEdSizes[6] = gEdSizes[6] == 1 ? -1 : 1;
        checkBox(528, 247, gEdSizes[6]);
    } else if (strcmp(name, "ToggleEM") == 0) {
        gEdSizes[8] = gEdSizes[8] == 1 ? -1 : 1;
        checkBox(540, 389, gEdSizes[8]);
    } else if (strcmp(name, "ScaleLock") == 0 || strcmp(name, "ScaleAuto") == 0) {
        gEdSizes[7] = strcmp(name, "ScaleLock") == 0 ? 1 : 2;
        scaleMarks();
    } else {
        return false;
    }
    return true;
}
