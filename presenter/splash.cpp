// The splash: the package's branding picture, name, notes and expiry state,
// and the buttons that start the presentation; "Loading - Please Wait..."
// while the whole package is read once on a worker thread.
#include <cstdio>
#include <cstring>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_io.h"
#include "presenter/presenter.h"

namespace {

// Draws the splash into image buffer 0 and runs its events. On init the handler draws the loading
// view, has the package read and starts a timer; the timer watches gBaseTimestamp, and once it is
// 1 the splash is redrawn with picture and buttons. Clicks arrive as the name of a marked area and
// end the program, switch to the help handler or leave the window with the next screen's number.
// Layout comes partly from the package's branding block, which is read again at each draw, and
// partly from the fixed button table.
const int kBorderTop = 0x515655;
const int kBorderBottom = 0x282F3E;
const int kFaceTop = 0xFFFFFF;
const int kFaceBottom = 0xDADF11;
const int kLabel = 0x282F3E;
const int kRed = 0xFF0000;
const int kWhite = 0xFFFFFF;
const int kPictureAt = 180;

// The label is both the text drawn and the name of the clickable area, which splashScreenHandler
// compares with strcmp, so two buttons must not share one.
struct SplashButton {
    const char* label;
    int x, y, w, h, font, labelDy;
};

// Places are fixed pixels of the 900 x 600 picture and do not follow Branding.centreX: 370 + 160 /
// 2, 415 + 70 / 2 and 420 + 60 / 2 all give 450, the middle.
const SplashButton kPresent = {"Present Demo", 370, 360, 160, 28, 4, 3};
const SplashButton kHelp = {"Help", 415, 420, 70, 28, 4, 3};
const SplashButton kFullScreen = {"FullScreen", 795, 532, 95, 22, 2, 0};
const SplashButton kCancel = {"Cancel", 420, 575, 60, 22, 2, 0};

// The branding values the splash reads (BrandingBlock words 4 + 4n).
struct Branding {
    // The last three are flags that act only when exactly 1.
    int centreX, titleY, background, colour, ownTitle, noHelp, noButtons;
};

Branding readBranding() {
    const char* path = gDemoFilePath;
    const int64_t block = gDemoPackageOffsetBytes[2];
    Branding b;
    // Value n lies at byte 4 + 4n of the block, so 4 is at byte 20 and 39 at byte 160, before the
    // picture at 180.
    b.centreX = getBrandingVal(path, block, 4);
    b.titleY = getBrandingVal(path, block, 9);
    b.background = getBrandingVal(path, block, 14);
    b.colour = getBrandingVal(path, block, 19);
    b.ownTitle = getBrandingVal(path, block, 29);
    b.noHelp = getBrandingVal(path, block, 34);
    b.noButtons = getBrandingVal(path, block, 39);
    return b;
}

// The picture: 900 x 600 pixels, B, G, R, the bottom row first.
void drawPicture() {
    const size_t rowBytes = SPLASH_W * 3;
    const size_t size = rowBytes * SPLASH_H;
    FILE* f = fopen(gDemoFilePath, "rb");
    if (!f) presenterReadFailure("Fatal Err104pbin");
    unsigned char* pic = new unsigned char[size];
    bool ok = pkgSeek(f, gDemoPackageOffsetBytes[2] + kPictureAt, SEEK_SET) == 0 &&
              fread(pic, 1, size, f) == size;
    fclose(f);
    if (!ok) {
        delete[] pic;
        presenterReadFailure("Fatal Err104pbin");
    }
    unsigned char* bits = gpal_ImageBuffBits[0];
    const int bw = gpal_ImageBuffSize[0][0], bh = gpal_ImageBuffSize[0][1];
    for (int y = 0; bits && y < SPLASH_H && y < bh; y++) {
        // Turns the picture upright: buffer row 0 takes stored row 599, the last one in the file.
        const unsigned char* in = pic + (size_t)(SPLASH_H - 1 - y) * rowBytes;
        // The buffer has four bytes a pixel and its own width, so its row step is bw * 4, not
        // rowBytes; both loops stop at the smaller of picture and buffer.
        unsigned char* out = bits + (size_t)y * bw * 4;
        for (int x = 0; x < SPLASH_W && x < bw; x++) {
            out[x * 4 + PAL_B] = in[x * 3];
            out[x * 4 + PAL_G] = in[x * 3 + 1];
            out[x * 4 + PAL_R] = in[x * 3 + 2];
        }
    }
    delete[] pic;
}

void centred(const char* text, int cx, int y, int font, int colour) {
    pag_DrawTextOnBuff(0, cx - pal_GetTextWidth(text, font) / 2, y, text, font, colour);
}

void boxed(const char* text, int cx, int ty) {
    int w = pal_GetTextWidth(text, 3);
    // The box goes first or it would cover the text; it reaches 5 pixels past the text on either
    // side.
    pag_FillRoundedRect(0, cx - w / 2 - 5, ty + 178, w + 10, 25, kRed);
    pag_DrawTextOnBuff(0, cx - w / 2, ty + 176, text, 3, kWhite);
}

// A line ends at every byte below 16 or above 127, so two breaks in a row
// leave an empty line.
void drawNotes(const Branding& b) {
    const char* notes = gDemoPackageStrings[3];
    char line[PRESENTER_STRING_BYTES];
    int index = 0;
    size_t from = 0, total = strnlen(notes, PRESENTER_STRING_BYTES - 1);
    // Running to i == total makes the end of the text close the last line too. "ab", two breaks,
    // "cd" gives rows 0, 1 (empty) and 2, the last at titleY + 118.
    for (size_t i = 0; i <= total; i++) {
        unsigned char c = (unsigned char)notes[i];
        if (i < total && c >= 16 && c <= 127) continue;
        size_t n = i - from;
        memcpy(line, notes + from, n);
        line[n] = 0;
        centred(line, b.centreX, b.titleY + 60 + 29 * index, 4, b.colour);
        index++;
        from = i + 1;
    }
}

void drawDateLine(const Branding& b) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Days left: below 0 is expired, 0 and 1 both read ONE DAY, 2 to 10 are boxed in red, 11 to 99
    // are plain white, and from 100 on the packaging date is shown if there is one.
    long days = gDemoPackageVals[1];
    char text[120];
    if (days < 0) {
        boxed("Demo is EXPIRED", b.centreX, b.titleY);
    } else if (days <= 1) {
        boxed("Demo Expires in ONE DAY", b.centreX, b.titleY);
    } else if (days <= 10) {
        snprintf(text, sizeof text, "Demo Expires in %ld Days", days);
        boxed(text, b.centreX, b.titleY);
    } else if (days <= 99) {
        snprintf(text, sizeof text, "Demo Expires in %ld Days", days);
        centred(text, b.centreX, b.titleY + 178, 2, kWhite);
    } else if (gDemoPackageVals[8] > 0) {
        // Day in the low byte, month in the next, years since 2000 in the third: 1573647 = 24 *
        // 65536 + 3 * 256 + 15 gives 15-Mar-2024. A month outside 1 to 12 shows as Jan.
        int p = gDemoPackageVals[8];
        int month = (p / 256) % 256;
        const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : kMonths[0];
        snprintf(text, sizeof text, "Packaged: %d-%s-%d", p % 256, name, 2000 + (p / 65536) % 256);
        centred(text, b.centreX, b.titleY + 178, 2, b.colour);
    }
}

