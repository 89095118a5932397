// Before a demo is packaged, the frames no path of the demo can lead to are
// deleted from the loaded demo.
#pragma once

// Keeps frame 0, the home frame and every frame reachable from them through
// instruction targets ("next frame" included); deletes the rest from the
// tables. Runs on the packaging worker and publishes gProgressDecaPercent
// (50, 70, 100, then 1000).
void scrubUnreachableFrames();
