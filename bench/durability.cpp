// What durability costs: saving a typical demo's data file (300 frames, 400
// instructions, 200 texts) under its record with the syncs, the same with
// the syncs skipped, and the file alone as older builds wrote it (no record,
// no sync); and copying a demo of a few MB file by file with each file and
// the folder synced, as the library's copy does, beside the same copy
// without the syncs. The folder is TMPDIR's (set it to the disk the demos
// live on: a memory file system syncs nothing).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "quiet_stdout.h"
#include "support/demo_writer.h"

namespace {

namespace fs = std::filesystem;

std::string& benchDir()
{
    static std::string dir = demoTestDir("bench_durability");
    return dir;
}

void fillTypicalDemo()
{
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", benchDir().c_str());
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Typical");
    fs::create_directories(benchDir() + "/Demos/Typical");
    demoInitDatastores();
    gHeaderCount = 4;
    gHeaderData[0] = demoStoreNewTextValue("0,0,1920,1080\r\n");
    for (int i = 1; i < 200; i++) demoStoreNewTextValue(("Step " + std::to_string(i) + ": click Save").c_str());
    gFrameCount = 300;
    for (int i = 0; i < gFrameCount; i++) {
        const int64_t off = (int64_t)i * 70000;
        gFrameData[i] = FrameRecord{DEMO_TEXT_FIRST + i % 199, i, off - off % 700000, off,
                                    i % 3 == 0 ? DEMO_TEXT_FIRST + i % 199 : 0, DEMO_NONE, DEMO_NONE};
    }
    gInstrCount = 400;
    for (int i = 0; i < gInstrCount; i++)
        gInstrData[i] = InstrRecord{i % 300, -1, "LKTMER"[i % 6], i % 1920, i % 1080, 1919, 1079};
}

void saveTypical(benchmark::State& state, bool recorded, bool syncs)
{
    QuietStdout quiet;
    fillTypicalDemo();
    const std::string path = benchDir() + "/Demos/Typical/Typical.DMD";
    pal_TestSkipSyncs(syncs ? 0 : 1);
    for (auto _ : state) {
        const int rc = recorded ? syncFileAndMem(SFAM_SAVE) : demoSaveDataFile(path.c_str());
        if (rc != 1) state.SkipWithError("save failed");
    }
    pal_TestSkipSyncs(0);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) state.counters["file_bytes"] = (double)st.st_size;
}

void BM_SaveTypical_RecordedSynced(benchmark::State& state) { saveTypical(state, true, true); }
void BM_SaveTypical_RecordedNoSync(benchmark::State& state) { saveTypical(state, true, false); }
void BM_SaveTypical_FileOnlyNoSync(benchmark::State& state) { saveTypical(state, false, false); }

// A demo's three files: a recording of state.range(0) MB and two small ones.
void makeSourceDemo(const std::string& folder, long mb)
{
    fs::create_directories(folder);
    std::vector<unsigned char> bytes((size_t)mb << 20);
    uint32_t x = 12345;
    for (unsigned char& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = (unsigned char)(x >> 24);
    }
    const char* names[3] = {"/Source.DMR", "/Source.DMW", "/Source.DMD"};
    const size_t sizes[3] = {bytes.size(), 2000, 40000};
    for (int k = 0; k < 3; k++) {
        FILE* f = fopen((folder + names[k]).c_str(), "wb");
        if (!f) return;
        fwrite(bytes.data(), 1, sizes[k], f);
        fclose(f);
    }
}

void copyDemo(benchmark::State& state, bool syncs)
{
    const std::string from = benchDir() + "/Demos/Source", to = benchDir() + "/Demos/Copy";
    makeSourceDemo(from, state.range(0));
    const char* exts[3] = {".DMR", ".DMW", ".DMD"};
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(to);
        state.ResumeTiming();
        if (!fs::create_directory(to)) state.SkipWithError("no folder");
        for (const char* ext : exts) {
            const std::string a = from + "/Source" + ext, b = to + "/Copy" + ext;
            if (pal_CopyOrAppendFile(a.c_str(), b.c_str(), 0, nullptr) != PAL_COPY_DONE)
                state.SkipWithError("copy failed");
            if (syncs && pal_SyncPath(b.c_str()) != 1) state.SkipWithError("sync failed");
        }
        if (syncs && pal_SyncPath(to.c_str()) != 1) state.SkipWithError("sync failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (state.range(0) << 20));
}

void BM_CopyDemo_Synced(benchmark::State& state) { copyDemo(state, true); }
void BM_CopyDemo_NoSync(benchmark::State& state) { copyDemo(state, false); }

BENCHMARK(BM_SaveTypical_RecordedSynced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveTypical_RecordedNoSync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveTypical_FileOnlyNoSync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyDemo_Synced)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyDemo_NoSync)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