void drawButton(const SplashButton& k) {
    pag_DrawButtonType1(0, k.x, k.y, k.w, k.h, kBorderTop, kBorderBottom, kFaceTop, kFaceBottom,
                        k.label, k.font, kLabel, 0, k.labelDy);
}

void markButton(const SplashButton& k) { pal_MarkClickableRect(k.label, k.x, k.y, k.w, k.h); }

int leaveFor(PalEvent* event, int screen) {
    // An expired demo stays on the splash: the alert is shown and the window is left as it is.
    if (gDemoPackageVals[1] < 0) {
        pal_Alert(0, "Expired", "Cannot Present Demo because it is Expired");
        return 1;
    }
    pal_DestroyWinBuff(1);
    // presenterRun goes on with this number: 40 limits the scale to 1000, 50 lets the demo grow to
    // the screen.
    event->code = screen;
    return PAL_LEAVE;
}

void showReady() {
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    drawSplashScreen(1);
}

}  // namespace

void drawSplashScreen(int ready) {
    Branding b = readBranding();
    if (b.ownTitle == 1) {
        char title[PRESENTER_STRING_BYTES + 32];
        snprintf(title, sizeof title, "%s - Demo Presenter", gDemoPackageStrings[1]);
        pal_SetWindowTitle(title);
    }
    // The fill covers the whole buffer first; picture, then texts, then buttons go on top, so this
    // order must stay.
    pag_FillRect(0, 0, 0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1], b.background);
    if (ready == 1) drawPicture();
    centred(gDemoPackageStrings[1], b.centreX, b.titleY, 6, b.colour);
    drawNotes(b);
    drawDateLine(b);
    if (ready != 1) {
        centred("Loading - Please Wait...", b.centreX, gpal_ImageBuffSize[0][1] - 50, 4, b.colour);
        return;
    }
    // A picture that carries its own buttons still needs their areas.
    if (b.noButtons != 1) {
        drawButton(kPresent);
        if (b.noHelp != 1) drawButton(kHelp);
        drawButton(kFullScreen);
        drawButton(kCancel);
    }
    // Reached only when ready is 1, so the loading view has nothing to click. Without Help both
    // its drawing and its area are dropped.
    markButton(kPresent);
    if (b.noHelp != 1) markButton(kHelp);
    markButton(kFullScreen);
    markButton(kCancel);
}

