// Row pool over 1000 frames of a 1920 x 1080 screen recording (mostly still,
// small changes, an occasional switch to another screen). Goals: at least
// 1 GB/s of frame pixels (the run under 7 s) and resident memory under 200 MB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/screen_sim.h"
#include "quiet_stdout.h"

namespace {

ScreenSimOptions gSim;
std::string gWork;

void setUp()
{
    if (!gWork.empty()) return;
    gWork = demoTestDir("bench_rowpool");
    screenSimWriteDemo(gWork, "Sim", gSim);
}

void BM_RowPool(benchmark::State& state)
{
    setUp();
    int rc = 0;
    {
        // The builder's per-frame traces would bury the results.
        QuietStdout quiet;
        for (auto _ : state) rc = buildStackAndLinePointerFiles();
    }
    if (rc != POOL_DONE) state.SkipWithError("the row pool refused the demo");
    const double frameBytes = (double)gSim.width * gSim.height * 3;
    state.SetBytesProcessed((int64_t)(state.iterations() * gFrameCount * frameBytes));
    std::string folder = gWork + "/Demos/Sim/";
    double stack = (double)pkgFileSize((folder + "tmpStackDat.tmp").c_str());
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    state.counters["frames"] = gFrameCount;
    state.counters["pool_rows"] = stack / (gSim.width * 3.0);
    state.counters["stack_MB"] = stack / 1e6;
    state.counters["peak_rss_MB"] = ru.ru_maxrss / 1024.0;
}
BENCHMARK(BM_RowPool)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
