// Red instruction boxes, the speaker note box and the word wrap behind them.
// Boxes and notes go into buffer 1 (the frame at crop size); wrapped text
// goes into buffer 0. Every pixel write is clipped to its buffer.
#include "engine/boxes_notes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

const int kFrameBuffer = 1;
const int kBlack = 0x000000;

// Length of the longest start of text[from..] that the wrap keeps on one line:
// a line grows word by word while the part before each space stays narrower
// than maxWidth; the words after the last space are taken unmeasured.
int fitLength(const char* text, int from, int maxWidth, int font, std::string* scratch) {
    const char* s = text + from;
    int lastSpace = -1;
    for (int i = 0;; i++) {
        if (s[i] == '\0') return i;
        if (s[i] == ' ') {
            scratch->assign(s, i);
            if (pal_GetTextWidth(scratch->c_str(), font) >= maxWidth)
                return lastSpace < 0 ? 0 : lastSpace;
            lastSpace = i;
        }
    }
}

int fontLineHeight(int font) {
    if (font < 0 || font >= PAL_FONTS || gpal_FontList[font][0][0] == '\0') font = 1;
    return atoi(gpal_FontList[font][1]);
}

// Runs a per-pixel operation over the part of a rectangle inside the buffer;
// the rectangle is kept in 64 bits because note positions come from files.
template <typename PixelOp>
void forEachClippedPixel(int buffer, int64_t x0, int64_t y0, int64_t x1, int64_t y1, PixelOp op) {
    unsigned char* bits = gpal_ImageBuffBits[buffer];
    if (!bits) return;
    int64_t width = gpal_ImageBuffSize[buffer][0];
    int64_t height = gpal_ImageBuffSize[buffer][1];
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > width - 1) x1 = width - 1;
    if (y1 > height - 1) y1 = height - 1;
    for (int64_t y = y0; y <= y1; y++)
        for (int64_t x = x0; x <= x1; x++) op(bits + (y * width + x) * 4);
}

void setColour(unsigned char* p, int colour) {
    p[PAL_R] = (unsigned char)(colour >> 16);
    p[PAL_G] = (unsigned char)(colour >> 8);
    p[PAL_B] = (unsigned char)colour;
}

int clampInt(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int)v;
}

}  // namespace

int demoDrawRedInstructionBoxes(int handles) {
    for (int i = 0; i < DEMO_INSTR_LIST && gCurrInstrList[i] != -1; i++) {
        int index = gCurrInstrList[i];
        if (index < 0 || index >= gInstrCount) continue;
        const InstrRecord& in = gInstrData[index];
        if (in.type == 'K' || in.type == 'T') continue;
        int x = in.left - gCropSize[0];
        int y = in.top - gCropSize[1];
        int w = in.right - in.left;
        int h = in.bottom - in.top;
        int gap = (i == 0) ? 0 : 1;
        pag_DrawRectOutline(kFrameBuffer, x, y, w, h, gap, DEMO_BOX_COLOUR);
        pag_DrawRectOutline(kFrameBuffer, x + 1, y + 1, w, h, gap, DEMO_BOX_COLOUR);
        if (handles != 1) continue;
        const int corners[4][2] = {
            {x - 3, y - 3}, {x + w - 4, y - 3}, {x - 3, y + h - 4}, {x + w - 4, y + h - 4}};
        for (const auto& c : corners) {
            pag_DrawRectOutline(kFrameBuffer, c[0], c[1], 8, 8, 0, kBlack);
            pag_FillRect(kFrameBuffer, c[0] + 1, c[1] + 1, 7, 7, DEMO_HANDLE_COLOUR);
        }
    }
    return -1;
}

