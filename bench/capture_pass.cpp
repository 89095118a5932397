// One pass of the capture's grabber at 1920x1080: the grab of the whole
// screen into the spare picture and the search for the changed rectangle
// against the reference (the goal is well under 30 ms a pass). The grab
// needs an X display of that size; the search alone is also timed on
// pictures that differ at opposite corners, its slowest case.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/capture/capture.h"
#include "engine/demo_model.h"

namespace {

const int kW = 1920, kH = 1080;

struct Pictures {
    std::vector<unsigned char> a, b;
    Pictures(int w, int h) : a((size_t)w * h * 3, 0x40), b((size_t)w * h * 3, 0x40) {
        gFrameSize[0] = w;
        gFrameSize[1] = h;
        gRecBuff1 = a.data();
        gRecBuff2 = b.data();
    }
    ~Pictures() { gRecBuff1 = gRecBuff2 = nullptr; }
};

void BM_GrabAndCompare(benchmark::State& state) {
    Display* dpy = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!dpy) {
        state.SkipWithError("no X display");
        return;
    }
    int size[2] = {DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))};
    XCloseDisplay(dpy);
    Pictures p(size[0], size[1]);
    if (pal_ScreenToBGRbuffer(gRecBuff1, size) != 1) {
        state.SkipWithError("the grab refused the screen's size");
        return;
    }
    PalRect r;
    for (auto _ : state) {
        pal_ScreenToBGRbuffer(gRecBuff2, size);
        getBuffDeltaRect(91, &r);
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(std::to_string(size[0]) + "x" + std::to_string(size[1]));
}
BENCHMARK(BM_GrabAndCompare)->Unit(benchmark::kMillisecond);

void BM_CompareChangedCorners(benchmark::State& state) {
    Pictures p(kW, kH);
    p.b[0] ^= 1;                            // top left
    p.b[p.b.size() - 1] ^= 1;               // bottom right: every row is searched
    PalRect r;
    for (auto _ : state) {
        getBuffDeltaRect(101, &r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CompareChangedCorners)->Unit(benchmark::kMillisecond);

void BM_CompareSmallChange(benchmark::State& state) {
    Pictures p(kW, kH);
    for (int y = 500; y < 520; y++) p.b[((size_t)y * kW + 900) * 3 + 1] ^= 1;   // a caret
    PalRect r;
    for (auto _ : state) {
        getBuffDeltaRect(91, &r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CompareSmallChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
