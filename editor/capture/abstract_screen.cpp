// Screen 30, the abstraction screen: runs the crop guess and frame loading
// on a worker while it shows the progress, then shows one frame cut to the
// crop on a checkerboard and lets the author accept the crop, change it,
// quit or read why the crop matters.
#include <cstdio>
#include <cstring>

#include "editor/capture/abstract.h"
#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;
const int kBlack = 0x000000;
const int kSquare = 36;
const int kProgressTimerMs = 250;

const char* const kHelpText =
    "During Capture, Vantorile records the entire screen of the primary monitor as a series of "
    "frames.  For presentation, however, most demos need to show only a single window (and "
    "possibly additional windows that pop up in front of the main demo window and within the same "
    "screen rectangle).\n\n\nDuring Abstraction, Vantorile automatically chooses the main demo "
    "window and crops off the rest of the desktop from every frame in the capture.  Vantorile "
    "usually selects the correct rectangle, but if the image shown during abstraction is not the "
    "window you want to show in your demo, click 'Change the Crop' to set a new rectangle on the "
    "desktop to use for creating the demo.";

// Buffer 0 is the one the screen is composed on; its size is read again for each drawing, so the
// layout follows it.
int winWidth() { return gpal_ImageBuffSize[0][0]; }
int winHeight() { return gpal_ImageBuffSize[0][1]; }

// The first drawing is made without the figure, because the counter may still hold the end value
// of an earlier run at that point.
void drawProgress(bool withFigure) {
    int W = winWidth(), H = winHeight();
    drawEditorBackground(0, W, H);
    pag_DrawTextOnBuff(0, -1, 200, "Analyzing the Capture", 3, kWhite);
    if (withFigure) {
        char text[64];
        // The counter runs in tenths of a percent: 940 is shown as 94.
        snprintf(text, sizeof text, "%d %% complete", gProgressDecaPercent.load() / 10);
        pag_DrawTextOnBuff(0, -1, 250, text, 3, kWhite);
    }
}

void drawCheckerboard(int W, int H) {
    pag_FillRect(0, 0, 0, W, H, kBlack);
    for (int y = 0; y < H; y += kSquare) {
        // Even rows start one square in and odd rows at the left edge; with steps of two squares,
        // white and black alternate in both directions.
        int x0 = (y / kSquare) % 2 == 0 ? kSquare : 0;
        for (int x = x0; x < W; x += 2 * kSquare) pag_FillRect(0, x, y, kSquare, kSquare, kWhite);
    }
}

// One past the fourth full-record frame of the first half, or the middle
// frame: a frame from well into the capture, where the window has settled.
int previewFrame() {
    // Equal offsets mark a full record. With 100 frames and full records at 0, 10, 20 and 30 the
    // answer is 31; with one frame it is 0. The result never passes half the count, so it is a
    // valid index whenever there is a frame.
    int i = 0, full = 0;
    while (i < gFrameCount / 2) {
        if (gFrameData[i].baseOffset == gFrameData[i].recordOffset) full++;
        i++;
        if (full == 4) break;
    }
    return i;
}

void drawFrame(int W, int H, int frame) {
    int cw = gCropSize[2], ch = gCropSize[3];
    // Buffer 1 holds the crop at its own size only for this drawing; it is given back at the end
    // of the method.
    pal_InitWinBuf(1, cw, ch);
    if (gpal_ImageBuffBits[1] == nullptr) return;   // the platform has said why
    if (frame < gFrameCount)
        demoRecFrameCroppedToPALbuff(gCurrRecName, gFrameData[frame].baseOffset,
                                     gFrameData[frame].recordOffset, 1);
    // Scales are in thousandths and leave 24 pixels free across and 60 down; the smaller one keeps
    // the proportions. A crop of 800 by 600 in a window of 1000 by 700 gives 1220 and 1066, so it
    // is drawn 852 by 639 at (74, 12), clear of the bottom band.
    long long sw = ((long long)W * 1000 - 24000) / cw;
    long long sh = ((long long)H * 1000 - 60000) / ch;
    long long s = sw < sh ? sw : sh;
    long long w = cw * s / 1000, h = s * ch / 1000;
    // A window smaller than the free margins gives a scale of zero or less, and then nothing is
    // drawn over the checkerboard.
    if (w > 0 && h > 0) {
        PalRect r = {(int)((W - w) / 2), (int)((H - h) / 2 - 18), (int)w, (int)h};
        pal_ScaleBufferOntoMainBuffer(1, &r);
    }
    pal_DestroyWinBuff(1);
}

void drawBottomBand(int W, int H) {
    for (int k = 0; k < 36; k++) {
        // Each row is a little darker than the one above: the colour goes from (61, 69, 92) at the
        // top to (40, 47, 62) in the last row.
        int red = (int)(61 - 0.5833333 * k);
        int green = (int)(69 - 0.6111111 * k);
        int blue = (int)(92 - 0.8333333 * k);
        pag_FillRect(0, 0, H - 36 + k, W, 1, (red << 16) | (green << 8) | blue);
    }
}

