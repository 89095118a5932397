// The full-simulation import over a 300-frame 1920 x 1080 walk-through with
// 50 clicks (dock icons and menu-bar titles, which come back on many
// frames): rebuilding the demo from the script, copying every click to the
// frames that look the same, and saving it.
#include <benchmark/benchmark.h>


#include <cstdio>
#include <string>

#include "editor/package/simscript_screens.h"
#include "engine/demo_model.h"
#include "support/demo_writer.h"
#include "support/screen_sim.h"
#include "quiet_stdout.h"

namespace {

const int kFrames = 300, kClicks = 50;

bool setUp()
{
    static bool done = [] {
        ScreenSimOptions o;
        o.records = kFrames;
        std::string dir = demoTestDir("bench_simscript");
        if (!screenSimWriteDemo(dir, "Sim", o)) return false;
        std::string script = "FirstFrame,0\r\n";
        // Frame 0 waits for every other frame, which names them all without
        // giving any of them a wait of its own.
        for (int n = 1; n < kFrames; n++) script += "Timer,0," + std::to_string(n) + ",100\r\n";
        const int W = o.width, H = o.height;
        for (int k = 0; k < kClicks; k++) {
            const int source = 1 + (k * 37) % (kFrames - 1);
            const int target = 1 + (source + 1) % (kFrames - 1);
            int l, t, r, b;
            if (k % 2 == 0) {
                // A dock icon with a little of the dock around it.
                const int i = (k / 2) % 14;
                l = W / 2 - 390 + i * 56 - 3;
                t = H - 58 - 3;
                r = l + 54;
                b = t + 54;
            } else {
                // A menu-bar title.
                const int i = (k / 2) % 8;
                l = 16 + i * 90;
                t = 2;
                r = l + 60;
                b = 20;
            }
            char line[160];
            snprintf(line, sizeof line, "Click,0,9999,%d,_,%d,%d,%d,%d,%d,9,9,9,9\r\n", target, source, l, t, r, b);
            script += line;
        }
        const std::string path = dir + "/Demos/Sim/FullSimGen.txt";
        FILE* f = fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        const bool written = fwrite(script.data(), 1, script.size(), f) == script.size();
        return fclose(f) == 0 && written;
    }();
    return done;
}

void BM_FullSimImport(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("cannot write the demo");
        return;
    }
    {
        // The worker's traces would bury the results.
        QuietStdout quiet;
        for (auto _ : state) doFullSim1();
    }
    int clicks = 0;
    for (int r = 0; r < gInstrCount; r++) clicks += gInstrData[r].type == 'L';
    state.counters["frames"] = gFrameCount;
    state.counters["clicks"] = clicks;
}
BENCHMARK(BM_FullSimImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
