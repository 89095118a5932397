// The home screen's picture: background, "New Demo...", the paged list of
// demos with their arrows, the page squares, and the three-step panel.
#include "editor/home/home_draw.h"

#include <cstdio>

#include "editor/home/demo_list.h"
#include "platform/pal.h"

namespace {

// Paints into image buffer 0 and, while painting, registers the clickable names that
// homeScreenHandler tells apart by their first character: ':' turns the page, '&' opens a demo,
// '!' shows its actions. drawHomeScreen reads the demo folder again on each call, so a page turn
// also picks up added or deleted demos. Borders come from painting a second rectangle one pixel
// inside the first.
const int kWhite = 0xFFFFFF;
const int kNavy = 0x282F3E;
const int kSlate = 0x3D455C;
const int kGrey = 0x515655;
const int kYellow = 0xDADF11;
const int kRowsPerPage = 9;

// Static, as 96 rows of 598 bytes are about 57 KB; each drawHomeScreen call refills it.
char gHomeRows[DEMO_LIST_CAPACITY][DEMO_LIST_ROW];

void drawStep(int x, const char* title, int linesX, const char* a, const char* b, const char* c) {
    pag_DrawTextOnBuff(0, x, 120, title, 3, kGrey);
    pag_FillGradientRoundedRect(0, x, 150, 260, 130, kGrey, kNavy);
    pag_FillGradientRoundedRect(0, x + 1, 151, 258, 128, kWhite, kYellow);
    pag_DrawTextOnBuff(0, linesX, 170, a, 2, 0x222222);
    pag_DrawTextOnBuff(0, linesX, 200, b, 2, 0x222222);
    pag_DrawTextOnBuff(0, linesX, 230, c, 2, 0x222222);
}

}  // namespace

void drawEditorBackground(int buffer, int width, int height) {
    if (height <= 0) return;
    for (int y = 0; y < height; y++) {
        // The row's share of the height is taken in floating point, then truncated: with height
        // 100, row 50 gives red 61 - 10.5 = 50.5, so 50.
        int red = (int)(61.0 - 21.0 * y / height);
        int green = (int)(69.0 - 22.0 * y / height);
        int blue = (int)(92.0 - 30.0 * y / height);
        pag_FillRect(buffer, 0, y, width, 1, (red << 16) | (green << 8) | blue);
    }
}

void drawPageSquare(int outerX, int outerY, const char* arrow, int textX, char letter) {
    pag_FillGradientRoundedRect(0, outerX, outerY, 28, 28, kGrey, kNavy);
    pag_FillGradientRoundedRect(0, outerX + 1, outerY + 1, 26, 26, kWhite, kYellow);
    // Centres the arrow in a 26-pixel span starting at textX.
    pag_DrawTextOnBuff(0, textX + (26 - pal_GetTextWidth(arrow, 3)) / 2, outerY + 1, arrow, 3,
                       kNavy);
    char name[3] = {':', letter, 0};
    pal_MarkClickableRect(name, outerX + 1, outerY + 1, 26, 26);
}

void drawEditorButton(int x, int y, int w, int h, const char* label, int labelOffset) {
    pag_DrawButtonType1(0, x, y, w, h, kGrey, kNavy, kWhite, kYellow, label, 2, kNavy, 1,
                        labelOffset);
}

void drawHomeScreen(int page) {
    int W = gpal_ImageBuffSize[0][0];
    int H = gpal_ImageBuffSize[0][1];
    // Rectangles of the former screen or page must go first, or clicks would still hit them.
    pal_UnmarkAllClickableRects();
    drawEditorBackground(0, W, H);
    drawEditorButton(150, 336, 149, 22, "New Demo...", 0);

    pag_FillRoundedRect(0, 150, 360, 600, H - 373, kSlate);
    // Five stripes, 48 pixels apart, lie behind rows 0, 2, 4, 6 and 8 of the nine 24-pixel rows.
    for (int stripe = 0; stripe < 5; stripe++)
        pag_FillRoundedRect(0, 155, 365 + 48 * stripe, 591, 24, kNavy);

    int count = getDemoList(gHomeRows, DEMO_LIST_CAPACITY);
    for (int k = 0; k < kRowsPerPage; k++) {
        // Page 2, row 3 shows entry 21; a page past the end leaves the list empty.
        int n = kRowsPerPage * page + k;
        if (page < 0 || n >= count) break;
        int y = 365 + 24 * k;
        const char* name = gHomeRows[n];
        pag_DrawTextOnBuff(0, (800 - pal_GetTextWidth(name, 2)) / 2, y, name, 2, kWhite);
        pag_DrawTextOnBuff(0, 625, y, gHomeRows[n] + DEMO_LIST_DATE, 2, kWhite);
        char clickName[PAL_CLICKNAME];
        snprintf(clickName, sizeof clickName, "&%.97s", name);
        // The row's area ends at x 720 and the arrow's starts at 730, so the two never overlap.
        pal_MarkClickableRect(clickName, 150, y, 570, 24);
        pag_DrawTextOnBuff(0, 733, y - 3, ">", 3, kWhite);
        snprintf(clickName, sizeof clickName, "!%.97s", name);
        pal_MarkClickableRect(clickName, 730, y, 24, 24);
    }
    if (page > 0) drawPageSquare(119, 362, "<", 121, (char)('A' + page - 1));
    // With 18 demos, page 1 is full but last (18 > 18 fails), so no arrow. The list's limit of 96
    // makes page 10, letter 'K', the highest reachable, within the handler's 'A' to 'Z'.
    if (page >= 0 && count > kRowsPerPage * (page + 1))
        drawPageSquare(754, 562, ">", 756, (char)('A' + page + 1));

    pag_DrawTextOnBuff(0, 20, 80,
                       "Build your Simulation Demo and be ready to present in just minutes...", 3,
                       kWhite);
    pag_FillGradientRoundedRect(0, 20, 110, W - 40, 180, 0xEEEEEE, kGrey);
    drawStep(40, "1. Capture", 65, "Walk through your planned", "demo while Vantorile",
             "captures the experience.");
    drawStep(320, "2. Abstract", 345, "Vantorile abstracts the UI", "and automatically builds a",
             "fully-interactive Demo.");
    drawStep(600, "3. Present", 620, "Your highly-reliable, self-", "contained, interactive Demo",
             "is always ready to present.");
}