void drawPreview() {
    int W = winWidth(), H = winHeight();
    pal_UnmarkAllClickableRects();
    // Stops the progress timer, whose next tick would otherwise report the loading and build the
    // preview again.
    pal_DisableAllTimers();
    drawCheckerboard(W, H);
    int frame = previewFrame();
    gPlayerFlags[10] = frame;
    printf("_%d,%d,%d,%d_", gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]);
    fflush(stdout);
    drawFrame(W, H, frame);
    drawBottomBand(W, H);

    char size[64];
    snprintf(size, sizeof size, "%d,%d", gCropSize[2], gCropSize[3]);
    pag_FillRoundedRect(0, 2, H - 55, pal_GetTextWidth(size, 2) + 6, 19, kWhite);
    pag_DrawTextOnBuff(0, 5, H - 57, size, 2, kBlack);

    int y = H - 31;
    // abstractScreenHandler1 compares the name of a click with these same labels, so a label must
    // be changed in both places.
    drawEditorButton(280, y, 160, 26, "The Crop is Correct", 2);
    drawEditorButton(460, y, 140, 26, "Change the Crop", 2);
    drawEditorButton(770, y, 54, 26, "Quit", 2);
    drawEditorButton(830, y, 54, 26, "Help", 2);
}

// A recording that could not be read whole says so; with nothing readable
// the author goes back home, and the capture files stay as they are.
// Answers 0 to go on to the preview, 99 to leave.
int reportLoading(PalEvent* event) {
    int result = gAbstractLoadResult.load();
    if (result == ABSTRACT_LOAD_OK) return 0;
    char text[400];
    // Tested before the kind of error, since no frames means there is nothing to preview, whatever
    // the reason. With at least one frame the author is told and the demo goes on with the frames
    // loaded so far.
    if (gFrameCount == 0) {
        snprintf(text, sizeof text,
                 "The capture cannot be read (error %d). Nothing was changed; please capture the "
                 "demo again.",
                 result);
        pal_Alert(0, "Damaged Capture", text);
        pal_DisableAllTimers();
        event->code = 10;
        return 99;
    }
    if (result == ABSTRACT_LOAD_TOO_LONG) {
        snprintf(text, sizeof text,
                 "The capture holds more pictures than a demo can take; the demo is made from the "
                 "first %d.",
                 gFrameCount);
        pal_Alert(0, "Capture Too Long", text);
    } else {
        snprintf(text, sizeof text,
                 "The capture cannot be read past picture %d (error %d); the demo is made from "
                 "the pictures before it.",
                 gFrameCount, result);
        pal_Alert(0, "Damaged Capture", text);
    }
    return 0;
}

}  // namespace

const char* abstractCropHelpText() { return kHelpText; }

// Drives the screen: the first event starts the loading, timer ticks show its progress until the
// preview replaces it, and clicks on the preview's buttons choose the next handler or leave.
int abstractScreenHandler1(PalEvent* event, char* name) {
    if (event->code != PAL_EV_MOUSEMOVE) {
        printf("\nabstractScreenHandler1:(%d),%d:%d,%d_%s_ ", gFrameSize[0], event->code, event->x,
               event->y, name);
        fflush(stdout);
    }
    switch (event->code) {
    case PAL_EV_INIT:
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        drawProgress(false);
        // Must come before the worker starts: a 1000 left from an earlier run would end the
        // waiting at once, and a later reset could wipe out the worker's own 1000 and leave the
        // screen waiting.
        gProgressDecaPercent = 0;
        // Without a thread the loading runs here; the first tick finds it done.
        if (pal_BeginThread(getCropBestGuessAndLoadFramesToMem) != 0)
            getCropBestGuessAndLoadFramesToMem();
        pal_SetTimer(1, kProgressTimerMs, 1);
        return PAL_REDRAW;
    case PAL_EV_TIMER:
        if (event->x != 1) return 1;
        drawProgress(true);
        // The worker holds its running figures to 999 and writes 1000 last, after the tables and
        // the result, so only then may they be read here.
        if (gProgressDecaPercent.load() <= 999) return PAL_REDRAW;
        if (reportLoading(event) == 99) return PAL_LEAVE;
        drawPreview();
        return PAL_REDRAW;
    case PAL_EV_MOUSEDOWN:
        if (strcmp(name, "The Crop is Correct") == 0) {
            pal_SetNewEventHandler(abstractScreenHandler2);
            return 1;
        }
        if (strcmp(name, "Change the Crop") == 0) {
            pal_SetNewEventHandler(abstractChangeCropHandler0);
            return 1;
        }
        if (strcmp(name, "Quit") == 0) {
            // The same code that reportLoading sets when nothing could be read, so both ways out
            // leave alike.
            event->code = 10;
            return PAL_LEAVE;
        }
        if (strcmp(name, "Help") == 0) {
            pal_Alert(0, "Change the Crop?", kHelpText);
            return 1;
        }
        return 1;
    default:
        return 1;
    }
}
