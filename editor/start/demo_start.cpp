// The demo start screen: loads the demo named by gCurrDemoName, works out its
// crop and presenting scale, shows its first frame greyed behind the key help,
// and leads on to presenting, editing and the share screens.
#include <cstdio>
#include <cstring>

#include "editor/demo_file.h"
#include "editor/editor_globals.h"
#include "editor/home/home_draw.h"
#include "editor/home/home_screen.h"
#include "editor/package/export_png_screen.h"
#include "editor/package/forkwise.h"
#include "editor/package/guide_screens.h"
#include "editor/package/html5_screens.h"
#include "editor/package/package_screens.h"
#include "editor/package/simscript_screens.h"
#include "editor/package/tolvex.h"
#include "editor/screens.h"
#include "editor/start/demo_start_draw.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

// What each button and Control key of the screen does, one row each: leave
// the window for a screen of the loop (leaveWith), or make the output folder
// (when named) and install a screen in this window. A row whose screen is
// not part of the editor yet has a null `install` and does nothing.
struct StartAction {
    const char* button;     // clickable name, or nullptr for a key
    int controlKey;         // key code with Control held, or 0
    int leaveWith;          // screen code for the loop, or 0
    const char* outputFolder;
    ScreenHandler install;
};

const StartAction kStartActions[] = {
    {"Present the Demo", 0, 40, nullptr, nullptr},
    {"<< Back to Home ", 0, 10, nullptr, nullptr},
    {"Edit Demo", 0, 50, nullptr, nullptr},
    {"Add Forkwise", 0, 0, nullptr, addForkwiseHandler},
    {"Browser", 0, 0, nullptr, packageHTMLv3Handler},
    {"Simulation", 0, 0, "Demo_Packages", packageStep1Handler},
    {"Demo Guide", 0, 0, "Demo_Guides", demoGuideHandler},
    {"Keynote", 0, 0, "Demo_Keynotes", keynoteStep1Handler},
    {nullptr, 'W', 0, nullptr, tolvexOutHandler},
    {nullptr, 'A', 0, nullptr, fullSimExportv1Handler},
    {nullptr, 'B', 0, nullptr, fullSimImportv1Handler},
    {nullptr, 'X', 0, nullptr, exportDemoHandler},
};

int runStartAction(const StartAction& action, PalEvent* event) {
    if (action.leaveWith > 0) {
        event->code = action.leaveWith;
        return PAL_LEAVE;
    }
    if (!action.install) return 1;
    if (action.outputFolder) {
        char folder[DEMO_PATH_BYTES];
        int n = snprintf(folder, sizeof folder, "%s%s", gPathToFiles, action.outputFolder);
        if (n > 0 && n < (int)sizeof folder) pal_FindOrCreateDirectory(folder);
    }
    pal_SetNewEventHandler(action.install);
    return 1;
}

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

int clampToInt(int64_t v) {
    if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (v < -0x7FFFFFFF) return -0x7FFFFFFF;
    return (int)v;
}

// Crop fields of the header's crop text: left (0 for no text), then top,
// width and height (-1 when the text has fewer fields).
void readCrop() {
    char text[DEMO_TEXT_BYTES];
    if (demoGetTextValue(gHeaderData[0], text) != 0) text[0] = 0;
    for (int k = 0; k < 4; k++) gCropSize[k] = clampToInt(getLinePosValue(text, k));
    if (text[0] == 0) gCropSize[0] = 0;
}

// False when the first frame's record names a screen that the crop does not
// fit in: no frame of such a demo can be rebuilt, and its crop would size
// the buffers. An unreadable recording is left to the frame view.
bool cropFitsRecording() {
    char path[DEMO_PATH_BYTES];
    if (recDemoFilePath(path, gCurrDemoName, ".DMR") != 0) return true;
    FILE* f = fopen(path, "rb");
    if (!f) return true;
    CaptureRecord rec;
    char line[REC_LINE_MAX + 1];
    bool readable = gFrameData[0].baseOffset >= 0 &&
                    fseeko(f, (off_t)gFrameData[0].baseOffset, SEEK_SET) == 0 &&
                    recReadHeader(f, &rec, line) == REC_OK;
    fclose(f);
    if (!readable) return true;
    return gCropSize[0] >= 0 && gCropSize[1] >= 0 &&
           (int64_t)gCropSize[0] + gCropSize[2] <= rec.screenW &&
           (int64_t)gCropSize[1] + gCropSize[3] <= rec.screenH;
}

void setPresentingScale() {
    PalBounds desk;
    pal_GetAvailableScreenPixels(1, &desk);
    long long byWidth = (long long)(desk.right - desk.left) * 1000 / gCropSize[2];
    long long byHeight = (long long)(desk.bottom - desk.top) * 1000 / gCropSize[3];
    long long scale = byWidth < byHeight ? byWidth : byHeight;
    if (scale > 1000) scale = 1000;
    if (scale < 1) scale = 1;  // the presenting window and the point mapping need a scale
    gDemoScale = (int)scale;
}

int init(PalEvent* event) {
    int W = event->x, H = event->y;
    char title[DEMO_PATH_BYTES + 16];
    snprintf(title, sizeof title, "%s - Vantorile", gCurrDemoName);
    pal_SetWindowTitle(title);
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();

    int loaded = syncFileAndMem(SFAM_LOAD);
    if (loaded == SFAM_ERR_OPEN) return refuseDemo("its data file is missing.");
    if (loaded != 1) return refuseDemo("its data file is damaged.");
    if (gFrameCount <= 0) return refuseDemo("it holds no frames.");
    readCrop();
    if (gCropSize[2] < 1 || gCropSize[3] < 1) return refuseDemo("its crop is empty.");
    if (!cropFitsRecording()) return refuseDemo("its crop lies outside its recording.");

    for (int k = 0; k <= 18; k++) gPlayerFlags[k] = 0;
    gPlayerFlags[0] = 1;
    gPlayerFlags[4] = 1;
    gPlayerFlags[6] = 30;
    setPresentingScale();

    drawEditorBackground(0, W, H);
    drawDemoStartThumbnail(W, H);
    drawDemoStartKeyHelp(W, H);
    drawDemoStartPanels(W, H);
    return PAL_REDRAW;
}

}  // namespace

int demoSplashScreenHandler(PalEvent* event, char* name) {
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event);
    case PAL_EV_MOUSEDOWN:
        for (const StartAction& action : kStartActions)
            if (action.button && strcmp(name, action.button) == 0)
                return runStartAction(action, event);
        return 1;
    case PAL_EV_KEY:
        if (event->y != 2) return 1;
        for (const StartAction& action : kStartActions)
            if (action.controlKey && event->z == action.controlKey)
                return runStartAction(action, event);
        return 1;
    default:
        return 1;
    }
}
