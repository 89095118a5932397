// The crop fine-tune screen: the crop's upper left and lower right corners
// magnified from the whole captured screen in buffer 1, each moved one
// pixel at a time by the yellow arrows around it. "Done" keeps the crop,
// "Cancel" asks the abstraction screen for a fresh guess.
#include <cstring>

#include "editor/capture/abstract.h"
#include "editor/capture/crop_change.h"
#include "editor/home/home_draw.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

const int kView = 100;       // captured pixels on each side of a magnified corner
const int kViewShown = 370;  // window pixels they are drawn into
const int kSquare = 30;

struct Arrow {
    const char* name;
    int x, y, w, h;
    int apexX, apexY;
    int direction;
};

const Arrow kArrows[] = {
    {"ul_U", 175, 5, 100, 30, 225, 10, 'U'},
    {"ul_D", 175, 415, 100, 30, 225, 440, 'D'},
    {"ul_L", 5, 175, 30, 100, 10, 225, 'L'},
    {"ul_R", 415, 175, 30, 100, 440, 225, 'R'},
    {"lr_U", 625, 155, 100, 30, 675, 160, 'U'},
    {"lr_D", 625, 565, 100, 30, 675, 590, 'D'},
    {"lr_L", 455, 325, 30, 100, 460, 375, 'L'},
    {"lr_R", 865, 325, 30, 100, 890, 375, 'R'},
};

bool is(const char* name, const char* label) { return strcmp(name, label) == 0; }

// White squares behind a view, offset by one square in every other band.
void drawSquares(int yFirst, int yEnd, int xOdd, int xEven, int xEnd) {
    for (int y = yFirst; y < yEnd; y += kSquare) {
        int x = (y / kSquare) % 2 == 1 ? xOdd : xEven;
        for (; x < xEnd; x += 2 * kSquare) pag_FillRect(0, x, y, kSquare, kSquare, 0xFFFFFF);
    }
}

void drawArrows() {
    for (const Arrow& a : kArrows) {
        pag_FillRoundedRect(0, a.x, a.y, a.w, a.h, 0xDADF11);
        pag_DrawTrianglePointer(0, a.apexX, a.apexY, 20, 3, a.direction, 0x444444);
        pal_MarkClickableRect(a.name, a.x, a.y, a.w, a.h);
    }
}

// Each corner's 100 x 100 pixels (black outside the screen), magnified.
int drawViews() {
    int winW = gpal_ImageBuffSize[0][0], winH = gpal_ImageBuffSize[0][1];
    const int origin[2] = {0, 0};
    pal_InitWinBuf(2, kView, kView);
    pal_InitWinBuf(3, kView, kView);
    PalRect upperLeft = {gCropSize[0], gCropSize[1], kView, kView};
    PalRect lowerRight = {gCropSize[0] + gCropSize[2] - kView, gCropSize[1] + gCropSize[3] - kView,
                          kView, kView};
    pal_CopyUnscaledRectBetweenBuffers(1, &upperLeft, 2, origin);
    pal_CopyUnscaledRectBetweenBuffers(1, &lowerRight, 3, origin);
    PalRect shownUL = {40, 40, kViewShown, kViewShown};
    PalRect shownLR = {winW - 410, winH - 410, kViewShown, kViewShown};
    pal_ScaleBufferOntoMainBuffer(2, &shownUL);
    pal_ScaleBufferOntoMainBuffer(3, &shownLR);
    return PAL_REDRAW;
}

int init() {
    int winW = gpal_ImageBuffSize[0][0], winH = gpal_ImageBuffSize[0][1];
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    drawEditorBackground(0, winW, winH);
    pag_DrawTextOnBuff(0, 500, 30, "Use yellow arrows to finalize the position", 3, 0xFFFFFF);
    pag_DrawTextOnBuff(0, 500, 60, "of the upper left and lower right corners", 3, 0xFFFFFF);
    drawSquares(30, 420, 30, 60, 420);
    drawSquares(180, 570, 510, 480, 870);
    drawArrows();
    drawViews();
    // Drawn once: the views never reach them, and a button drawn again
    // would register its rectangle again at every arrow press.
    cropChangeButton(380, winH - 27, 60, "Done");
    cropChangeButton(460, winH - 27, 60, "Cancel");
    return PAL_REDRAW;
}

void freeBuffers() {
    pal_DestroyWinBuff(1);
    pal_DestroyWinBuff(2);
    pal_DestroyWinBuff(3);
    pal_UnmarkAllClickableRects();
}

// Moves a corner by one pixel. The crop stays inside the captured screen
// and at least one pixel wide and high, as every frame rebuild needs.
bool moveCorner(const char* name) {
    int& x = gCropSize[0];
    int& y = gCropSize[1];
    int& w = gCropSize[2];
    int& h = gCropSize[3];
    int W = gFrameSize[0], H = gFrameSize[1];
    if (is(name, "ul_U")) {
        if (h > 1) y++, h--;
    } else if (is(name, "ul_D")) {
        if (y > 0) y--, h++;
    } else if (is(name, "ul_L")) {
        if (w > 1) x++, w--;
    } else if (is(name, "ul_R")) {
        if (x > 0) x--, w++;
    } else if (is(name, "lr_U")) {
        if ((long long)y + h < H) h++;
    } else if (is(name, "lr_D")) {
        if (h > 1) h--;
    } else if (is(name, "lr_L")) {
        if ((long long)x + w < W) w++;
    } else if (is(name, "lr_R")) {
        if (w > 1) w--;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int abstractChangeCropHandler2(PalEvent* event, char* name) {
    if (event->code == PAL_EV_INIT) return init();
    if (event->code != PAL_EV_MOUSEDOWN || name == nullptr) return 1;
    if (moveCorner(name)) return drawViews();
    if (is(name, "Done")) {
        freeBuffers();
        pal_SetNewEventHandler(abstractScreenHandler1);
        return 1;
    }
    if (is(name, "Cancel")) {
        freeBuffers();
        gFrameSize[0] = -1;
        pal_SetNewEventHandler(abstractScreenHandler1);
        return 1;
    }
    return 1;
}
