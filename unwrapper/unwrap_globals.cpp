// The unwrapper's globals shared between its window and its worker.
#include "unwrapper/unwrapper.h"

int gVTPonlyFlag = 0;
char gPackageFullPath[PAL_PATH_MAX];
std::atomic<int> gUnwrapNameKnown{0};
std::atomic<int> gUnwrapFinished{0};
