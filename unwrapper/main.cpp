// The unwrapper program: one window that turns the payload behind this
// program into a presenter with its package (or, with any argument, into the
// package file alone).
#include "unwrapper/unwrapper.h"

int main(int argc, char** argv)
{
    (void)argv;
    pal_InitPAL();
    gVTPonlyFlag = argc > 1 ? 1 : 0;
    pal_RunWindow(1, -1, -1, 700, 250, "Building the Demo", unwrapHandler);
    return 0;
}
