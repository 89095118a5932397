// Abstraction of a 300-record 1920 x 1080 capture: the loading of screen 30
// alone, and the loading followed by the whole background abstraction
// (run thinning, box refits, naming).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "editor/capture/abstract.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "support/demo_writer.h"
#include "support/screen_sim.h"

namespace {

// Writes the capture once: TempCapture.DMR in a fresh working folder, no
// window lines (the crop is the whole screen, the largest the work can be).
bool prepare() {
    static bool done = [] {
        std::string dir = demoTestDir("bench_abstraction");
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        abstractTempCapturePath(gCurrRecName, sizeof gCurrRecName, ".DMR");
        abstractTempCapturePath(gCurrWinName, sizeof gCurrWinName, ".DMW");
        FILE* f = fopen(gCurrRecName, "wb");
        if (f == nullptr) return false;
        setvbuf(f, nullptr, _IOFBF, 1 << 22);
        ScreenSimOptions o;
        o.records = 300;
        o.switchEvery = 25;   // a click on a new screen now and then
        bool ok = true;
        screenSimRun(o, [&](const CaptureRecord& r, const unsigned char* screen) {
            ok = ok && recWriteRecord(f, &r, screen) == REC_OK;
        });
        return fclose(f) == 0 && ok;
    }();
    return done;
}

void load() {
    gFrameSize[0] = -1;
    getCropBestGuessAndLoadFramesToMem();
}

void BM_LoadFrames(benchmark::State& state) {
    if (!prepare()) {
        state.SkipWithError("cannot write the capture");
        return;
    }
    for (auto _ : state) load();
    state.counters["frames"] = gFrameCount;
}
BENCHMARK(BM_LoadFrames)->Unit(benchmark::kMillisecond);

void BM_WholeAbstraction(benchmark::State& state) {
    if (!prepare()) {
        state.SkipWithError("cannot write the capture");
        return;
    }
    for (auto _ : state) {
        load();
        completeAbstractionBackground();
    }
    state.counters["frames_left"] = gFrameCount;
    state.counters["instructions"] = gInstrCount;
}
BENCHMARK(BM_WholeAbstraction)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
