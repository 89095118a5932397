// Window copy of buffer 0 at 1920 x 1080: conversion to the visual's layout
// and the put to the X server, whole window and a button-sized rectangle.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/pal.h"
#include "platform/pal_internal.h"

namespace {

bool openFullWindow() {
    static int state = 0;   // 0 not tried, 1 open, -1 unavailable
    if (state) return state == 1;
    state = -1;
    const char* display = getenv("DISPLAY");
    if (!display || !*display) return false;
    pal_InitPAL();
    intptr_t id = palsys_OpenWindow(15, 0, 0, 1920, 1080, "Copy bench");
    if (!id) return false;
    gpal_WinID = id;
    gpal_WinSize[0] = 1920;
    gpal_WinSize[1] = 1080;
    gpal_WinMode = 15;
    palsys_ShowWindow();
    pal_InitWinBuf(0, 1920, 1080);
    for (int y = 0; y < 1080; y += 8)
        pag_FillGradientRect(0, 0, y, 1920, 8, 0x3D455C ^ y, 0x282F3E + y);
    state = 1;
    return true;
}

void BM_WholeWindowCopy(benchmark::State& state) {
    if (!openFullWindow()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) pal_UpdateWindowFromBuffer(nullptr);
}
BENCHMARK(BM_WholeWindowCopy)->Unit(benchmark::kMillisecond);

void BM_RectCopy(benchmark::State& state) {
    if (!openFullWindow()) {
        state.SkipWithError("no X display");
        return;
    }
    PalRect r = {400, 300, 120, 30};
    for (auto _ : state) pal_UpdateWindowFromBuffer(&r);
}
BENCHMARK(BM_RectCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
