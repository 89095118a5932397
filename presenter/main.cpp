// The presenter program's entry: the platform layer, the program folder, the
// package, then the loop of windows. Kept apart so that each platform's build
// puts its own entry around the same presenter code.
#include <cstdio>
#include <cstring>

#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "presenter/presenter.h"

char gPathToFiles[PAL_PATH_MAX];

int main() {
    pal_InitPAL();
    size_t n = strlen(gpal_ProgPath);
    // Every path the presenter builds starts with the folder; a cut one would
    // name some other place.
    if (n + 2 > sizeof gPathToFiles)
        pkgFatal("Path Too Long",
                 "The folder holding the program has a path too long to be used. Please move "
                 "the program to a folder with a shorter path.");
    memcpy(gPathToFiles, gpal_ProgPath, n);
    gPathToFiles[n] = '/';
    gPathToFiles[n + 1] = 0;
    setDemoParams();
    loadMetaData();
    presenterRun();
}
