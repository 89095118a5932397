// Fuzz target: a package of any content played as the Windows presenter
// finds one behind its own program: the marker scan, the header, the
// strings, the flow data, the branding values, then the presenting screen
// on a small desktop with a click, a key and the wait timer, every frame
// shown assembled from the pointer table and the row stack.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/demo_model.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/pkg_globals.h"
#include "fuzz/harness.h"
#include "platform/pal_test.h"
#include "presenter/presenter.h"

namespace {

void readPackage()
{
    setDemoParams();
    loadMetaData();
    for (int n = 0; n < 40; n++) getBrandingVal(gDemoFilePath, gDemoPackageOffsetBytes[2], n);
}

void present()
{
    gDemoScale = presenterScaleFor(50, 320, 240);
    const int w = (int)((int64_t)gCropSize[2] * gDemoScale / 1000);
    const int h = (int)((int64_t)gCropSize[3] * gDemoScale / 1000);
    pal_TestAttachHandler(w > 0 ? w : 1, h > 0 ? h : 1, runDemoHandler);
    pal_TestSendEvent({PAL_EV_MOUSEDOWN, w / 2, h / 2, 0});
    pal_TestSendEvent({PAL_EV_KEY, 0, 0, 13});
    pal_TestSendEvent({PAL_EV_TIMER, 1, 0, 0});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        pal_InitPAL();
        const std::string& dir = fuzzScratchDir();
        // No settings file in the program folder: the package is looked for
        // behind the program itself.
        if (getenv("VT_FUZZ_SEEDS")) {
            std::vector<unsigned char> pkg = fuzzSmallPackage(dir);
            fuzzSaveSeed("package.VTP", pkg);
            // The Windows presenter: a program, the marker, the package.
            std::vector<unsigned char> exe(64, 'x');
            unsigned char marker[PAYLOAD_MARKER_LEN];
            pkgBuildPayloadMarker(marker);
            exe.insert(exe.end(), marker, marker + PAYLOAD_MARKER_LEN);
            exe.insert(exe.end(), pkg.begin(), pkg.end());
            fuzzSaveSeed("KRX.exe", exe);
        }
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        return dir + "/KRX.exe";
    }();
    if (!fuzzWriteFile(path, data, size)) return 0;
    gpal_PlatformFlag = 10;
    snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s", path.c_str());
    memset(gDemoPackageVals, 0, sizeof gDemoPackageVals);
    gFrameCount = 0;
    gInstrCount = 0;
    if (!fuzzGuard(readPackage)) return 0;

    if (gFrameCount < 0 || gFrameCount > DEMO_MAX_FRAMES) abort();
    if (gInstrCount < 0 || gInstrCount > DEMO_MAX_INSTRS) abort();
    if (gCropSize[2] < 1 || gCropSize[2] > PRESENTER_MAX_SIDE) abort();
    if (gCropSize[3] < 1 || gCropSize[3] > PRESENTER_MAX_SIDE) abort();
    if (gFrameCount > 0) fuzzGuard(present);
    pal_TestDetach();
    pal_DestroyWinBuff(1);
    return 0;
}
