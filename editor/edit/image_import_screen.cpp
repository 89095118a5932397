// The image import screen inside the editor window: it checks the range and
// the import file, warns that the change cannot be undone, and shows the
// worker's progress until it returns to the editor.
#include <cstdio>
#include <cstring>

#include "editor/demo_file.h"
#include "editor/edit/editor_window.h"
#include "editor/edit/frame_table_edits.h"
#include "editor/edit/image_import.h"
#include "editor/edit/step_edits_tables.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"

namespace {

const int kPanelColour = 0x000000;
const int kTextColour = 0xDADF11;
const char kYesPng[] = "Yes, Import PNG";
const char kYesBmp[] = "Yes, Import BMP";
const char kNo[] = "No, Cancel Import";

// From "Yes" until the worker reports done. The close box then ends the
// program at once, as it always did: the import saved every edit before
// the worker took the recording and the tables, and the question must not
// save or hand the window back under it.
bool sWorking = false;

int backToEditor()
{
    pal_SetNewEventHandler(editDemoHandler);
    return 1;
}

// From and To of the editor's range fields; false after the alert.
bool readRange(int* from, int* to)
{
    char text[PAL_TEXTHOLDER];
    if (pal_GetMarkedTextEditBounded("FromFrameEditBox", text, sizeof text) <= 0) {
        pal_Alert(0, "No 'From Frame#'", "Please Enter a frame number in 'From frame#'");
        return false;
    }
    *from = readFrameNumber(text);
    int fromIndex = editVisibleFrame(*from);
    if (fromIndex < 0) {
        pal_Alert(0, "Bad 'From Frame#'", "'From frame#' must be a visible frame");
        return false;
    }
    if (pal_GetMarkedTextEditBounded("ToFrameEditBox", text, sizeof text) <= 0)
        *to = *from;
    else
        *to = readFrameNumber(text);
    int toIndex = editVisibleFrame(*to);
    if (toIndex < 0) {
        pal_Alert(0, "Bad 'To Frame#'", "'To frame#' must be a visible frame");
        return false;
    }
    if (toIndex < fromIndex) {
        pal_Alert(0, "Bad Frame#s", "'To frame#' must be equal to or greater than 'From frame#'");
        return false;
    }
    return true;
}

void centredLine(const char* text, int y)
{
    pag_DrawTextOnBuff(0, 280 - pal_GetTextWidth(text, 2) / 2, y, text, 2, kTextColour);
}

void drawPanel() { pag_FillRoundedRect(0, 10, 70, 540, 250, kPanelColour); }

void drawWarning(int width, int height)
{
    pag_FlattenColorsToGrey(0, 0, 0, width, height);
    drawPanel();
    centredLine("WARNING - Import makes irreversible changes to your demo!", 90);
    if (gImportTo > gImportFrom) {
        centredLine("You may want to save a backup copy of the demo before importing.", 115);
        char text[160];
        snprintf(text, sizeof text, "Pixels in the rectangle %d,%d,%d,%d will be copied to all frames.",
                 gImportDeltaRect[0], gImportDeltaRect[1], gImportDeltaRect[2], gImportDeltaRect[3]);
        centredLine(text, 150);
    }
    centredLine("Are you sure you want to Import the Frame Image?", 175);
    editorButtonYellow(gImportKind == IMPORT_KIND_BMP ? kYesBmp : kYesPng, 215, 235, 130, 26, 2, 1);
    editorButtonYellow(kNo, 210, 280, 140, 26, 2, 1);
}

int init(PalEvent* event)
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    sWorking = false;
    int from, to;
    if (!readRange(&from, &to)) return backToEditor();
    if (!importImageBuffers()) {
        pal_Alert(0, "Import Fail", "ImportFail Err EAS034");
        return backToEditor();
    }
    gImportFrom = from;
    gImportTo = to;
    gImportKind = IMPORT_KIND_PNG;
    int rc = loadAndComparePNGandCurrimage(from, gImportImage, gImportFrameImage, gImportDeltaRect);
    if (rc == IMPORT_NO_FILE) {
        gImportKind = IMPORT_KIND_BMP;
        rc = loadAndCompareBMPandCurrimage(from, gImportImage, gImportFrameImage, gImportDeltaRect);
    }
    if (rc == IMPORT_NO_FILE) {
        char body[PAL_ALERTBODY];
        snprintf(body, sizeof body, "Could not load 'Demos/%s/%d.png' or 'Demos/%s/%d.bmp'",
                 gCurrDemoName, from, gCurrDemoName, from);
        pal_Alert(0, "Import file missing or corrupt", body);
        return backToEditor();
    }
    if (rc != IMPORT_FOUND) return backToEditor();
    drawWarning(event->x, event->y);
    return PAL_REDRAW;
}

int startImport()
{
    // The import works from the demo as saved: a save that failed has said
    // so, and the editor goes on with the edits.
    if (syncFileAndMem(SFAM_SAVE) != 1) return backToEditor();
    gPendingSave = 0;
    // Nothing on the page answers while the worker has the tables.
    pal_UnmarkAllClickableRects();
    gProgressDecaPercent = gImportKind;
    sWorking = true;
    // Without a thread the import runs here: the timer then finds it done.
    if (pal_BeginThread(doImportPNGorBMP) != 0) doImportPNGorBMP();
    pal_SetTimer(1, 200, 1);
    drawPanel();
    return PAL_REDRAW;
}

int tick()
{
    const int progress = gProgressDecaPercent;
    if (progress >= 1000) {
        sWorking = false;
        return backToEditor();
    }
    drawPanel();
    char text[80];
    snprintf(text, sizeof text, "Import is working: %d %% complete...", progress / 10);
    centredLine(text, 160);
    return PAL_REDRAW;
}

}  // namespace

int importImagehandler(PalEvent* event, char* name)
{
    const char* hit = name ? name : "";
    switch (event->code) {
    case PAL_EV_INIT:
        return init(event);
    case PAL_EV_MOUSEDOWN:
        if (strcmp(hit, kYesPng) == 0 || strcmp(hit, kYesBmp) == 0) return startImport();
        if (strcmp(hit, kNo) == 0) return backToEditor();
        return 1;
    case PAL_EV_TIMER:
        if (event->x == 1) return tick();
        return 1;
    case PAL_EV_CLOSED:
        return sWorking ? 1 : editorCloseRequested();
    default:
        return 1;
    }
}
