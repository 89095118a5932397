// Globals of packaging and unwrapping that several programs share: the
// program folder, the package name and notes, and the packaging step.
#pragma once

#include <atomic>

#include "platform/pal.h"

// The program folder followed by "/": each program that uses the system
// files (editor, presenter) defines it; the unwrapper does not need it.
extern char gPathToFiles[PAL_PATH_MAX];
// The package name (typed on the packaging screen, or read from a payload's
// trailer) and the splash notes; sized like a text field so that a field's
// whole text always fits.
extern char gPackageName[PAL_TEXTHOLDER];
extern char gPackageNotes[PAL_TEXTHOLDER];
// The packaging worker's step (1 to 5), read by the packaging screens.
extern std::atomic<int> gPackageStepNumber;
