// The crop guess: the largest front window of the window-rectangle file,
// clipped to the screen, unless it is the whole screen or seen only once and
// small. Maximised windows never win, so such a file keeps the full screen.
#include <cstdint>
#include <cstdio>

#include "editor/capture/abstract.h"
#include "engine/demo_model.h"

namespace {

// Lines longer than this hold no window rectangle; they are skipped whole,
// never read in pieces that could pass for lines of their own.
const int kWinLineMax = 299;

int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }

// A field of a window line. Numbers far beyond any screen are held at a
// bound that keeps their differences from overflowing; clipping to the
// screen gives the same result as the exact values would.
int64_t field(const char* line, int n) {
    const int64_t bound = (int64_t)1 << 40;
    int64_t v = getLinePosValue(line, n);
    return v > bound ? bound : v < -bound ? -bound : v;
}

// Reads the next line ended by a line feed into line; false at the end of
// the file (a last line without a line feed is not used). *tooLong is set
// when the line did not fit.
bool nextWinLine(FILE* f, char* line, bool* tooLong) {
    int n = 0;
    *tooLong = false;
    for (;;) {
        int c = getc(f);
        if (c == EOF) return false;
        if (c == '\n') break;
        if (n < kWinLineMax) line[n++] = (char)c;
        else *tooLong = true;
    }
    line[n] = 0;
    return true;
}

}  // namespace

int abstractGuessCropFromWinFile(FILE* winFile, int W, int H, int crop[4]) {
    crop[0] = 0;
    crop[1] = 0;
    crop[2] = W;
    crop[3] = H;
    if (winFile == nullptr) return 0;
    int64_t best[4] = {0, 0, -999, -999};
    int64_t lines = 0;
    char line[kWinLineMax + 1];
    bool tooLong;
    while (nextWinLine(winFile, line, &tooLong)) {
        lines++;
        if (tooLong) continue;
        int64_t left = field(line, 0);
        int64_t top = field(line, 1);
        int64_t right = field(line, 2);
        int64_t bottom = field(line, 3);
        int64_t w = right - left;
        int64_t h = bottom - top;
        if (left < 0) left = 0;
        if (top < 0) top = 0;
        if (w < 0) w = 0;
        if (h < 0) h = 0;
        int64_t x = left < W ? left : W - 1;
        int64_t y = top < H ? top : H - 1;
        w = min64(w, W);
        h = min64(h, H);
        if (x + w > W) w = W - x;
        if (y + h > H) h = H - y;
        if (x == 0 && y == 0 && w == W && h == H) continue;
        if (h > best[3] && w > best[2]) {
            best[0] = x;
            best[1] = y;
            best[2] = w;
            best[3] = h;
        }
    }
    if (best[2] > 40 && best[3] > 30 && (lines > 1 || best[2] > 499 || best[3] > 299)) {
        for (int k = 0; k < 4; k++) crop[k] = (int)best[k];
        return 1;
    }
    return 0;
}
