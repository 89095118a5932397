// Storage of the presenter's own globals (see presenter.h).
#include "presenter/presenter.h"

int64_t gDemoPackageOffsetBytes[4];
int gDemoPackageVals[PRESENTER_VALS];
char gDemoPackageStrings[PRESENTER_STRING_SLOTS][PRESENTER_STRING_BYTES];
std::atomic<int> gBaseTimestamp{0};
