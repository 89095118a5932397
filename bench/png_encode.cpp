// PNG encoding of a full-HD screen picture: LodePNG at its defaults against
// the frame encoder the exports use. Both report their file size, so one run
// shows speed and size side by side.
#include <benchmark/benchmark.h>

#include <lodepng.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/frame_image.h"
#include "platform/pal.h"

namespace {

// Builds one synthetic desktop picture in memory and hands the same pixels to two PNG encoders
// under the benchmark loop. The drawing is costly but happens once, on the first call to
// picture(), and both benchmarks fetch the result before their loops start, so it stays out of the
// timings. Each iteration encodes the whole picture into a new buffer and frees it, and the last
// size becomes a counter beside the time.
const int kW = 1920, kH = 1080;

// A desktop with a few application windows: gradients, title bars, a side
// list, paragraphs of text, buttons and toolbar icons, drawn with the
// platform's own primitives into buffer 1, then taken out as RGBA.
std::vector<unsigned char> screenPicture() {
    pal_InitPAL();
    pal_InitWinBuf(0, 16, 16);   // measuring text goes through buffer 0
    pal_InitWinBuf(1, kW, kH);
    pag_FillGradientRect(1, 0, 0, kW, kH, 0x1F4E79, 0x6FA8DC);
    pag_FillRect(1, 0, kH - 40, kW, 40, 0x202020);   // task bar
    // The colour step leaves the blue byte alone and never carries between channels: the last
    // icon, i = 11, gets 0xAAAFD8.
    for (int i = 0; i < 12; i++) pag_FillRoundedRect(1, 10 + i * 48, kH - 36, 40, 32, 0x3C78D8 + i * 0x0A0500);
    const char* words[] = {"Quarterly", "report", "for", "the", "northern", "region", "shows",
                           "steady", "growth", "in", "orders,", "returns", "and", "new",
                           "customers;", "see", "table", "3.2", "below", "(revised)."};
    struct Win {
        int x, y, w, h;
    } wins[] = {{120, 80, 1300, 820}, {900, 300, 860, 600}};
    // Windows are painted back to front, so the second covers the first where they overlap, x 900
    // to 1420 and y 300 to 900.
    for (const auto& win : wins) {
        pag_FillRect(1, win.x + 6, win.y + 6, win.w, win.h, 0x10263C);   // shadow
        pag_FillGradientRoundedRect(1, win.x, win.y, win.w, 30, 0xE8E8E8, 0xB0B0B0);
        pag_DrawTextOnBuff(1, win.x + 80, win.y + 4, "Report.txt - Editor", 2, 0x202020);
        for (int b = 0; b < 3; b++) pag_FillRoundedRect(1, win.x + 10 + b * 20, win.y + 9, 13, 13, 0xFF5F57 - b * 0x201000);
        pag_FillRect(1, win.x, win.y + 30, win.w, win.h - 30, 0xFFFFFF);
        pag_FillGradientRect(1, win.x, win.y + 30, win.w, 40, 0xF4F4F4, 0xDADADA);   // toolbar
        for (int t = 0; t < 14; t++) {
            pag_FillRoundedRect(1, win.x + 10 + t * 40, win.y + 36, 30, 28, 0x4A86E8 + t * 0x050A00);
            pag_DrawRectOutline(1, win.x + 10 + t * 40, win.y + 36, 29, 27, 0, 0x707070);
        }
        pag_FillRect(1, win.x, win.y + 70, 260, win.h - 70, 0xEEF2F7);   // side list
        // Rows stop short of the window's bottom edge: a height of 820 gives 33 rows, a height of
        // 600 gives 23.
        for (int r = 0; win.y + 80 + r * 22 < win.y + win.h - 22; r++) {
            if (r == 3) pag_FillRect(1, win.x, win.y + 78 + r * 22, 260, 22, 0x3D85C6);
            pag_DrawTextOnBuff(1, win.x + 12, win.y + 78 + r * 22, words[r % 20], 2,
                               r == 3 ? 0xFFFFFF : 0x333333);
        }
        int line = 0;
        for (int ty = win.y + 90; ty < win.y + win.h - 24; ty += 22, line++) {
            int tx = win.x + 280;
            for (int k = 0; k < 40; k++) {
                const char* word = words[(line * 7 + k * 3) % 20];
                int ww = pal_GetTextWidth(word, 2);
                // Ends the line at a whole word, keeping a 20-pixel right margin.
                if (tx + ww > win.x + win.w - 20) break;
                pag_DrawTextOnBuff(1, tx, ty, word, 2, (line % 9 == 0) ? 0x1155CC : 0x222222);
                tx += ww + 6;
            }
        }
        // Buttons come after the paragraphs because they cover the ends of the lowest text lines.
        for (int b = 0; b < 2; b++) {
            int bx = win.x + win.w - 220 + b * 110, by = win.y + win.h - 44;
            // One pixel larger on each side, so what the next fill leaves uncovered forms the
            // border.
            pag_FillGradientRoundedRect(1, bx - 1, by - 1, 102, 32, 0x515655, 0x282F3E);
            pag_FillGradientRoundedRect(1, bx, by, 100, 30, 0xFFFFFF, 0xDADF11);
            pag_DrawTextOnBuff(1, bx + 30, by + 4, b ? "Cancel" : "OK", 2, 0x282F3E);
        }
    }
    std::vector<unsigned char> rgba((size_t)kW * kH * 4);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            int c[3];
            pal_GetBufferPixelRGB(1, x, y, c);
            // Rows are packed without padding, 7680 bytes apart, since the encoders are told only
            // width and height.
            unsigned char* p = &rgba[((size_t)y * kW + x) * 4];
            p[0] = (unsigned char)c[0], p[1] = (unsigned char)c[1], p[2] = (unsigned char)c[2], p[3] = 255;
        }
    pal_DestroyWinBuff(1);
    pal_DestroyWinBuff(0);
    // Setting the variable to a path saves the picture for viewing.
    if (const char* keep = getenv("VT_BENCH_PNG_OUT")) lodepng_encode32_file(keep, rgba.data(), kW, kH);
    return rgba;
}

const std::vector<unsigned char>& picture() {
    // The benchmark library may call a benchmark function several times while settling its
    // iteration count; the static keeps those calls from redrawing.
    static std::vector<unsigned char> p = screenPicture();
    return p;
}

void BM_LodePNGDefaults(benchmark::State& state) {
    const auto& px = picture();
    size_t size = 0;
    for (auto _ : state) {
        unsigned char* out = nullptr;
        if (lodepng_encode_memory(&out, &size, px.data(), kW, kH, LCT_RGBA, 8) != 0)
            state.SkipWithError("encode failed");
        // LodePNG allocates the output with malloc, and freeing it here counts towards the
        // measured time.
        free(out);
    }
    state.counters["png_bytes"] = (double)size;
}

void BM_FrameEncoder(benchmark::State& state) {
    const auto& px = picture();
    size_t size = 0;
    for (auto _ : state) {
        unsigned char* out = nullptr;
        if (demoEncodePNG(px.data(), kW, kH, &out, &size) != 0) state.SkipWithError("encode failed");
        free(out);
    }
    state.counters["png_bytes"] = (double)size;
}

}  // namespace

BENCHMARK(BM_LodePNGDefaults)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameEncoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
