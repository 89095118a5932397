// How the packaging and export screens open (see package_screen_start.h).
#include "editor/package/package_screen_start.h"

#include <cstdio>

#include "editor/home/home_draw.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

void clearPackageScreen(int width, int height)
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    drawEditorBackground(0, width, height);
}

void startPackageScreen(const char* titleLead, int width, int height)
{
    // The buffer holds the longest demo name its path size allows plus 64 bytes for the lead,
    // quotes and terminator; snprintf cuts a longer title instead of writing past the end.
    char title[DEMO_PATH_BYTES + 64];
    snprintf(title, sizeof title, "%s'%s'", titleLead, gCurrDemoName);
    pal_SetWindowTitle(title);
    clearPackageScreen(width, height);
}
