// Packaging a demo: the step-1 screens (name, splash notes, options, while
// the preparation runs on a worker), the step-2 screens (writing the wrapped
// files) and the preparation workers.
#pragma once

#include <atomic>

#include "platform/pal.h"

// Installed by the demo start screen's "Simulation" and "Keynote" buttons.
int packageStep1Handler(PalEvent* event, char* name);
int keynoteStep1Handler(PalEvent* event, char* name);
// Installed by step 1 once a name is accepted and the preparation is done.
int packageStep2Handler(PalEvent* event, char* name);
int keynoteStep2Handler(PalEvent* event, char* name);

// The preparation (scrub, flow data, row pool) under gPackageStepNumber 1 to
// 3; identical for both kinds. They stop at the first step that refuses.
void doStandardPackage();
void doKeynotePackage();

// 1 from the start of a packaging worker until it returns: a screen that
// leaves (Cancel) waits on it before the demo tables are loaded again, and
// no second worker is started beside a running one.
extern std::atomic<int> gPackageWorkerRunning;

// Starts the worker on a new thread with gPackageWorkerRunning set.
void startPackageWorker(void (*worker)());

// The preparation's progress in the band: "Package Prep (step 1 of 2) -
// %.1f %% complete", the three steps weighted so that the row pool fills
// 2 % to 100 %.
void drawPackagePrepProgress();
// The same line for a step and progress the caller has already read.
void drawPackagePrepProgress(int step, int progress);
