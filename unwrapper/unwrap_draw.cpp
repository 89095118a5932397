// The unwrapper window's two pictures: the progress screen while the worker
// runs, and the final screen with the output's place and "OK".
#include <cstdio>

#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "unwrapper/unwrapper.h"

namespace {

const int kWhite = 0xFFFFFF;
const int kNavy = 0x282F3E;
const int kGrey = 0x515655;
const int kYellow = 0xDADF11;

// The title names the package once the worker has read it; set once only.
bool gUnwrapTitleSet = false;

void drawBackground(int w, int h)
{
    if (h <= 0) return;
    for (int y = 0; y < h; y++) {
        int red = (int)(61.0 - 21.0 * y / h);
        int green = (int)(69.0 - 22.0 * y / h);
        int blue = (int)(92.0 - 30.0 * y / h);
        pag_FillRect(0, 0, y, w, 1, (red << 16) | (green << 8) | blue);
    }
}

void showTitleOnce()
{
    if (gUnwrapTitleSet || !gUnwrapNameKnown) return;
    char title[WRAP_NAME_MAX + 32];
    snprintf(title, sizeof title, "Building '%.*s' - Vantorile", (int)WRAP_NAME_MAX, gPackageName);
    pal_SetWindowTitle(title);
    gUnwrapTitleSet = true;
}

}  // namespace

void drawUnwrapScreen()
{
    const int w = gpal_ImageBuffSize[0][0], h = gpal_ImageBuffSize[0][1];
    drawBackground(w, h);
    showTitleOnce();
    pag_DrawTextOnBuff(0, -1, 80, gVTPonlyFlag ? "Building the VTP file..." : "Building the Demo...", 3, kWhite);
    int progress = gCurrProgress;
    if (progress < 0) progress = 0;
    if (progress > 100) progress = 100;
    pag_FillRoundedRect(0, 40, 190, w - 80, 20, kWhite);
    pag_FillRoundedRect(0, 41, 191, w - 82, 18, kNavy);
    pag_FillRoundedRect(0, 42, 192, (w - 84) * progress / 100, 16, kYellow);
}

void drawUnwrapFinalScreen()
{
    const int w = gpal_ImageBuffSize[0][0], h = gpal_ImageBuffSize[0][1];
    drawBackground(w, h);
    showTitleOnce();
    char line[PAL_PATH_MAX + 32];
    if (gVTPonlyFlag)
        snprintf(line, sizeof line, "'%.*s.VTP' is ready to run", (int)WRAP_NAME_MAX, gPackageName);
    else
        snprintf(line, sizeof line, "'%.*s' is ready", (int)WRAP_NAME_MAX, gPackageName);
    pag_DrawTextOnBuff(0, -1, 80, line, 3, kWhite);
    char place[PAL_PATH_MAX];
    unwrapShownFolder(gPackageFullPath, place, sizeof place);
    snprintf(line, sizeof line, "in '%s'", place);
    pag_DrawTextOnBuff(0, -1, 120, line, 3, kWhite);
    // Registered afresh at every tick: the table keeps one "OK" only.
    pal_UnmarkAllClickableRects();
    pag_DrawButtonType1(0, 320, 220, 60, 24, kGrey, kNavy, kWhite, kYellow, "OK", 2, kNavy, 1, 1);
}
