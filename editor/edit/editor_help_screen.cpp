// The editor's help screen: the hover areas over the left panel and the page
// each one shows, and the way back to the editor.
#include <cstring>

#include "editor/edit/editor_help.h"
#include "editor/edit/editor_window.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"

namespace {

struct HoverArea {
    const char* name;
    int x, y, w, h;
    int tab;       // 0 always, 1 the Standard tab, 2 the Advanced tab
    int page;
};

// Registered in this order; the first area that holds the point decides.
const HoverArea kAreas[] = {
    {"ExitHelp", -1, 8, 18, 22, 0, 1},     // x follows the page: N + 604
    {"e1", 185, 50, 90, 24, 0, 1},
    {"e10", 0, 0, 400, 156, 0, 10},
    {"e50a", 181, 255, 90, 24, 1, 50},
    {"e50b", 181, 475, 90, 24, 1, 50},
    {"e20", 0, 154, 400, 140, 1, 20},
    {"e30", 0, 210, 400, 430, 1, 30},
    {"e40", 0, 154, 400, 483, 2, 40},
    {"e60", 332, 646, 65, 24, 0, 60},
};

void markAreas()
{
    const int tab = gEditorTabToShow == 2 ? 2 : 1;
    for (const HoverArea& a : kAreas) {
        if (a.tab != 0 && a.tab != tab) continue;
        const int x = a.x < 0 ? edHelpLeft() + 604 : a.x;
        pal_MarkClickableRect(a.name, x, a.y, a.w, a.h);
    }
}

int pageAt(int x, int y)
{
    char name[PAL_NAME_MAX];
    if (pal_FindClickableRectAtLocation(name, x, y) < 0) return 1;
    for (const HoverArea& a : kAreas)
        if (strcmp(name, a.name) == 0) return a.page;
    return 1;
}

int backToEditor()
{
    pal_UnmarkAllClickableRects();
    pal_SetNewEventHandler(editDemoHandler);
    return 1;
}

}  // namespace

int edHelpLeft() { return gEdSizes[0] + (gEdSizes[2] - 620) / 2; }

int editHelpHandler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT:
        pal_UnmarkAllClickableRects();
        markAreas();
        drawEdHelp(1);
        return PAL_REDRAW;
    case PAL_EV_MOUSEMOVE:
        drawEdHelp(pageAt(event->x, event->y));
        return PAL_REDRAW;
    case PAL_EV_MOUSEDOWN:
        if (name && strcmp(name, "ExitHelp") == 0) return backToEditor();
        return 1;
    case PAL_EV_KEY:
        if (event->z == 27) return backToEditor();
        return 1;
    case PAL_EV_CLOSED:
        return editorCloseRequested();
    default:
        return 1;
    }
}
