// One click in the presenter (KRY) on a 1920 x 1080 package: the click is
// matched, the next frame assembled from the package's rows, its boxes and
// note drawn and the picture copied into the window's buffer; and the frame
// assembly alone. Each runs with near rows read together (the presenter's
// own path) and with one seek and read per row.
#include <benchmark/benchmark.h>


#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "presenter/presenter.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/present_pkg.h"
#include "quiet_stdout.h"

namespace {

const int kW = 1920, kH = 1080;


// A package of four full-screen frames in which frames 0 and 1 lead to each
// other through one click box.
bool preparePackage() {
    static bool ready = false, ok = false;
    if (ready) return ok;
    ready = true;
    QuietStdout quiet;
    pal_InitPAL();
    std::string dir = demoTestDir("bench_kry");
    DemoWriterOptions opt = demoCroppedOptions(4, kW, kH, 0, 0, kW, kH);
    opt.keepPictures = false;
    WrittenDemo demo;
    ok = demoWrite(dir, "Bench", opt, &demo) && presentTestWriteBranding(dir, BrandingSpec());
    if (!ok) return false;
    gInstrCount = 2;
    for (int f = 0; f < 2; f++) gInstrData[f] = InstrRecord{f, 1 - f, 'L', 800, 400, 1000, 500};
    for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
    snprintf(gPackageName, sizeof gPackageName, "Bench");
    gPackageNotes[0] = 0;
    memset(gPlayerFlags, 0, sizeof gPlayerFlags);
    std::vector<unsigned char> pkg;
    std::string path = dir + "/package.VTP";
    ok = presentTestBuildPackage(&pkg) && pkgTestWrite(path, pkg);
    if (!ok) return false;
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", path.c_str());
    gDemoPackageOffsetBytes[0] = 0;
    gDemoPackageVals[2] = 0;
    loadMetaData();
    ok = gCropSize[2] == kW && gCropSize[3] == kH && gFrameCount == 4;
    return ok;
}

void clickToNextFrame(benchmark::State& state, bool rowByRow) {
    if (!preparePackage()) {
        state.SkipWithError("package could not be written or read");
        return;
    }
    gPresenterReadRowByRow = rowByRow;
    gDemoScale = 1000;
    for (int k = 0; k < 30; k++) gPlayerFlags[k] = 0;
    gPlayerFlags[0] = gPlayerFlags[2] = gPlayerFlags[4] = 1;
    PalEvent click = {101, 900, 450, 0};
    {
        QuietStdout quiet;
        pal_TestAttachHandler(kW, kH, runDemoHandler);
        for (auto _ : state) {
            int before = gCurrShownFrame;
            if (pal_TestSendEvent(click) != 11 || gCurrShownFrame == before) {
                state.SkipWithError("the click did not reach the next frame");
                break;
            }
        }
        pal_TestDetach();
        pal_DestroyWinBuff(1);
    }
    gPresenterReadRowByRow = false;
}

void assembleFrames(benchmark::State& state, bool rowByRow) {
    if (!preparePackage()) {
        state.SkipWithError("package could not be written or read");
        return;
    }
    gPresenterReadRowByRow = rowByRow;
    pal_InitWinBuf(1, kW, kH);
    int f = 0;
    for (auto _ : state) {
        pkgFrameToBuff(f);
        f = (f + 1) % gFrameCount;
    }
    pal_DestroyWinBuff(1);
    gPresenterReadRowByRow = false;
}

void BM_KryClick(benchmark::State& s) { clickToNextFrame(s, false); }
void BM_KryClick_RowByRow(benchmark::State& s) { clickToNextFrame(s, true); }
void BM_KryFrameRead(benchmark::State& s) { assembleFrames(s, false); }
void BM_KryFrameRead_RowByRow(benchmark::State& s) { assembleFrames(s, true); }

BENCHMARK(BM_KryClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KryClick_RowByRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KryFrameRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KryFrameRead_RowByRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
