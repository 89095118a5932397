// The paste screen in the home window: the list of demos of the current
// demo's crop size, the form for the section and the new name, and the
// progress of the paste worker until it has finished or failed.
#include <cstdio>
#include <cstring>

#include "editor/demo_file.h"
#include "editor/home/demo_list.h"
#include "editor/home/home_draw.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

const int kWhite = 0xFFFFFF;
const int kNavy = 0x282F3E;

// More rows on a page would run into the "Quit" square and off the window.
const int kRowsPerPage = 15;

enum PastePage { PAGE_LIST, PAGE_FORM, PAGE_RUNNING };

// Which page is up decides what a press means: "Paste" starts the worker
// only from the form (on the list a demo may be called "Paste"), and while
// the worker runs nothing but the timer is taken.
PastePage sPage = PAGE_LIST;
char sRows[DEMO_LIST_CAPACITY][DEMO_LIST_ROW];
// The matching demos found at init; paging redraws from them rather than
// loading every demo again.
int sRowCount = 0;

void trace(const char* format, const char* text)
{
    printf(format, text);
    fflush(stdout);
}

void quitSquare(int outerX, int innerX, int H)
{
    pag_FillGradientRoundedRect(0, outerX, H - 27, 52, 26, 0x515655, kNavy);
    pag_FillGradientRoundedRect(0, innerX, H - 26, 50, 24, kWhite, 0xDADF11);
    pag_DrawTextOnBuff(0, innerX + (50 - pal_GetTextWidth("Quit", 2)) / 2, H - 25, "Quit", 2,
                       kNavy);
    pal_MarkClickableRect("<Quit>", innerX, H - 26, 50, 24);
}

void newPage(int W, int H)
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    drawEditorBackground(0, W, H);
}

// The loaded demo's crop width and height; -1, -1 when it did not load.
void loadedSize(int loadResult, int size[2])
{
    int crop[4] = {0, -1, -1, -1};
    if (loadResult == 1) libReadCrop(crop);
    size[0] = crop[2];
    size[1] = crop[3];
}

// Page `page` (0 first) of the matching demos: the rows, and the page
// squares left of the first row slot and right of the last, clear of "Quit".
int drawListPage(int page, int W, int H)
{
    newPage(W, H);
    char line[DEMO_PATH_BYTES + 128];
    snprintf(line, sizeof line, "Choose the demo to paste into '%s'...", gCurrDemoName);
    pag_DrawTextOnBuff(0, -1, 65, line, 3, kWhite);
    pag_DrawTextOnBuff(0, 150, 100, "List of matching size demos:", 2, kWhite);
    for (int k = 0; k < kRowsPerPage; k++) {
        int n = kRowsPerPage * page + k;
        if (n >= sRowCount) break;
        int y = 125 + 30 * k;
        pag_FillRoundedRect(0, 150, y, 600, 26, kNavy);
        pag_DrawTextOnBuff(0, -1, y, sRows[n], 2, kWhite);
        pal_MarkClickableRect(sRows[n], 150, y, 600, 26);
        trace(" Mark:%s_", sRows[n]);
    }
    if (page > 0) drawPageSquare(119, 124, "<", 121, (char)('A' + page - 1));
    if (sRowCount > kRowsPerPage * (page + 1))
        drawPageSquare(754, 124 + 30 * (kRowsPerPage - 1), ">", 756, (char)('A' + page + 1));
    quitSquare((W - 50) / 2 - 1, (W - 50) / 2, H);
    sPage = PAGE_LIST;
    return PAL_REDRAW;
}

int listPage(int W, int H)
{
    char target[DEMO_PATH_BYTES];
    snprintf(target, sizeof target, "%s", gCurrDemoName);
    int size[2];
    loadedSize(syncFileAndMem(SFAM_LOAD), size);

    int listed = getDemoList(sRows, DEMO_LIST_CAPACITY);
    int count = 0;
    for (int k = 0; k < listed; k++) {
        if (strcmp(sRows[k], target) == 0) continue;
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "%.298s", sRows[k]);
        int other[2];
        loadedSize(syncFileAndMem(SFAM_LOAD), other);
        // Without a crop of its own the current demo cannot be cut, so no
        // demo is offered for it, not even one equally without a crop.
        if (size[0] < 1 || other[0] != size[0] || other[1] != size[1]) continue;
        if (count != k) memcpy(sRows[count], sRows[k], DEMO_LIST_ROW);
        count++;
    }
    sRowCount = count;
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", target);
    syncFileAndMem(SFAM_LOAD);

    if (count > 0) return drawListPage(0, W, H);

    newPage(W, H);
    char line[DEMO_PATH_BYTES + 128];
    snprintf(line, sizeof line, "No other demos can be pasted into '%s' because", target);
    pag_DrawTextOnBuff(0, -1, 200, line, 3, kWhite);
    snprintf(line, sizeof line, "none match the size (%d pixels wide, %d pixels tall).", size[0],
             size[1]);
    pag_DrawTextOnBuff(0, -1, 250, line, 3, kWhite);
    quitSquare((W - 50) / 2 - 1, (W - 50) / 2, H);
    sPage = PAGE_LIST;
    return PAL_REDRAW;
}

