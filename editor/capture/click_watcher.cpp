// The mouse-button watcher of a capture run: it notices a press of the left
// or right button so that the grabber writes a click record, and ends by
// itself once the capture screen stops the run.
#include "editor/capture/capture.h"

namespace {

// While nothing is pressed the watcher sleeps until a press comes (waking
// now and then to see whether the run was stopped); while a click is being
// taken it looks often, so that a button pressed again right after the
// grabber let the last click go is noticed at once.
const int kIdleSliceMs = 100;
const int kClickSliceMs = 5;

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
            pressed = gCaptureSys.waitPress(gClickDuringRecFlag.load() == 0 ? kIdleSliceMs
                                                                            : kClickSliceMs);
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
