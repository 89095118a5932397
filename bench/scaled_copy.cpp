// The smoothed scaled copy into a 1920 x 1080 buffer 0 (shrinking and
// growing, and the exact copy at equal size), and text measuring, which text
// fitting calls for every candidate line.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/pal.h"
#include "platform/pal_internal.h"

namespace {

void prepare(int srcW, int srcH)
{
    pal_ResetBuffers();
    pal_InitWinBuf(0, 1920, 1080);
    pal_InitWinBuf(1, srcW, srcH);
    unsigned char* p = gpal_ImageBuffBits[1];
    for (size_t i = 0; i < (size_t)srcW * srcH * 4; i++)
        p[i] = (unsigned char)(i * 2654435761u >> 24);
}

// Source size from the arguments, drawn at the destination size (both within
// buffer 0).
void BM_ScaledCopy(benchmark::State& state)
{
    int srcW = (int)state.range(0), srcH = (int)state.range(1);
    int dstW = (int)state.range(2), dstH = (int)state.range(3);
    prepare(srcW, srcH);
    PalRect r = {0, 0, dstW, dstH};
    for (auto _ : state) {
        pal_ScaleBufferOntoMainBuffer(1, &r);
        benchmark::ClobberMemory();
    }
    pal_ResetBuffers();
}
BENCHMARK(BM_ScaledCopy)
    ->Args({1920, 1080, 1920, 1080})   // equal size
    ->Args({1920, 1080, 1280, 720})    // to 0.667
    ->Args({2880, 1620, 1920, 1080})   // to 0.667, filling buffer 0
    ->Args({1536, 864, 1920, 1080})    // to 1.25, filling buffer 0
    ->Args({1280, 720, 1600, 900})     // to 1.25
    ->Unit(benchmark::kMillisecond);

void BM_TextWidth(benchmark::State& state)
{
    pal_ResetFontTable();
    const char* line = "The quick brown fox jumps over the lazy dog, then saves a copy";
    pal_GetTextWidth(line, 2);
    for (auto _ : state) benchmark::DoNotOptimize(pal_GetTextWidth(line, (int)state.range(0)));
}
BENCHMARK(BM_TextWidth)->Arg(2)->Arg(6);

}  // namespace

BENCHMARK_MAIN();