void field(const char* name, int x, int y, int w, const char* text, int value)
{
    PalRect r = {x, y, w, 18};
    pal_MarkTextEditRect(name, &r, text, value, kWhite);
}

int formPage(const char* source, int W, int H)
{
    char s[DEMO_PATH_BYTES];
    snprintf(s, sizeof s, "%s", source);
    newPage(W, H);
    char line[2 * DEMO_PATH_BYTES + 64];
    snprintf(line, sizeof line, "Paste '%s' into '%s'", s, gCurrDemoName);
    pag_DrawTextOnBuff(0, -1, 50, line, 3, kWhite);
    snprintf(line, sizeof line, "Paste frames from '%s'", s);
    pag_DrawTextOnBuff(0, 200, 160, line, 3, kWhite);
    pag_DrawTextOnBuff(0, 200, 200, "from Frame:", 2, kWhite);
    field("FromFromFrameEditBox", 293, 202, 70, "", 9);
    pag_DrawTextOnBuff(0, 396, 200, "to Frame:", 2, kWhite);
    field("FromToFrameEditBox", 470, 202, 70, "", 9);
    snprintf(line, sizeof line, "Into '%s'", gCurrDemoName);
    pag_DrawTextOnBuff(0, 200, 300, line, 3, kWhite);
    pag_DrawTextOnBuff(0, 200, 340, "following Frame:", 2, kWhite);
    field("ToFollowFrameEditBox", 325, 342, 70, "", 9);
    pag_DrawTextOnBuff(0, 100, 420, "New Demo Name:", 3, kWhite);
    field("NewDemoNameEditBox", 263, 425, 500, "", 9);
    drawEditorButton((W - 80) / 2, H - 76, 80, 24, "Paste", 1);
    quitSquare((W - 80) / 2 + 14, (W - 80) / 2 + 15, H);
    field("PasteFromDemoStoreBox", 0, 0, 0, s, 99);
    sPage = PAGE_FORM;
    return PAL_REDRAW;
}

int startPaste(int W, int H)
{
    gPcropCombineProgress[0] = 0;
    gPcropCombineProgress[1] = 0;
    // The form goes before the worker starts: the worker then reads fields
    // nobody can type into, and never draws or clears anything itself.
    pal_UnmarkAllClickableRects();
    drawEditorBackground(0, W, H);
    sPage = PAGE_RUNNING;
    if (pal_BeginThread(doPasteDemoSection) != 0) doPasteDemoSection();
    pal_SetTimer(1, 400, 1);
    return PAL_REDRAW;
}

int progressTick(int W, int H)
{
    int phase = gPcropCombineProgress[0];
    if (phase < 0 || phase >= 11) {
        pal_DisableAllTimers();
        pal_UnmarkAllClickableRects();
        sPage = PAGE_LIST;
        pal_SetNewEventHandler(homeScreenHandler);
        return 1;
    }
    if (phase == 0 || phase == 10) return 1;
    drawEditorBackground(0, W, H);
    char line[80];
    snprintf(line, sizeof line, "Paste is working: %.1f %% complete...",
             (phase * 100 + gPcropCombineProgress[1]) / 10.0);
    pag_DrawTextOnBuff(0, (W - pal_GetTextWidth(line, 2)) / 2, 200, line, 3, 0xDADF11);
    return PAL_REDRAW;
}

}  // namespace

int pasteDemoSectionHandler(PalEvent* event, char* name)
{
    const int W = gpal_WinSize[0], H = gpal_WinSize[1];
    if (event->code == PAL_EV_INIT) return listPage(event->x, event->y);
    if (event->code == PAL_EV_TIMER && event->x == 1)
        return sPage == PAGE_RUNNING ? progressTick(W, H) : 1;
    if (event->code != PAL_EV_MOUSEDOWN || sPage == PAGE_RUNNING) return 1;

    trace("_%s_", name);
    if (strcmp(name, "<Quit>") == 0) {
        pal_UnmarkAllClickableRects();
        pal_SetNewEventHandler(homeScreenHandler);
        return 1;
    }
    if (sPage == PAGE_FORM && strcmp(name, "Paste") == 0) return startPaste(W, H);
    // Demo names cannot hold ':', so a page square never shadows a row.
    if (sPage == PAGE_LIST && name[0] == ':' && name[1] >= 'A' && name[1] <= 'Z' && !name[2]) {
        int page = name[1] - 'A';
        return page * kRowsPerPage < sRowCount ? drawListPage(page, W, H) : 1;
    }
    if (sPage == PAGE_LIST && name[0]) return formPage(name, W, H);
    return 1;
}
