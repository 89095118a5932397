// Creating the new demo's files: the demo's folder, its data file from the
// abstracted tables, and the TempCapture recording and window rectangles
// moved into it; then the demo start screen takes over.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/capture/abstract.h"
#include "editor/capture/name_demo.h"
#include "editor/demo_file.h"
#include "editor/home/home_draw.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

bool pathExists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

[[noreturn]] void fatalFolder(int value, const char* folder)
{
    char text[DEMO_PATH_BYTES + 64];
    snprintf(text, sizeof text, "Unexpected DPDF-002 %d on '%s'", value, folder);
    fflush(stdout);
    pal_Alert(1, "Fatal Error", text);
    exit(0);
}

// A rename that fails (another file system under the demo folder, say)
// would leave a demo without its recording: the file is copied instead,
// whose own failure ends the program with its alert.
void moveInto(const char* tempExt, const char* ext)
{
    char from[DEMO_PATH_BYTES], to[DEMO_PATH_BYTES];
    if (abstractTempCapturePath(from, sizeof from, tempExt) != 0) return;
    if (recDemoFilePath(to, gCurrDemoName, ext) != 0) return;
    if (rename(from, to) == 0) return;
    pal_CopyOrAppendFile(from, to, 0, nullptr);
    remove(from);
}

}  // namespace

void populateDemoFiles()
{
    char folder[DEMO_PATH_BYTES];
    int n = snprintf(folder, sizeof folder, "%s%s", gDemoFilePath, gCurrDemoName);
    if (n < 0 || n >= (int)sizeof folder) fatalFolder(-1, folder);
    if (pathExists(folder)) fatalFolder(0, folder);
    mkdir(folder, 0777);
    if (!pathExists(folder)) fatalFolder(-1, folder);

    gProgressDecaPercent = 10;
    syncFileAndMem(SFAM_SAVE);
    gProgressDecaPercent = 180;
    moveInto(".DMW", ".DMW");
    gProgressDecaPercent = 200;
    moveInto(".DMR", ".DMR");
    gProgressDecaPercent = 1000;
}

int popDemoFilesHandler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT: {
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        gProgressDecaPercent = 0;
        if (pal_BeginThread(populateDemoFiles) != 0) populateDemoFiles();
        pal_SetTimer(1, 400, 1);
        drawEditorBackground(0, event->x, event->y);
        char text[DEMO_PATH_BYTES + 64];
        snprintf(text, sizeof text, "Creating files for '%s' - please wait...", gCurrDemoName);
        pag_DrawTextOnBuff(0, -1, 100, text, 3, 0xDDDDDD);
        return PAL_REDRAW;
    }
    case PAL_EV_TIMER:
        if (event->x == 1 && gProgressDecaPercent >= 1000) {
            pal_DisableAllTimers();
            pal_SetNewEventHandler(demoSplashScreenHandler);
        }
        return 1;
    default:
        return 1;
    }
}
