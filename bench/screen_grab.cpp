// One capture pass at the screen's size: the grab of the whole screen and
// its conversion to 3-byte B, G, R rows (needs an X display; 1920x1080 is
// the size the timing goal is set for).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

#include "platform/pal.h"

static void BM_ScreenToBGR(benchmark::State& state)
{
    Display* dpy = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!dpy) {
        state.SkipWithError("no X display");
        return;
    }
    int size[2] = {DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))};
    XCloseDisplay(dpy);
    std::vector<unsigned char> bgr(static_cast<size_t>(size[0]) * size[1] * 3);
    if (pal_ScreenToBGRbuffer(bgr.data(), size) != 1) {
        state.SkipWithError("the grab refused the screen's size");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pal_ScreenToBGRbuffer(bgr.data(), size));
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size[0] * size[1] * 4);
}
BENCHMARK(BM_ScreenToBGR)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