int splashScreenHandler(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT:
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        // presenterRun zeroes this before each splash window, which forces a read; an init that
        // finds it set shows the buttons without reading again.
        if (gBaseTimestamp != 0) {
            drawSplashScreen(1);
            return PAL_REDRAW;
        }
        drawSplashScreen(0);
        // Without a worker the read still has to happen before the buttons
        // appear; the window thread does it then.
        if (pal_BeginThread(readWholePackage) != 0) readWholePackage();
        pal_SetTimer(1, 200, 1);
        return PAL_REDRAW;
    case PAL_EV_TIMER:
        // Ticks before the read is done change nothing; showReady then stops the timer, so the
        // redraw happens once.
        if (gBaseTimestamp != 1) return 1;
        showReady();
        return PAL_REDRAW;
    case PAL_EV_MOUSEDOWN:
        // presenterEndProgram exits the process, so the comparisons below are not reached after
        // Cancel.
        if (strcmp(name, kCancel.label) == 0) presenterEndProgram();
        if (strcmp(name, kHelp.label) == 0) {
            pal_SetNewEventHandler(helpScreenHandler);
            return 1;
        }
        if (strcmp(name, kPresent.label) == 0) return leaveFor(event, 40);
        if (strcmp(name, kFullScreen.label) == 0) return leaveFor(event, 50);
        return 1;
    case PAL_EV_KEY:
        if (event->z == 27) {
            pal_DestroyWinBuff(1);
            presenterEndProgram();
        }
        if (event->y == 2 && event->z == 69) {
            // Packed like the packaging date, but the month is shown as a number and not
            // range-checked.
            int e = gDemoPackageVals[9];
            char text[120];
            snprintf(text, sizeof text, "Month:%d Day:%d Year:%d", (e / 256) % 256, e % 256,
                     2000 + (e / 65536) % 256);
            pal_Alert(0, "Expire Date", text);
        }
        return 1;
    default:
        return 1;
    }
}
