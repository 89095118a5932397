// Fuzz target: the settings file next to the presenter (VTP_set.txt) of any
// content, with a good package in the program folder; the package it names
// (or the bundle's, or none) is then read as the presenter reads it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "fuzz/harness.h"
#include "presenter/presenter.h"

namespace {

void readPackage()
{
    setDemoParams();
    loadMetaData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string settings = [] {
        pal_InitPAL();
        const std::string& dir = fuzzScratchDir();
        const std::vector<unsigned char> pkg = fuzzSmallPackage(dir);
        if (pkg.empty() || !fuzzWriteBytes(dir + "/package.VTP", pkg)) abort();
        fuzzSaveSeedText("named", ">package.VTP\r\n");
        fuzzSaveSeedText("no_guides", "^>package.VTP\r\n");
        fuzzSaveSeedText("bundle", "");
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        snprintf(gpal_AppPath, sizeof gpal_AppPath, "%s/", dir.c_str());
        return dir + "/VTP_set.txt";
    }();
    if (!fuzzWriteFile(settings, data, size)) return 0;
    gpal_PlatformFlag = 25;
    memset(gDemoPackageVals, 0, sizeof gDemoPackageVals);
    if (fuzzGuard(readPackage)) {
        if (gDemoPackageVals[2] != 0 && gDemoPackageVals[2] != 1) abort();
        if (strnlen(gDemoFilePath, sizeof gDemoFilePath) >= sizeof gDemoFilePath) abort();
    }
    return 0;
}
