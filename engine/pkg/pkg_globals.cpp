// Storage for the globals of pkg_globals.h.
#include "pkg_globals.h"

char gPackageName[PAL_TEXTHOLDER];
char gPackageNotes[PAL_TEXTHOLDER];
std::atomic<int> gPackageStepNumber{0};
