// The naming screen: the background abstraction runs on a worker while the
// author names the new demo; the demo's files are created as soon as both
// are done.
#include <cstdio>
#include <cstring>

#include "editor/capture/abstract.h"
#include "editor/capture/name_demo.h"
#include "editor/home/home_draw.h"
#include "editor/library/library_files.h"
#include "editor/progress_band.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;
const int kLight = 0xDDDDDD;
const int kYellow = 0xDADF11;

int winWidth() { return gpal_WinSize[0]; }
int winHeight() { return gpal_WinSize[1]; }

// The top of the window back to the plain background, for a new headline.
void repaintTop()
{
    const int W = winWidth(), H = winHeight();
    pal_InitWinBuf(1, W, H);
    drawEditorBackground(1, W, H);
    PalRect top = {0, 0, W, 140};
    const int at[2] = {0, 0};
    pal_CopyUnscaledRectBetweenBuffers(1, &top, 0, at);
    pal_DestroyWinBuff(1);
}

int init()
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    gPackageStepNumber = 0;
    gProgressDecaPercent = 0;
    gCurrDemoName[0] = 0;
    // Without a thread the abstraction runs here, before the name is asked.
    if (pal_BeginThread(completeAbstractionBackground) != 0) completeAbstractionBackground();
    pal_SetTimer(1, 1300, 1);

    drawEditorBackground(0, winWidth(), winHeight());
    pal_SetWindowTitle("Abstracting New Demo - Vantorile");
    pag_DrawTextOnBuff(0, -1, 100, "Abstraction is running in the background - Give your New Demo a Name",
                       3, kLight);
    pag_DrawTextOnBuff(0, 185, 239, "New Demo Name:", 2, kWhite);
    PalRect field = {320, 241, 358, 18};
    pal_MarkTextEditRect("NewNameEditBox", &field, nullptr, 99, kWhite);
    drawEditorButton(685, 238, 40, 24, "OK", 1);
    drawProgressBand("Background Abstraction Progress: 0.0 %");
    return PAL_REDRAW;
}

int tick()
{
    // The figure creeps on by 0.1 % a tick while the real progress stands
    // still, but never claims the end before the worker reached it.
    const int real = gProgressDecaPercent;
    int shown = gPackageStepNumber + 1;
    if (shown > 999) shown = 999;
    if (real > shown) shown = real;
    gPackageStepNumber = shown;
    char text[80];
    snprintf(text, sizeof text, "Background Abstraction Progress: %0.1f %%", shown / 10.0);
    drawProgressBand(text);
    if (real < 1000) return PAL_REDRAW;

    pal_DisableAllTimers();
    drawProgressBand("Abstraction is complete");
    if (gCurrDemoName[0] != 0) {
        pal_SetNewEventHandler(popDemoFilesHandler);
        return 1;
    }
    repaintTop();
    pag_DrawTextOnBuff(0, -1, 100, "Abstraction is complete - Give your New Demo a Name", 3, kLight);
    return PAL_REDRAW;
}

void drawTips()
{
    drawEditorBackground(0, winWidth(), winHeight());
    char text[DEMO_PATH_BYTES + 64];
    snprintf(text, sizeof text, "Abstraction of '%s' in progress - please wait...", gCurrDemoName);
    pag_DrawTextOnBuff(0, -1, 50, text, 3, kWhite);
    pag_DrawTextOnBuff(0, -1, 170, "TIP:  when the demo is ready, use these keyboard keys:", 3, kWhite);
    pag_DrawTextOnBuff(0, -1, 250, "F1 - Toggles Learning mode / Presentation mode", 3, kWhite);
    pag_DrawTextOnBuff(0, -1, 290, "TAB - Moves the mouse to the next step", 3, kWhite);
    pag_DrawTextOnBuff(0, -1, 330, "ESC - Exits the Demo", 3, kWhite);
    pag_DrawTextOnBuff(0, -1, 440, "You might want to write the keys down so you don't forget them!", 3,
                       kYellow);
}

// A name whose frame recording opens is a demo's. Any other name taken (a
// folder of the name, or anything at its staging name) is refused as the
// library refuses it for a copy: before anything is made, since creating
// the files over it would end the program and lose the abstraction.
bool recordingOpens(const char* name)
{
    char path[DEMO_PATH_BYTES];
    int n = snprintf(path, sizeof path, "%s%s/%s%s", gDemoFilePath, name, name, ".DMR");
    if (n <= 0 || n >= (int)sizeof path) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

int pressOK()
{
    char typed[PAL_TEXTHOLDER];
    gCurrDemoName[0] = 0;
    pal_GetMarkedTextEdit("NewNameEditBox", typed);
    char name[DEMO_PATH_BYTES];
    trimNewDemoName(typed, name, sizeof name);
    if (validateDemoNameString(name, 1) != 1) return 1;
    if (recordingOpens(name)) {
        char text[DEMO_PATH_BYTES + 64];
        snprintf(text, sizeof text, "A demo named '%s' already exists", name);
        pal_Alert(0, "Name has been used", text);
        return 1;
    }
    if (libCheckNewDemoName(name) != 1) return 1;
    memcpy(gCurrDemoName, name, strlen(name) + 1);
    if (gProgressDecaPercent < 1000) {
        pal_UnmarkAllClickableRects();
        drawTips();
        return PAL_REDRAW;
    }
    pal_DisableAllTimers();
    pal_SetNewEventHandler(popDemoFilesHandler);
    return 1;
}

}  // namespace

void trimNewDemoName(const char* typed, char* out, int size)
{
    if (size <= 0) return;
    // Removing the leading blanks never cuts the name at an odd byte: such a
    // byte stays in, so the name rules refuse it rather than a silently
    // shortened name being accepted.
    while (*typed == ' ') typed++;
    // Trimmed on the whole text before it is cut to size, so that a long
    // text never shrinks to a short valid name.
    size_t n = strnlen(typed, PAL_TEXTHOLDER);
    while (n > 0 && typed[n - 1] == ' ') n--;
    if (n > (size_t)size - 1) n = (size_t)size - 1;
    memcpy(out, typed, n);
    out[n] = 0;
}

int abstractScreenHandler2(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT:
        return init();
    case PAL_EV_TIMER:
        return event->x == 1 ? tick() : 1;
    case PAL_EV_MOUSEDOWN:
        if (strcmp(name, "OK") == 0) return pressOK();
        return 1;
    default:
        return 1;
    }
}
