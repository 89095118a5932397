// Fuzz target: window-rectangle lines (.DMW) and crop texts of any content.
// The input is the window-rectangle file of a capture, read by the crop
// guess for two screen sizes and line by line; its text (up to the first
// NUL, at most a text slot) is also the crop text as the crop screen checks
// it and as the demo's header word names it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/capture/abstract.h"
#include "editor/edit/more_menu.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "fuzz/harness.h"

namespace {

void guessCrop(const std::string& path, int W, int H)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return;
    int crop[4];
    abstractGuessCropFromWinFile(f, W, H, crop);
    fclose(f);
    if (crop[0] < 0 || crop[1] < 0 || crop[2] < 1 || crop[3] < 1) abort();
    if ((int64_t)crop[0] + crop[2] > W || (int64_t)crop[1] + crop[3] > H) abort();
}

void checkCropText(const char* text, int W, int H)
{
    int crop[4] = {-1, -1, -1, -1};
    if (moreMenuCheckCropText(text, W, H, crop) != 0) return;
    if (crop[0] < 0 || crop[1] < 0 || crop[2] < 32 || crop[3] < 32) abort();
    if ((int64_t)crop[0] + crop[2] > W || (int64_t)crop[1] + crop[3] > H) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        demoInitDatastores();
        const std::string path = fuzzScratchDir() + "/TempCapture.DMW";
        if (getenv("VT_FUZZ_SEEDS")) {
            // Window lines as the capture writes them, and a crop text.
            FILE* f = fopen(path.c_str(), "wb");
            const PalBounds windows[] = {{100, 80, 1300, 860}, {100, 80, 1300, 860}, {0, 0, 1440, 900}};
            for (const PalBounds& b : windows) recWriteWinLine(f, &b);
            fclose(f);
            fuzzSaveSeed("capture.DMW", fuzzReadFile(path));
            fuzzSaveSeedText("crop.txt", "100,80,1200,780\r\n");
        }
        return path;
    }();
    if (!fuzzWriteFile(path, data, size)) return 0;
    guessCrop(path, 1440, 900);
    guessCrop(path, 41, 31);

    static char text[DEMO_TEXT_BYTES];
    size_t n = strnlen((const char*)data, size < (size_t)DEMO_TEXT_MAXLEN ? size : (size_t)DEMO_TEXT_MAXLEN);
    memcpy(text, data, n);
    text[n] = 0;
    for (char* line = text;;) {
        char* end = strchr(line, '\n');
        PalBounds b;
        recParseWinLine(line, &b);
        if (!end) break;
        line = end + 1;
    }
    checkCropText(text, 1440, 900);
    checkCropText(text, 32, 32);

    gHeaderCount = 4;
    gHeaderData[0] = demoStoreNewTextValue(text);
    int crop[4];
    libReadCrop(crop);
    if (gHeaderData[0] > 0) demoDeleteTextValue(gHeaderData[0]);
    return 0;
}
