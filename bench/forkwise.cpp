// Forkwise over a 200-frame 1440 x 900 walk-through with a click on every
// frame, the clicks spread over eight toolbar buttons and a moving one:
// the duplicate removal and the add tests together, with the saved demo.
#include <benchmark/benchmark.h>


#include <cstdio>
#include <string>

#include "editor/package/forkwise.h"
#include "engine/demo_model.h"
#include "support/demo_writer.h"
#include "support/screen_sim.h"
#include "quiet_stdout.h"

namespace {

int gBaseInstrCount = 0;

bool setUp()
{
    static bool done = [] {
        ScreenSimOptions o;
        o.width = 1440;
        o.height = 900;
        o.records = 200;
        std::string dir = demoTestDir("bench_forkwise");
        if (!screenSimWriteDemo(dir, "Sim", o)) return false;
        gInstrCount = 0;
        for (int f = 0; f < gFrameCount; f++) {
            const int slot = f % 9;
            const int left = slot < 8 ? 40 + slot * 60 : 100 + (f * 37) % 1200;
            const int top = slot < 8 ? 40 : 200 + (f * 53) % 600;
            gInstrData[gInstrCount++] = {f, f + 1 < gFrameCount ? -1 : 0, 'L', left, top, left + 48, top + 24};
        }
        gBaseInstrCount = gInstrCount;
        return true;
    }();
    return done;
}

void BM_AddForkwise(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("cannot write the demo");
        return;
    }
    {
        // The worker's traces would bury the results.
        QuietStdout quiet;
        for (auto _ : state) {
            gInstrCount = gBaseInstrCount;
            doAddForkwise();
        }
    }
    state.counters["frames"] = gFrameCount;
    state.counters["added"] = gInstrCount - gBaseInstrCount;
}
BENCHMARK(BM_AddForkwise)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
