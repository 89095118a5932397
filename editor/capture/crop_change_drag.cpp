// The crop drag screen: the whole captured screen of one frame, scaled into
// the window, over which the author drags the rectangle to keep. A drag big
// enough becomes the crop and the fine-tune screen opens; the buttons put
// back the crop from before, the whole screen, or a fresh guess.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/capture/abstract.h"
#include "editor/capture/crop_change.h"
#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "platform/pal.h"

namespace {

// Scratch words of gPlayerFlags (see crop_change.h).
enum {
    W_PIC_X = 0, W_PIC_Y = 1, W_PIC_W = 2, W_PIC_H = 3, W_SCALE = 4,
    W_SAVED = 5, W_FRAME = 10,
    W_START_X = 15, W_START_Y = 16, W_CUR_X = 17, W_CUR_Y = 18, W_DRAGGING = 19,
};

// Smaller drags are taken for slips of the hand.
const int kSmallestDrag = 40;

const char* const kHelpIntro =
    "To set the crop rectangle, click in one corner of the rectangle you want to keep and drag to "
    "the opposite corner of the rectangle to keep.  Vantorile will then  zoom in so you can "
    "fine-tune the corner locations.  More details about cropping...";

bool is(const char* name, const char* label) { return strcmp(name, label) == 0; }

void setFullScreenCrop() {
    gCropSize[0] = 0;
    gCropSize[1] = 0;
    gCropSize[2] = gFrameSize[0];
    gCropSize[3] = gFrameSize[1];
}

void backToAbstraction() {
    pal_DestroyWinBuff(1);
    pal_SetNewEventHandler(abstractScreenHandler1);
}

// The shown frame, whole, into buffer 1; a frame that cannot be rebuilt
// leaves the picture black rather than showing another frame's.
void rebuildShownFrame() {
    if (gFrameCount < 1 || gpal_ImageBuffBits[1] == nullptr) return;
    int f = gPlayerFlags[W_FRAME];
    if (f < 0) f = 0;
    if (f > gFrameCount - 1) f = gFrameCount - 1;
    gPlayerFlags[W_FRAME] = f;
    if (demoRecFrameCroppedToPALbuff(gCurrRecName, gFrameData[f].baseOffset,
                                     gFrameData[f].recordOffset, 1) < 0)
        pag_FillRect(1, 0, 0, gFrameSize[0], gFrameSize[1], 0x000000);
}

void drawPicture() {
    PalRect r = {gPlayerFlags[W_PIC_X], gPlayerFlags[W_PIC_Y], gPlayerFlags[W_PIC_W],
                 gPlayerFlags[W_PIC_H]};
    pal_ScaleBufferOntoMainBuffer(1, &r);
}

// The rectangle spanned by the drag's start and current points.
void invertDragOutline() {
    int x0 = gPlayerFlags[W_START_X], y0 = gPlayerFlags[W_START_Y];
    int x1 = gPlayerFlags[W_CUR_X], y1 = gPlayerFlags[W_CUR_Y];
    int x = x0 < x1 ? x0 : x1, y = y0 < y1 ? y0 : y1;
    pag_InvertDashedRectOutline(0, x, y, abs(x1 - x0), abs(y1 - y0));
}

int init() {
    int winW = gpal_ImageBuffSize[0][0], winH = gpal_ImageBuffSize[0][1];
    int W = gFrameSize[0], H = gFrameSize[1];
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    gPlayerFlags[W_DRAGGING] = 0;
    for (int k = 0; k < 4; k++) gPlayerFlags[W_SAVED + k] = gCropSize[k];
    setFullScreenCrop();

    drawEditorBackground(0, winW, winH);
    pag_DrawTextOnBuff(0, -1, 0, "Click and drag the approximate rectangle to keep in the Demo", 3,
                       0xFF8888);
    cropChangeButton(783, 1, 116, "use Full Screen");

    // A screen of unknown size has no picture and takes no drag.
    long long s = 0;
    if (W > 0 && H > 0) {
        long long byW = ((long long)winW * 1000 - 24000) / W;
        long long byH = ((long long)winH * 1000 - 58000) / H;
        s = byW < byH ? byW : byH;
        if (s < 0) s = 0;
    }
    long long w = W * s / 1000, h = s * H / 1000;
    gPlayerFlags[W_PIC_W] = (int)w;
    gPlayerFlags[W_PIC_H] = (int)h;
    gPlayerFlags[W_PIC_X] = (int)((winW - w) / 2);
    gPlayerFlags[W_PIC_Y] = (int)((winH - h) / 2);
    gPlayerFlags[W_SCALE] = (int)s;

    pal_InitWinBuf(1, W, H);
    rebuildShownFrame();
    drawPicture();

    int y = winH - 27;
    cropChangeButton(385, y, 60, "Cancel");
    cropChangeButton(455, y, 60, "Reset");
    if (gPlayerFlags[W_FRAME] > 0) cropChangeButton(5, y, 110, "Frame Step <");
    if (gPlayerFlags[W_FRAME] < gFrameCount - 1) cropChangeButton(125, y, 110, "Frame Step >");
    cropChangeButton(840, y, 54, "Help");
    return PAL_REDRAW;
}

int stepFrame(int by) {
    int f = gPlayerFlags[W_FRAME] + by;
    if (f > gFrameCount - 1) f = gFrameCount - 1;
    if (f < 0) f = 0;
    gPlayerFlags[W_FRAME] = f;
    rebuildShownFrame();
    drawPicture();
    return PAL_REDRAW;
}

int help() {
    char text[PAL_ALERTBODY];
    snprintf(text, sizeof text, "%s\n\n\n %s", kHelpIntro, abstractCropHelpText());
    pal_Alert(0, "Set the Crop Rectangle", text);
    return 1;
}

bool insidePicture(int x, int y) {
    int px = gPlayerFlags[W_PIC_X], py = gPlayerFlags[W_PIC_Y];
    return gPlayerFlags[W_SCALE] > 0 && x >= px && x <= px + gPlayerFlags[W_PIC_W] && y >= py &&
           y <= py + gPlayerFlags[W_PIC_H];
}

int mouseDown(PalEvent* event, const char* name) {
    if (is(name, "Cancel")) {
        for (int k = 0; k < 4; k++) gCropSize[k] = gPlayerFlags[W_SAVED + k];
        backToAbstraction();
        return 1;
    }
    if (is(name, "Reset")) {
        gFrameSize[0] = -1;
        backToAbstraction();
        return 1;
    }
    if (is(name, "use Full Screen")) {
        setFullScreenCrop();
        backToAbstraction();
        return 1;
    }
    if (is(name, "Frame Step <")) return stepFrame(-1);
    if (is(name, "Frame Step >")) return stepFrame(1);
    if (is(name, "Help")) return help();
    if (gPlayerFlags[W_DRAGGING] == 0 && insidePicture(event->x, event->y)) {
        gPlayerFlags[W_START_X] = gPlayerFlags[W_CUR_X] = event->x;
        gPlayerFlags[W_START_Y] = gPlayerFlags[W_CUR_Y] = event->y;
        gPlayerFlags[W_DRAGGING] = 1;
        printf(" IN IMAGE:%d,%d ", event->x, event->y);
        fflush(stdout);
    }
    return 1;
}

int mouseMove(PalEvent* event) {
    if (gPlayerFlags[W_DRAGGING] != 1) return 1;
    invertDragOutline();
    gPlayerFlags[W_CUR_X] = event->x;
    gPlayerFlags[W_CUR_Y] = event->y;
    invertDragOutline();
    return PAL_REDRAW;
}

// A window point in captured-screen pixels. The drag may end outside the
// picture, and every frame rebuild needs the crop inside the screen, so the
// point is held to the screen's edges.
long long toScreen(int v, int origin, int extent) {
    long long s = gPlayerFlags[W_SCALE];
    long long p = ((long long)v + 1 - origin) * 1000 / s;
    if (p < 0) p = 0;
    if (p > extent) p = extent;
    return p;
}

int mouseUp() {
    if (gPlayerFlags[W_DRAGGING] != 1) return 1;
    int W = gFrameSize[0], H = gFrameSize[1];
    int px = gPlayerFlags[W_PIC_X], py = gPlayerFlags[W_PIC_Y];
    long long x0 = toScreen(gPlayerFlags[W_START_X], px, W);
    long long y0 = toScreen(gPlayerFlags[W_START_Y], py, H);
    long long x1 = toScreen(gPlayerFlags[W_CUR_X], px, W);
    long long y1 = toScreen(gPlayerFlags[W_CUR_Y], py, H);
    long long dx = x1 - x0, dy = y1 - y0;
    if (llabs(dx) < kSmallestDrag || llabs(dy) < kSmallestDrag) {
        drawPicture();
        pal_UpdateWindowFromBuffer(nullptr);
        gPlayerFlags[W_DRAGGING] = 0;
        return 1;
    }
    gPlayerFlags[W_DRAGGING] = 0;
    gCropSize[0] = (int)(x0 < x1 ? x0 : x1);
    gCropSize[1] = (int)(y0 < y1 ? y0 : y1);
    gCropSize[2] = (int)llabs(dx);
    gCropSize[3] = (int)llabs(dy);
    pal_UnmarkAllClickableRects();
    pal_SetNewEventHandler(abstractChangeCropHandler2);
    return 1;
}

}  // namespace

int abstractChangeCropHandler1(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT:
        return init();
    case PAL_EV_MOUSEDOWN:
        return mouseDown(event, name ? name : "");
    case PAL_EV_MOUSEMOVE:
        return mouseMove(event);
    case PAL_EV_MOUSEUP:
        return mouseUp();
    default:
        return 1;
    }
}
