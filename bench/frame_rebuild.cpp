// Frame rebuild at 1920 x 1080: the usual case (a full record and ten small
// changes) and the worst the capture allows (91 half-screen changes after a
// full record). Each case runs twice: reading only the rows no later
// record covers (the rebuild's own path) and replaying every record whole.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/recgen.h"

namespace {

// Two recordings are generated on first use and kept for the process, and each timed pass rebuilds
// the last frame of one of them from offset 0. One path rebuilds the whole screen into window
// buffer 1, the other a centred crop into plain memory. The EveryRecord variants run the same code
// with a global switch set around it.
const int W = 1920, H = 1080;

struct Recording {
    std::string path;
    int64_t lastOffset = 0;
};

Recording make(const char* tag, const std::vector<RecGenStep>& steps)
{
    GenRecording g = recgenBuild(W, H, steps, false);
    Recording r;
    r.path = demoTestDir(tag) + "/bench.DMR";
    recgenWriteFile(g, r.path);
    // The last record's offset is the frame to rebuild, so a pass has to take account of every
    // change in the file.
    r.lastOffset = g.offsets.back();
    return r;
}

const Recording& smallChanges()
{
    // The static is filled on the first call, before the caller's timed loop starts, and the
    // returned reference stays valid for later benchmarks.
    static Recording r = [] {
        std::vector<RecGenStep> steps;
        for (int i = 0; i < 10; i++) {
            RecGenStep s;
            // The steps of 150 and 90 pixels exceed the 120 x 40 size, so no change hides another.
            // The last one ends at 1570, 930, inside the screen.
            s.x = 100 + i * 150, s.y = 80 + i * 90, s.w = 120, s.h = 40, s.seed = 10 + i;
            steps.push_back(s);
        }
        return make("bench_rb_small", steps);
    }();
    return r;
}

const Recording& halfScreenChanges()
{
    static Recording r = [] {
        std::vector<RecGenStep> steps;
        for (int i = 0; i < 91; i++) {
            RecGenStep s;
            // Even steps paint the left half and odd ones the right. Steps 89 and 90 together
            // cover the whole screen, so the final picture depends on only these two of the 92
            // records.
            s.x = (i % 2) * (W / 2), s.y = 0, s.w = W / 2, s.h = H, s.seed = 100 + i;
            steps.push_back(s);
        }
        return make("bench_rb_half", steps);
    }();
    return r;
}

void toBuffer(benchmark::State& state, const Recording& r)
{
    gCropSize[0] = 0;
    gCropSize[1] = 0;
    gCropSize[2] = W;
    gCropSize[3] = H;
    // The buffer is created before the loop and destroyed after it, which keeps both out of the
    // timing.
    pal_InitWinBuf(1, W, H);
    for (auto _ : state) {
        int64_t result = demoRecFrameCroppedToPALbuff(r.path.c_str(), 0, r.lastOffset, 1);
        if (result < 0) state.SkipWithError("rebuild failed");
        benchmark::DoNotOptimize(result);
    }
    pal_DestroyWinBuff(1);
}

void toMemory(benchmark::State& state, const Recording& r)
{
    // The crop leaves 240 columns on either side and 135 rows above and below. At 4 bytes a pixel
    // the output takes 1440 * 810 * 4 = 4,665,600 bytes, and the 4 passed to the rebuild must
    // agree with that size.
    PalRect crop = {240, 135, 1440, 810};
    std::vector<unsigned char> out((size_t)crop.w * crop.h * 4);
    for (auto _ : state) {
        int64_t result = demoRecframeCroppedToMembuff(r.path.c_str(), 0, r.lastOffset, &crop, out.data(), 4, 0);
        if (result < 0) state.SkipWithError("rebuild failed");
        benchmark::DoNotOptimize(out.data());
    }
}

// Runs one case with every record replayed whole, then restores the default.
template <void (*Case)(benchmark::State&, const Recording&), const Recording& (*Rec)()>
void replayingEveryRecord(benchmark::State& s)
{
    gRebuildReplayEveryRecord = true;
    // Rec() is evaluated before Case starts, so generating the recording is not timed even if this
    // variant is the first to ask for it.
    Case(s, Rec());
    gRebuildReplayEveryRecord = false;
}

void BM_FullPlus10SmallChanges_Buffer(benchmark::State& s) { toBuffer(s, smallChanges()); }
void BM_FullPlus10SmallChanges_Memory(benchmark::State& s) { toMemory(s, smallChanges()); }
void BM_FullPlus91HalfScreenChanges_Buffer(benchmark::State& s) { toBuffer(s, halfScreenChanges()); }
void BM_FullPlus91HalfScreenChanges_Memory(benchmark::State& s) { toMemory(s, halfScreenChanges()); }
void BM_FullPlus10SmallChanges_Buffer_EveryRecord(benchmark::State& s)
{
    replayingEveryRecord<toBuffer, smallChanges>(s);
}
void BM_FullPlus10SmallChanges_Memory_EveryRecord(benchmark::State& s)
{
    replayingEveryRecord<toMemory, smallChanges>(s);
}
void BM_FullPlus91HalfScreenChanges_Buffer_EveryRecord(benchmark::State& s)
{
    replayingEveryRecord<toBuffer, halfScreenChanges>(s);
}
void BM_FullPlus91HalfScreenChanges_Memory_EveryRecord(benchmark::State& s)
{
    replayingEveryRecord<toMemory, halfScreenChanges>(s);
}

// Registration order is run order, so each default case is reported directly above its EveryRecord
// twin.
BENCHMARK(BM_FullPlus10SmallChanges_Buffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPlus10SmallChanges_Buffer_EveryRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPlus10SmallChanges_Memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPlus10SmallChanges_Memory_EveryRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPlus91HalfScreenChanges_Buffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPlus91HalfScreenChanges_Buffer_EveryRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPlus91HalfScreenChanges_Memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPlus91HalfScreenChanges_Memory_EveryRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
