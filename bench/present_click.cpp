// One click while presenting a full-screen demo: the click is matched, the
// next frame rebuilt from the recording, its red boxes, note and status line
// drawn, and the picture copied (or scaled) into the window's buffer.
#include <benchmark/benchmark.h>


#include <cstdio>

#include "editor/present/run_demo.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "quiet_stdout.h"

namespace {

const int kW = 1920, kH = 1080;

bool prepareDemo() {
    static bool ready = false;
    static bool ok = false;
    if (ready) return ok;
    ready = true;
    pal_InitPAL();
    DemoWriterOptions opt = demoCroppedOptions(4, kW, kH, 0, 0, kW, kH);
    opt.keepPictures = false;
    WrittenDemo demo;
    ok = demoWrite(demoTestDir("present_click"), "Bench", opt, &demo);
    // The figures only mean something when both frames really rebuild.
    char path[DEMO_PATH_BYTES];
    ok = ok && recDemoFilePath(path, gCurrDemoName, ".DMR") == 0;
    pal_InitWinBuf(1, kW, kH);
    for (int f = 0; ok && f < 2; f++)
        ok = demoRecFrameCroppedToPALbuff(path, gFrameData[f].baseOffset,
                                          gFrameData[f].recordOffset, 1) >= 0;
    pal_DestroyWinBuff(1);
    return ok;
}

// Frames 0 and 1 lead to each other through one click box; frame 1 carries
// the writer's speaker note.
void setTwoFrameClicks() {
    gInstrCount = 2;
    for (int f = 0; f < 2; f++) {
        InstrRecord in = {};
        in.frame = f;
        in.target = 1 - f;
        in.type = 'L';
        in.left = 800;
        in.top = 400;
        in.right = 1000;
        in.bottom = 500;
        gInstrData[f] = in;
    }
}


void clickToNextFrame(benchmark::State& state, int scale) {
    if (!prepareDemo()) {
        state.SkipWithError("demo could not be written or rebuilt");
        return;
    }
    setTwoFrameClicks();
    gDemoScale = scale;
    for (int k = 0; k < 30; k++) gPlayerFlags[k] = 0;
    gPlayerFlags[0] = gPlayerFlags[2] = gPlayerFlags[4] = 1;
    int w = (int)((int64_t)kW * scale / 1000), h = (int)((int64_t)kH * scale / 1000);
    // The centre of the box in window pixels.
    PalEvent click = {101, 900 * scale / 1000, 450 * scale / 1000, 0};
    {
        QuietStdout quiet;
        pal_TestAttachHandler(w, h, runDemoHandler);
        for (auto _ : state) {
            int before = gCurrShownFrame;
            int answer = pal_TestSendEvent(click);
            if (answer != 11 || gCurrShownFrame == before) {
                state.SkipWithError("the click did not reach the next frame");
                break;
            }
        }
        pal_TestDetach();
        pal_DestroyWinBuff(1);
    }
}

void BM_ClickFullSize(benchmark::State& state) { clickToNextFrame(state, 1000); }
void BM_ClickShrunk(benchmark::State& state) { clickToNextFrame(state, 667); }

BENCHMARK(BM_ClickFullSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickShrunk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
