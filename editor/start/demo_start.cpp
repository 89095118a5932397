// The demo start screen: loads the demo named by gCurrDemoName, works out its
// crop and presenting scale, shows its first frame greyed behind the key help,
// and offers presenting, editing and the share screens.
#include <cstdio>
#include <cstring>

#include "editor/demo_file.h"
#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/home/home_screen.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;
const int kNavy = 0x282F3E;
const int kYellow = 0xDADF11;

// The demo's tables are emptied so that no screen can show or save another
// demo's frames under this name.
void forgetDemoTables() {
    gFrameCount = 0;
    gInstrCount = 0;
    gHeaderCount = 0;
    for (int k = 0; k < DEMO_HEADER_WORDS; k++) gHeaderData[k] = 0;
    demoInitDatastores();
    gCurrInstrList[0] = -1;
    gCurrShownFrame = 0;
}

// A demo that cannot be shown goes back to the home screen with the reason.
int refuseDemo(const char* reason) {
    forgetDemoTables();
    char body[DEMO_PATH_BYTES + 200];
    snprintf(body, sizeof body, "'%s' cannot be opened: %s", gCurrDemoName, reason);
    pal_SetWindowTitle(gProdName);
    pal_Alert(0, "Cannot Open Demo", body);
    pal_SetNewEventHandler(homeScreenHandler);
    return PAL_REDRAW;
}

// Crop fields of the header's crop text: left (0 for no text), then top,
// width and height (-1 when the text has fewer fields).
void readCrop() {
    char text[DEMO_TEXT_BYTES];
    if (demoGetTextValue(gHeaderData[0], text) != 0) text[0] = 0;
    for (int k = 0; k < 4; k++) gCropSize[k] = (int)getLinePosValue(text, k);
    if (text[0] == 0) gCropSize[0] = 0;
}

void setPresentingScale() {
    PalBounds desk;
    pal_GetAvailableScreenPixels(1, &desk);
    long long byWidth = (long long)(desk.right - desk.left) * 1000 / gCropSize[2];
    long long byHeight = (long long)(desk.bottom - desk.top) * 1000 / gCropSize[3];
    long long scale = byWidth < byHeight ? byWidth : byHeight;
    if (scale > 1000) scale = 1000;
    if (scale < 1) scale = 1;  // the presenting window and point mapping need a scale
    gDemoScale = (int)scale;
}

void drawThumbnail(int W, int H) {
    int cw = gCropSize[2], ch = gCropSize[3];
    pal_InitWinBuf(1, cw, ch);
    char path[DEMO_PATH_BYTES];
    int n = snprintf(path, sizeof path, "%s%s/%s%s", gDemoFilePath, gCurrDemoName, gCurrDemoName,
                     ".DMR");
    if (n > 0 && n < (int)sizeof path)
        demoRecFrameCroppedToPALbuff(path, gFrameData[0].baseOffset, gFrameData[0].recordOffset, 1);

    long long sw = ((long long)W * 1000 - 20000) / cw;
    long long sh = ((long long)H * 1000 - 20000) / ch;
    long long s = sw < sh ? sw : sh;
    if (s > 1000) s = 1000;
    int w = (int)(cw * s / 1000), h = (int)(ch * s / 1000);
    int x = (W - w) / 2;
    if (w >= 1 && h >= 1) {
        PalRect r = {x, 10, w, h};
        pal_ScaleBufferOntoMainBuffer(1, &r);
    }
    pal_DestroyWinBuff(1);
    if (w >= 1 && h >= 1) pag_FlattenColorsToGrey(0, x, 10, w, h);
}