void demoDrawSpeakerNotes(int frame) {
    if (frame < 0 || frame >= gFrameCount) return;
    int64_t slot = gFrameData[frame].noteText;
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST) return;
    if (gTxtRecData[slot][0] != 1) return;
    const char* text = gTxtRecVals[slot];
    size_t length = strnlen(text, DEMO_TEXT_BYTES);
    if (length == 0) return;

    // Carriage returns are dropped; any other control character up to 14
    // breaks the line. Lines past the room are left out, so the walk never
    // depends on anything but the text's own length.
    static char lines[DEMO_NOTE_MAX_LINES][DEMO_TEXT_BYTES];
    int count = 1;
    size_t used = 0;
    lines[0][0] = '\0';
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\r') continue;
        if (c <= 14) {
            if (count == DEMO_NOTE_MAX_LINES) break;
            lines[count - 1][used] = '\0';
            count++;
            used = 0;
            continue;
        }
        if (used < DEMO_TEXT_BYTES - 1) lines[count - 1][used++] = (char)c;
    }
    lines[count - 1][used] = '\0';

    int widest = 0;
    for (int k = 0; k < count; k++) {
        int w = pal_GetTextWidth(lines[k], DEMO_NOTE_FONT);
        if (w > widest) widest = w;
    }
    int64_t w = (int64_t)widest + 10;
    int64_t h = (int64_t)count * DEMO_NOTE_LINE_H + 2;
    int64_t x = gFrameData[frame].noteX;
    int64_t y = gFrameData[frame].noteY;
    if (x == DEMO_NONE) x = (gCropSize[2] - w) / 2;
    if (y == DEMO_NONE) y = gCropSize[3] - h - 8;
    gNoteRect[0] = clampInt(x);
    gNoteRect[1] = clampInt(y);
    gNoteRect[2] = clampInt(w);
    gNoteRect[3] = clampInt(h);

    forEachClippedPixel(kFrameBuffer, x - 6, y - 6, x + w + 7, y + h + 7, [](unsigned char* p) {
        unsigned char grey = (unsigned char)((p[PAL_R] + p[PAL_G] + p[PAL_B]) / 6);
        p[PAL_R] = p[PAL_G] = p[PAL_B] = grey;
    });
    forEachClippedPixel(kFrameBuffer, x - 1, y - 1, x + w + 1, y + h + 1,
                        [](unsigned char* p) { setColour(p, kBlack); });
    forEachClippedPixel(kFrameBuffer, x, y, x + w - 1, y + h - 1,
                        [](unsigned char* p) { setColour(p, DEMO_NOTE_FILL); });
    for (int k = 0; k < count; k++) {
        int64_t ty = y + (int64_t)k * DEMO_NOTE_LINE_H;
        pag_DrawTextOnBuff(kFrameBuffer, clampInt(x + 5), clampInt(ty), lines[k], DEMO_NOTE_FONT,
                           kBlack);
    }
}

int demoGetLongestSubstringTextFit(const char* text, int position, int maxWidth, int font,
                                   char* out) {
    out[0] = '\0';
    if (!text || position < 0 || (size_t)position >= strlen(text)) return 0;
    std::string scratch;
    int length = fitLength(text, position, maxWidth, font, &scratch);
    memcpy(out, text + position, (size_t)length);
    out[length] = '\0';
    return length;
}

int demoBreakTextToBox(const char* text, int left, int top, int right, int font, int colour) {
    int step = fontLineHeight(font);
    int maxWidth = right - left;
    int y = top;
    if (!text || text[0] == '\0') {
        pag_DrawTextOnBuff(0, left, y, "", font, colour);
        return top + step;
    }
    std::string scratch, line;
    int pos = 0;
    for (;;) {
        int length = fitLength(text, pos, maxWidth, font, &scratch);
        line.assign(text + pos, (size_t)length);
        pag_DrawTextOnBuff(0, left, y, line.c_str(), font, colour);
        pos += length;
        // Only a cut at a space goes on; the end of the text, or a word too
        // wide for the box (an empty cut), ends the drawing.
        if (text[pos] != ' ') break;
        while (text[pos] == ' ') pos++;
        y += step;
    }
    return y + step;
}
