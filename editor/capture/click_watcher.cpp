// The mouse-button watcher of a capture run: it notices a press of the left
// or right button so that the grabber writes a click record, and ends by
// itself once the capture screen stops the run.
#include "editor/capture/capture.h"

void checkForClicksDuringCapture() {
    while (gCaptureOn.load() == 1) {
        // Only the grabber takes the flag back to 0, after both buttons were
        // released: a held button is one click.
        if (gClickDuringRecFlag.load() == 0 && (gCaptureSys.buttons() & 3) != 0)
            gClickDuringRecFlag.store(1);
        pal_ForfeitThreadExecution();
    }
}
