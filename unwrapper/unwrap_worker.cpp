// The unwrapping worker: reads the package name and the frame size from the
// payload behind this program, writes the outputs, and reports on the
// console. The window learns of the end only through gUnwrapFinished.
#include <cstdio>
#include <cstring>

#include "engine/demo_model.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "unwrapper/unwrapper.h"

namespace {

// The table holds 32-bit values; a frame size that large is refused by the
// expander anyway, so keeping it within an int loses nothing.
int tableSize(int n)
{
    int64_t v = getLongLongValue(n);
    return v > 1000000 ? 1000000 : (int)v;
}

}  // namespace

void doUnwrap()
{
    setWrapStart();
    // Read into a buffer of our own first: the window draws gPackageName
    // only once gUnwrapNameKnown says it is complete.
    char name[WRAP_NAME_MAX + 1];
    getTrailingString(name);
    memcpy(gPackageName, name, strlen(name) + 1);
    gUnwrapNameKnown = 1;
    gCropSize[0] = 0;
    gCropSize[1] = 0;
    gCropSize[2] = tableSize(14);
    gCropSize[3] = tableSize(15);

    printf("\n\nVantorile is Creating the Demo - please wait...");
    fflush(stdout);
    makeSingleFilePackage();
    printf("\r%62s", "");
    fflush(stdout);
    printf("\n\n'%s' is ready to present", name);
    fflush(stdout);

    gCurrProgress = 100;
    gUnwrapFinished = 1;
}
