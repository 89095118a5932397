// Comparing a click's pattern with another frame, and copying the click of
// one line of the full-simulation script to the frames that show the same
// picture at (or near) the clicked place.
#include <cstdlib>

#include "editor/package/simscript_screens.h"
#include "engine/demo_model.h"

int compareToMasterAtPoint(const unsigned char* master, const PalRect* r, const unsigned char* other,
                           int x2, int y2)
{
    const size_t stride = (size_t)gCropSize[2] * 3;
    for (int dy = 0; dy < r->h; dy++) {
        const unsigned char* a = master + (size_t)(r->y + dy) * stride + (size_t)r->x * 3;
        const unsigned char* b = other + (size_t)(y2 + dy) * stride + (size_t)x2 * 3;
        for (int k = 0; k < r->w * 3; k++) {
            if (abs((int)a[k] - (int)b[k]) > SIM_TOLERANCE) return -3 - k % 3;
        }
    }
    return 1;
}

int applyFullSimClicksForThisLine(const char* line, const int* map)
{
    return applyFullSimClicksForLines(&line, 1, map);
}
