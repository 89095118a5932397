// The unwrapper's one screen: starts the worker, shows its progress every
// 200 ms, then the final screen whose "OK" (or the close box) ends the
// program.
#include <cstdio>
#include <cstdlib>

#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "unwrapper/unwrapper.h"

namespace {

void sayWindowNoLongerNeeded()
{
    printf("\n\nThis window is no longer needed and can be closed.\n");
    fflush(stdout);
}

}  // namespace

int unwrapHandler(PalEvent* event, char* name)
{
    switch (event->code) {
    case PAL_EV_INIT:
        pal_UnmarkAllClickableRects();
        pal_DisableAllTimers();
        gPackageName[0] = 0;
        gUnwrapNameKnown = 0;
        gUnwrapFinished = 0;
        gCurrProgress = 0;
        drawUnwrapScreen();
        pal_SetTimer(1, 200, 1);
        // Without its worker the window would wait forever at 0 %.
        if (pal_BeginThread(doUnwrap) != 0) pkgFatal("Unwrap Fail", "Unwrap Error 030");
        return PAL_REDRAW;
    case PAL_EV_TIMER:
        if (event->x != 1) return 1;
        if (gUnwrapFinished)
            drawUnwrapFinalScreen();
        else
            drawUnwrapScreen();
        return PAL_REDRAW;
    case PAL_EV_MOUSEDOWN:
        if (name[0] == 'O' && name[1] == 'K' && name[2] == 0) {
            sayWindowNoLongerNeeded();
            exit(0);
        }
        return PAL_REDRAW;
    case PAL_EV_CLOSED:
        sayWindowNoLongerNeeded();
        return -1;
    default:
        return 1;
    }
}
