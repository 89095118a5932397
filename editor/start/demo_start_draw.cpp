// Drawing of the demo start screen: thumbnail, key help, panels and buttons.
#include "editor/start/demo_start_draw.h"

#include <cstdio>

#include "editor/home/home_draw.h"
#include "editor/present/run_demo.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

// Paints the demo start screen into buffer 0 in layers: the greyed first frame, the key help over
// its middle, then the panels and buttons. The order matters, because each layer covers part of
// the one before. The demo must be loaded and its crop read beforehand, since sizes and texts come
// from gCropSize and gCurrDemoName. Button labels have to match the names in the start screen's
// action table exactly, down to the trailing space in "<< Back to Home ".
const int kWhite = 0xFFFFFF;
const int kNavy = 0x282F3E;
const int kYellow = 0xDADF11;

}  // namespace

void drawDemoStartThumbnail(int W, int H) {
    int cw = gCropSize[2], ch = gCropSize[3];
    // Both values are divisors below, so an empty crop has to leave here.
    if (cw < 1 || ch < 1) return;
    pal_InitWinBuf(1, cw, ch);
    bool rebuilt = rebuildFrameIntoBuffer1(0);

    // Scale in thousandths that leaves 10 pixels free on each side. A 1200 x 800 crop in a 900 x
    // 600 window gives 733 by width and 725 by height; the smaller wins, so the picture is 870 x
    // 580 at x 15.
    long long sw = ((long long)W * 1000 - 20000) / cw;
    long long sh = ((long long)H * 1000 - 20000) / ch;
    long long s = sw < sh ? sw : sh;
    // A small crop keeps its own size and is not enlarged.
    if (s > 1000) s = 1000;
    int w = (int)(cw * s / 1000), h = (int)(ch * s / 1000);
    int x = (W - w) / 2;
    if (w >= 1 && h >= 1 && gpal_ImageBuffBits[1]) {
        PalRect r = {x, 10, w, h};
        pal_ScaleBufferOntoMainBuffer(1, &r);
    }
    pal_DestroyWinBuff(1);
    // Greys only the thumbnail's rectangle, and does so before the message below is drawn, so the
    // text is not flattened with it.
    if (w >= 1 && h >= 1) pag_FlattenColorsToGrey(0, x, 10, w, h);
    if (!rebuilt && gFrameCount > 0 && w >= 1 && h >= 1) {
        char text[120];
        frameNotRebuiltText(0, text, sizeof text);
        // Above the key help, which covers the thumbnail's middle.
        pag_DrawTextOnBuff(0, (W - pal_GetTextWidth(text, 2)) / 2, 14, text, 2, kWhite);
    }
}

void drawDemoStartKeyHelp(int W, int H) {
    // In a 600 high window the panel covers y 80 to 480, which leaves the message at y 14 visible.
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

void drawDemoStartPanels(int W, int H) {
    // This button lies inside the key help panel, which would paint over it if drawn later.
    drawEditorButton(W / 2 - 70, H / 2 + 150, 140, 25, "Present the Demo", 1);
    drawEditorButton(5, 287, 130, 26, "<< Back to Home ", 1);

    // The panel is 90 high but starts 84 above the bottom edge, so its lower rounded corners fall
    // outside the window.
    pag_FillRoundedRect(0, W - 520, H - 84, 140, 90, kNavy);
    pag_DrawTextOnBuff(0, W - 485, H - 83, "Develop:", 2, kWhite);
    drawEditorButton(W - 510, H - 58, 120, 22, "Edit Demo", 0);
    drawEditorButton(W - 510, H - 28, 120, 22, "Add Forkwise", 0);

    char size[64];
    snprintf(size, sizeof size, "Size: %d,%d", gCropSize[2], gCropSize[3]);
    // The box is 10 wider than the text, which starts 5 in, so both sides get the same margin.
    pag_FillRect(0, 0, H - 22, pal_GetTextWidth(size, 2) + 10, 22, 0x666666);
    pag_DrawTextOnBuff(0, 5, H - 22, size, 2, 0xCCCCCC);

    pag_FillRoundedRect(0, W - 140, H - 144, 140, 145, kNavy);
    pag_DrawTextOnBuff(0, W - 88, H - 143, "Share:", 2, kWhite);
    drawEditorButton(W - 130, H - 118, 120, 22, "Browser", 1);
    drawEditorButton(W - 130, H - 88, 120, 22, "Simulation", 1);
    drawEditorButton(W - 130, H - 58, 120, 22, "Demo Guide", 1);
    drawEditorButton(W - 130, H - 28, 120, 22, "Keynote", 1);
}
