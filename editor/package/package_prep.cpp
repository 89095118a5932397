// The packaging workers: the preparation that step 1 runs while the author
// types (unreachable-frame scrub, flow data, row pool) and the bookkeeping
// that lets a screen know its worker has returned.
#include <cstdio>

#include "editor/package/package_screens.h"
#include "editor/package/scrub_unreachable.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

std::atomic<int> gPackageWorkerRunning{0};

namespace {

void (*sWorker)() = nullptr;

void runWorker()
{
    void (*worker)() = sWorker;
    if (worker) worker();
    gPackageWorkerRunning = 0;
}

void beginStep(int step)
{
    gPackageStepNumber = step;
    gProgressDecaPercent = 0;
}

}  // namespace

void startPackageWorker(void (*worker)())
{
    sWorker = worker;
    gPackageWorkerRunning = 1;
    if (pal_BeginThread(runWorker) != 0) {
        // No thread: the screen must not wait for a worker that never ran.
        gPackageWorkerRunning = 0;
    }
}

void doStandardPackage()
{
    beginStep(1);
    scrubUnreachableFrames();
    beginStep(2);
    // A refusal has shown its alert and left its code in gProgressDecaPercent.
    if (writeFlowDataTmpFile() < 0) return;
    beginStep(3);
    buildStackAndLinePointerFiles();
}

void doKeynotePackage()
{
    doStandardPackage();
}
