// The mouse-button watcher of a capture run: it notices a press of the left
// or right button so that the grabber writes a click record, and ends by
// itself once the capture screen stops the run.
#include "editor/capture/capture.h"

namespace {

// Long enough to cost nothing, short enough that a stop or a button held
// since before the run is noticed at once.
const int kWatchSliceMs = 10;

void notePress(int pressed) {
    // Only the grabber takes the flag back to 0, after both buttons were
    // released: a held button is one click.
    if (gClickDuringRecFlag.load() == 0 && (pressed || (gCaptureSys.buttons() & 3) != 0))
        gClickDuringRecFlag.store(1);
}

}  // namespace

void checkForClicksDuringCapture() {
    while (gCaptureOn.load() == 1) {
        int pressed = 0;
        if (gCaptureSys.waitPress)
            pressed = gCaptureSys.waitPress(kWatchSliceMs);
        else
            pal_ForfeitThreadExecution();
        notePress(pressed);
    }
    // The press on "Pause Capture" stops the run, and the screen may see it
    // before this loop did: one last look, so that it is the run's last
    // click record and the clean-up drops that press rather than the
    // author's last click in the application.
    notePress(gCaptureSys.waitPress ? gCaptureSys.waitPress(0) : 0);
    gClickWatcherRunning.store(0);
}
