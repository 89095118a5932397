// Fitting a pasted text of 5,000 characters into a 27-line field: once into
// a field wide enough to hold it, once into one too narrow, where both the
// forward and the backward pass run over every line before refusing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "platform/pal.h"

namespace {

std::string pasteText()
{
    std::string t;
    const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                           "adipiscing", "elit", "sed", "do", "eiusmod", "tempor"};
    for (int i = 0; t.size() < 5000; i++) {
        t += words[(i * 7) % 12];
        t += ' ';
    }
    t.resize(5000);
    return t;
}

void FitPasteInto27Lines(benchmark::State& state)
{
    const int fieldWidth = (int)state.range(0);
    gpal_TextEditRects[0][0] = 0;
    gpal_TextEditRects[0][1] = 0;
    gpal_TextEditRects[0][2] = fieldWidth;
    gpal_TextEditRects[0][3] = 27 * PAL_TEXTLINE_H;
    const std::string paste = pasteText();
    static char work[PAL_TEXTHOLDER];
    pal_GetTextWidth("warm up the font", 2);
    int result = 0;
    for (auto _ : state) {
        memcpy(work, paste.c_str(), paste.size() + 1);
        result = pal_AdjustTextToFitEditRect(0, work);
        benchmark::DoNotOptimize(work);
    }
    state.counters["result"] = result;
}

}  // namespace

BENCHMARK(FitPasteInto27Lines)->Arg(1600)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
