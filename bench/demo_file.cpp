// Saving and loading the demo data file at its largest tables: 90,000 frames
// and 149,999 instructions; and loading a small demo (what the demo-data fuzz
// target does at every input), beside the same load after every slot of the
// text store has been freed one by one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "support/demo_writer.h"
#include "quiet_stdout.h"

namespace {

// Two fill functions build synthetic demos in the global tables, and the benchmarks save them with
// syncFileAndMem(1) or load them back with syncFileAndMem(2), where a result of 1 counts as
// success. The path globals, set by the fills, name the file both directions use. The large fill
// takes effect once per process, while the small one rebuilds and saves its demo on every call.
void fillLargeDemo()
{
    static bool done = false;
    if (done) return;
    done = true;
    std::string dir = demoTestDir("bench_dmd");
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", dir.c_str());
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Large");
    std::string folder = dir + "/Demos/Large";
    if (system(("mkdir -p '" + folder + "'").c_str()) != 0) return;

    demoInitDatastores();
    gHeaderCount = 4;
    gHeaderData[0] = demoStoreNewTextValue("0,0,1920,1080\r\n");
    int note = demoStoreNewTextValue("Click Save to keep your changes.");
    gFrameCount = 90000;
    // Frames come in groups of ten with a common base: for i = 25, off is 1,750,000 and the base
    // 1,400,000. The 64-bit cast is needed because the last offset, 6,299,930,000, exceeds 32
    // bits.
    for (int i = 0; i < gFrameCount; i++) {
        int64_t off = (int64_t)i * 70000;
        gFrameData[i] = FrameRecord{i % 10 == 0 ? note : 0, i, off - off % 700000, off, i % 7 == 0 ? note : 0,
                                    i % 3 == 0 ? DEMO_NONE : i % 500, DEMO_NONE};
    }
    gInstrCount = DEMO_MAX_INSTRS;
    // Frame numbers wrap at 90,000, so instruction 90,000 belongs to frame 0 again and frames 0 to
    // 59,998 get two each.
    for (int i = 0; i < gInstrCount; i++)
        gInstrData[i] = InstrRecord{i % 90000, i % 5 == 0 ? i % 90000 : -1, "LKTMER"[i % 6], i % 1920, i % 1080, 1919, 1079};
}

void BM_SaveLargeDemo(benchmark::State& state)
{
    fillLargeDemo();
    QuietStdout quiet;
    for (auto _ : state) benchmark::DoNotOptimize(syncFileAndMem(1));
}

void BM_LoadLargeDemo(benchmark::State& state)
{
    fillLargeDemo();
    QuietStdout quiet;
    // Saved outside the timed loop, so a file exists even when the save benchmark is filtered out.
    syncFileAndMem(1);
    for (auto _ : state) {
        int rc = syncFileAndMem(2);
        if (rc != 1) state.SkipWithError("load failed");
    }
}

void fillSmallDemo()
{
    std::string dir = demoTestDir("bench_dmd_small");
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", dir.c_str());
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Small");
    std::string folder = dir + "/Demos/Small";
    if (system(("mkdir -p '" + folder + "'").c_str()) != 0) return;
    demoInitDatastores();
    gHeaderCount = 4;
    gHeaderData[0] = demoStoreNewTextValue("0,0,1920,1080\r\n");
    gFrameCount = 3;
    for (int i = 0; i < gFrameCount; i++)
        gFrameData[i] = FrameRecord{demoStoreNewTextValue("Frame"), i, 0, (int64_t)i * 70000, 0, DEMO_NONE, DEMO_NONE};
    gInstrCount = 3;
    for (int i = 0; i < gInstrCount; i++) gInstrData[i] = InstrRecord{i, -1, 'L', 10, 10, 90, 90};
    syncFileAndMem(1);
}

void loadSmall(benchmark::State& state, bool freeEverySlot)
{
    QuietStdout quiet;
    fillSmallDemo();
    for (auto _ : state) {
        if (freeEverySlot) {
            // This walk is inside the timed loop, so its cost is the difference between the two
            // small benchmarks.
            for (int i = 0; i < DEMO_TEXT_SLOTS; i++) gTxtRecData[i][0] = gTxtRecData[i][1] = 0;
            benchmark::ClobberMemory();
        }
        if (syncFileAndMem(2) != 1) state.SkipWithError("load failed");
    }
}

void BM_LoadSmallDemo(benchmark::State& state) { loadSmall(state, false); }
void BM_LoadSmallDemo_FreeingEverySlot(benchmark::State& state) { loadSmall(state, true); }

BENCHMARK(BM_LoadSmallDemo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSmallDemo_FreeingEverySlot)->Unit(benchmark::kMicrosecond);
// The large cases must run after the small ones: the large fill's guard would not restore tables
// the small fill had replaced.
BENCHMARK(BM_SaveLargeDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargeDemo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
