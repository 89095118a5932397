// The editor's crop screen (Control+C on the More menu): the demo's crop
// typed as "left,top,width,height", checked against the captured screen,
// saved as a new crop text with the rest of the demo, and then the program
// ends, so that the demo is opened afresh with the new crop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/demo_file.h"
#include "editor/edit/editor_window.h"
#include "editor/edit/more_menu.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;

bool is(const char* name, const char* label) { return strcmp(name, label) == 0; }

int64_t clampToInt(int64_t v) {
    if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (v < -0x7FFFFFFF) return -0x7FFFFFFF;
    return v;
}

void yellowButton(const char* label, int x, int y, int w) {
    pag_DrawButtonType1(0, x, y, w, 24, 0x515655, 0x282F3E, 0xFFFFFF, 0xDADF11, label, 2,
                        0x282F3E, 1, 1);
}

// The crop text of header word 0 as the field shows it: without its line end.
void currentCropText(char* out) {
    if (gHeaderCount < 1 || demoGetTextValue(gHeaderData[0], out) != 0) out[0] = 0;
    size_t n = strlen(out);
    if (n >= 2 && out[n - 2] == '\r' && out[n - 1] == '\n') out[n - 2] = 0;
}

int init() {
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    pag_FillRect(0, 0, 0, gpal_ImageBuffSize[0][0], gpal_ImageBuffSize[0][1], 0x000000);
    pag_DrawTextOnBuff(0, 250, 100,
                       "WARNING: if all the values for the crop pass validation tests,", 2, kWhite);
    pag_DrawTextOnBuff(0, 250, 120, "Clicking 'Set Crop' will save the demo and exit Vantorile.", 2,
                       kWhite);
    pag_FillGradientRect(0, 150, 155, 600, 57, 0x3D455C, 0x282F3E);
    pag_DrawTextOnBuff(0, 235, 175, "Change Crop:", 2, kWhite);
    char crop[DEMO_TEXT_BYTES];
    currentCropText(crop);
    PalRect r = {345, 175, 200, 18};
    pal_MarkTextEditRect("NewCropEditBox", &r, crop, 49, kWhite);
    yellowButton("Set Crop", 565, 175, 90);
    yellowButton("Cancel", 670, 175, 60);
    return PAL_REDRAW;
}

int setCrop() {
    char text[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded("NewCropEditBox", text, sizeof text);
    int crop[4];
    int code = moreMenuCheckCropText(text, gFrameSize[0], gFrameSize[1], crop);
    if (code != 0) {
        char body[32];
        snprintf(body, sizeof body, "Err SCR-%d ", code);
        pal_Alert(0, "Error", body);
        return 1;
    }
    char stored[PAL_TEXTHOLDER + 2];
    snprintf(stored, sizeof stored, "%s\r\n", text);
    int slot = demoStoreNewTextValue(stored);
    if (slot < DEMO_TEXT_FIRST) {
        // Without a slot for the text the crop cannot change; the demo is
        // left exactly as it was.
        pal_Alert(0, "Error", "The new crop cannot be stored in this demo.");
        return 1;
    }
    const int oldCount = gHeaderCount, oldSlot = gHeaderData[0];
    if (gHeaderCount < 1) gHeaderCount = 1;
    gHeaderData[0] = slot;
    if (demoSaveCurrent("The crop is unchanged and your edits are kept in Vantorile: free some "
                        "space on the disk (or set right what the message says) and try again.") != 1) {
        // The editor goes on with the crop it opened with.
        gHeaderData[0] = oldSlot;
        gHeaderCount = oldCount;
        demoDeleteTextValue(slot);
        pal_SetNewEventHandler(editDemoHandler);
        return 1;
    }
    pal_Alert(1, "Shutdown",
              "Vantorile has changed the crop of this demo and must now shutdown."
              "  You may re-start Vantorile at any time.");
    exit(0);
}

}  // namespace

int moreMenuCheckCropText(const char* text, int W, int H, int crop[4]) {
    int64_t v[4];
    for (int k = 0; k < 4; k++) v[k] = clampToInt(getLinePosValue(text, k));
    int64_t x = v[0], y = v[1], w = v[2], h = v[3];
    if (w < 32 || h < 32) return 12;
    if (y + h > H || y < 0) return 11;
    if (x + w > W || x < 0) return 10;
    for (int k = 0; k < 4; k++) crop[k] = (int)v[k];
    return 0;
}

int changeCropHandler(PalEvent* event, char* name) {
    if (event->code == PAL_EV_INIT) return init();
    if (event->code == PAL_EV_CLOSED) return editorCloseRequested();
    if (event->code != PAL_EV_MOUSEDOWN || name == nullptr) return 1;
    if (is(name, "Cancel")) {
        pal_SetNewEventHandler(editDemoHandler);
        return 1;
    }
    if (is(name, "Set Crop")) return setCrop();
    return 1;
}
