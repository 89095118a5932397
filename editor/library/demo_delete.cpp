// Deleting a demo: the confirmation page, and the removal of the demo's
// folder. Only a valid demo name is ever turned into the path, so the delete
// stays inside the demo folder (an empty name or ".." can never reach Demos/
// itself or its parent), and a link in the folder's place is removed as a
// link, never followed.
#include <cstdio>

#include "editor/home/home_draw.h"
#include "editor/library/actions.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "platform/pal.h"

void drawDeleteConfirmPage(int width, int height)
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    pag_FlattenColorsToGrey(0, 0, 0, width, height);
    pag_FillGradientRoundedRect(0, 160, 175, 580, 130, 0x3D455C, 0x282F3E);
    pag_DrawTextOnBuff(0, -1, 182, "Delete is permanent!  Are you sure you want to", 2, 0xFFFFFF);
    char line[DEMO_PATH_BYTES + 16];
    snprintf(line, sizeof line, "delete '%s'?", gCurrDemoName);
    pag_DrawTextOnBuff(0, -1, 210, line, 2, 0xFFFFFF);
    drawEditorButton(260, 270, 180, 25, "Yes, Delete the Demo", 1);
    drawEditorButton(460, 270, 180, 25, "No, Do NOT Delete", 1);
}

int deleteCurrentDemo()
{
    char folder[DEMO_PATH_BYTES];
    if (validateDemoNameString(gCurrDemoName, 0) != 1 || !libDemoFolder(folder, gCurrDemoName))
        return 0;
    return libRemoveEntry(folder) == 1 ? 1 : 0;
}