void drawKeyHelp(int W, int H) {
    pag_FillRoundedRect(0, W / 2 - 275, H / 2 - 220, 550, 400, 0x000000);
    pag_DrawTextOnBuff(0, (W - pal_GetTextWidth(gCurrDemoName, 3)) / 2, H / 2 - 170,
                       gCurrDemoName, 3, kWhite);
    pag_DrawTextOnBuff(0, W / 2 - 220, H / 2 - 100,
                       "While presenting the demo, use these keys to navigate...", 2, kWhite);
    struct {
        int dy;
        const char* text;
        int colour;
    } const lines[] = {
        {-55, "TAB - Moves the mouse to the next step", kYellow},
        {-30, "F1 - Toggles Learning mode / Presentation mode", kYellow},
        {-5, "Left Arrow - Steps backward through demo", kWhite},
        {20, "Right Arrow - Steps forward through demo", kWhite},
        {45, "Shift + LeftArrow - Returns the start of the demo", kWhite},
        {70, "ESC - Exits the demo and returns to this screen", kYellow},
    };
    for (const auto& line : lines)
        pag_DrawTextOnBuff(0, W / 2 - 180, H / 2 + line.dy, line.text, 2, line.colour);
}

void drawPanels(int W, int H) {
    drawEditorButton(W / 2 - 70, H / 2 + 150, 140, 25, "Present the Demo", 1);
    drawEditorButton(5, 287, 130, 26, "<< Back to Home ", 1);

    pag_FillRoundedRect(0, W - 520, H - 84, 140, 90, kNavy);
    pag_DrawTextOnBuff(0, W - 485, H - 83, "Develop:", 2, kWhite);
    drawEditorButton(W - 510, H - 58, 120, 22, "Edit Demo", 0);
    drawEditorButton(W - 510, H - 28, 120, 22, "Add Forkwise", 0);

    char size[64];
    snprintf(size, sizeof size, "Size: %d,%d", gCropSize[2], gCropSize[3]);
    pag_FillRect(0, 0, H - 22, pal_GetTextWidth(size, 2) + 10, 22, 0x666666);
    pag_DrawTextOnBuff(0, 5, H - 22, size, 2, 0xCCCCCC);

    pag_FillRoundedRect(0, W - 140, H - 144, 140, 145, kNavy);
    pag_DrawTextOnBuff(0, W - 88, H - 143, "Share:", 2, kWhite);
    drawEditorButton(W - 130, H - 118, 120, 22, "Browser", 1);
    drawEditorButton(W - 130, H - 88, 120, 22, "Simulation", 1);
    drawEditorButton(W - 130, H - 58, 120, 22, "Demo Guide", 1);
    drawEditorButton(W - 130, H - 28, 120, 22, "Keynote", 1);
}

int init(PalEvent* event) {
    int W = event->x, H = event->y;
    char title[DEMO_PATH_BYTES + 16];
    snprintf(title, sizeof title, "%s - Vantorile", gCurrDemoName);
    pal_SetWindowTitle(title);
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();

    int loaded = syncFileAndMem(2);
    if (loaded == -1) return refuseDemo("its data file is missing.");
    if (loaded != 1) return refuseDemo("its data file is damaged.");
    if (gFrameCount <= 0) return refuseDemo("it holds no frames.");
    readCrop();
    if (gCropSize[2] < 1 || gCropSize[3] < 1) return refuseDemo("its crop is empty.");

    for (int k = 0; k <= 18; k++) gPlayerFlags[k] = 0;
    gPlayerFlags[0] = 1;
    gPlayerFlags[4] = 1;
    gPlayerFlags[6] = 30;
    setPresentingScale();

    drawEditorBackground(0, W, H);
    drawThumbnail(W, H);
    drawKeyHelp(W, H);
    drawPanels(W, H);
    return PAL_REDRAW;
}

int leaveTo(PalEvent* event, int screen) {
    event->code = screen;
    return PAL_LEAVE;
}

}  // namespace

int demoSplashScreenHandler(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event);
    case PAL_EV_MOUSEDOWN:
        if (strcmp(name, "Present the Demo") == 0) return leaveTo(event, 40);
        if (strcmp(name, "<< Back to Home ") == 0) return leaveTo(event, 10);
        if (strcmp(name, "Edit Demo") == 0) return leaveTo(event, 50);
        // "Add Forkwise", the share buttons and the Control keys (W, A, B,
        // X) lead to screens the editor does not have yet; they do nothing.
        return 1;
    default:
        return 1;
    }
}
