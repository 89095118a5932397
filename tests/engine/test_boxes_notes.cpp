// Red instruction boxes, handles, the speaker note box and word wrap, drawn
// into real pixel buffers; text widths come from the pinned font at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/boxes_notes.h"
#include "engine/demo_model.h"
#include "platform/pal.h"

namespace {

const int kBackground = 0x336699;

int pixelAt(int buffer, int x, int y) {
    int rgb[3];
    pal_GetBufferPixelRGB(buffer, x, y, rgb);
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

void addInstr(int frame, int target, char type, int left, int top, int right, int bottom) {
    gInstrData[gInstrCount++] = {frame, target, type, left, top, right, bottom};
}

class Guides : public ::testing::Test {
protected:
    void SetUp() override {
        pal_InitPAL();
        demoInitDatastores();
        gInstrCount = 0;
        gFrameCount = 4;
        for (int i = 0; i < 4; i++) gFrameData[i] = {0, i, 0, 0, 0, DEMO_NONE, DEMO_NONE};
        gCurrInstrList[0] = -1;
        for (int& v : gNoteRect) v = -5;
    }
    void TearDown() override {
        pal_DestroyWinBuff(0);
        pal_DestroyWinBuff(1);
    }
    void frameBuffer(int w, int h) {
        gCropSize[0] = 100;
        gCropSize[1] = 50;
        gCropSize[2] = w;
        gCropSize[3] = h;
        pal_InitWinBuf(1, w, h);
        pag_FillRect(1, 0, 0, w, h, kBackground);
    }
};

// The picture the drawing should leave, built from the outline rule on its own.
struct Expected {
    int w, h;
    std::vector<int> px;
    Expected(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_, kBackground) {}
    void set(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = c;
    }
    void outline(int x, int y, int ow, int oh, int gap, int c) {
        for (int r = y; oh >= 0 && r <= y + oh; r += gap + 1) set(x, r, c), set(x + ow, r, c);
        for (int k = x; ow > 0 && k < x + ow; k += gap + 1) set(k, y, c), set(k, y + oh, c);
    }
    void box(int x, int y, int bw, int bh, int gap) {
        outline(x, y, bw, bh, gap, 0xFF0000);
        outline(x + 1, y + 1, bw, bh, gap, 0xFF0000);
    }
    void handle(int hx, int hy) {
        outline(hx, hy, 8, 8, 0, 0x000000);
        for (int y = hy + 1; y <= hy + 7; y++)
            for (int x = hx + 1; x <= hx + 7; x++) set(x, y, 0xCCCCCC);
    }
    int mismatches(int buffer) const {
        int bad = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (pixelAt(buffer, x, y) != px[(size_t)y * w + x]) bad++;
        return bad;
    }
};

TEST_F(Guides, BoxesSolidOnlyForTheFirstListedInstruction) {
    frameBuffer(120, 90);
    // Frame 0: a wait first, so every box is dotted; keys and waits get none.
    addInstr(0, 1, 'T', 500, 0, 0, 0);
    addInstr(0, 1, 'L', 120, 70, 150, 90);       // box (20, 20) 30 x 20
    addInstr(0, 1, 'K', 65, 0, 0, 0);
    addInstr(0, 1, 'E', 160, 110, 171, 125);     // box (60, 60) 11 x 15
    // Frame 1: a right click first: solid; an up-click after it: dotted.
    addInstr(1, 2, 'R', 105, 55, 125, 65);       // box (5, 5) 20 x 10
    addInstr(1, 2, 'U', 140, 100, 200, 130);     // box (40, 50) 60 x 30
    struct Case {
        int frame;
        int boxes[2][5];
    } cases[] = {
        {0, {{20, 20, 30, 20, 1}, {60, 60, 11, 15, 1}}},
        {1, {{5, 5, 20, 10, 0}, {40, 50, 60, 30, 1}}},
    };
    for (const auto& c : cases) {
        pag_FillRect(1, 0, 0, 120, 90, kBackground);
        demoLoadFrameInstructionsToMemory(c.frame);
        EXPECT_EQ(demoDrawRedInstructionBoxes(0), -1);
        Expected e(120, 90);
        for (const auto& b : c.boxes) e.box(b[0], b[1], b[2], b[3], b[4]);
        EXPECT_EQ(e.mismatches(1), 0) << "frame " << c.frame;
    }
}

TEST_F(Guides, HandlesAtTheFourCornersClippedToTheBuffer) {
    frameBuffer(80, 60);
    addInstr(0, 1, 'L', 120, 70, 150, 90);   // box (20, 20) 30 x 20
    addInstr(0, 1, 'M', 100, 50, 110, 58);   // box (0, 0) 10 x 8: handles leave the buffer
    demoLoadFrameInstructionsToMemory(0);
    demoDrawRedInstructionBoxes(1);
    Expected e(80, 60);
    e.box(20, 20, 30, 20, 0);
    e.handle(17, 17), e.handle(46, 17), e.handle(17, 36), e.handle(46, 36);
    e.box(0, 0, 10, 8, 1);
    e.handle(-3, -3), e.handle(6, -3), e.handle(-3, 4), e.handle(6, 4);
    EXPECT_EQ(e.mismatches(1), 0);
}

struct NoteCase {
    const char* what;
    const char* text;
    std::vector<std::string> lines;
};

TEST_F(Guides, NoteBoxShadowBorderAndDefaultPlace) {
    const NoteCase cases[] = {
        {"CR LF between two words", "Hello\r\nWorld", {"Hello", "World"}},
        {"a lone CR joins the words", "Hello\rWorld", {"HelloWorld"}},
        {"a trailing CR is dropped", "Hello there\r", {"Hello there"}},
        {"a tab breaks the line, an empty last line counts", "One\tTwo three\n", {"One", "Two three", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frameBuffer(800, 600);
        int slot = demoStoreNewTextValue(c.text);
        ASSERT_GE(slot, DEMO_TEXT_FIRST);
        gFrameData[2].noteText = slot;
        demoDrawSpeakerNotes(2);
        demoDeleteTextValue(slot);

        int widest = 0;
        for (const auto& l : c.lines) widest = std::max(widest, pal_GetTextWidth(l.c_str(), 2));
        int w = widest + 10, h = (int)c.lines.size() * 18 + 2;
        int x = (800 - w) / 2, y = 600 - h - 8;
        EXPECT_EQ(gNoteRect[0], x);
        EXPECT_EQ(gNoteRect[1], y);
        EXPECT_EQ(gNoteRect[2], w);
        EXPECT_EQ(gNoteRect[3], h);

        // Every pixel of the shadow's area outside the border is grey,
        // the border black, the margin left of the text yellow, and
        // nothing outside the shadow changed.
        const int grey = 51 * 0x010101;   // (0x33 + 0x66 + 0x99) / 6
        int bad = 0;
        for (int py = y - 8; py <= y + h + 9 && py < 600; py++)
            for (int px = x - 8; px <= x + w + 9; px++) {
                bool inShadow = px >= x - 6 && px <= x + w + 7 && py >= y - 6 && py <= y + h + 7;
                bool inBorder = px >= x - 1 && px <= x + w + 1 && py >= y - 1 && py <= y + h + 1;
                bool inFill = px >= x && px < x + w && py >= y && py < y + h;
                int got = pixelAt(1, px, py);
                if (!inShadow) bad += got != kBackground;
                else if (!inBorder) bad += got != grey;
                else if (!inFill) bad += got != 0x000000;
                else if (px < x + 4) bad += got != 0xF4F899;   // text at x + 5 may bleed 1 pixel
            }
        EXPECT_EQ(bad, 0);
        pal_DestroyWinBuff(1);
    }
}

TEST_F(Guides, NotePlacedWhereTheFrameSays) {
    frameBuffer(300, 200);
    gFrameData[1].noteText = demoStoreNewTextValue("Note");
    gFrameData[1].noteX = 250;   // runs past the right edge: clipped
    gFrameData[1].noteY = -3;
    demoDrawSpeakerNotes(1);
    EXPECT_EQ(gNoteRect[0], 250);
    EXPECT_EQ(gNoteRect[1], -3);
    EXPECT_EQ(gNoteRect[3], 20);
    EXPECT_EQ(pixelAt(1, 251, 0), 0xF4F899);
    EXPECT_EQ(pixelAt(1, 249, 5), 0x000000);
}

// A note running past the right and bottom edges is drawn up to the last
// column and row and not a pixel further: the next row's first columns, and
// (under the address sanitizer) the bytes past the buffer's end, stay as
// they were. The sweeps put each drawn edge (shadow, border, fill) exactly
// on the width and on the height once.
TEST_F(Guides, NoteClippedAtTheRightAndBottomEdges) {
    const int W = 300, H = 200;
    struct Place {
        int x, y;
    };
    std::vector<Place> places = {{W - 20, H - 10}, {W - 1, H - 1}, {W - 30, 50}, {40, H - 5}};
    for (int k = 1; k <= 60; k++) places.push_back({W - k, 50}), places.push_back({40, H - k});
    for (const auto& at : places) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        frameBuffer(W, H);
        gFrameData[1].noteText = demoStoreNewTextValue("Note");
        gFrameData[1].noteX = at.x;
        gFrameData[1].noteY = at.y;
        demoDrawSpeakerNotes(1);
        demoDeleteTextValue((int)gFrameData[1].noteText);
        EXPECT_NE(pixelAt(1, std::min(at.x + 2, W - 1), std::min(at.y + 2, H - 1)), kBackground);
        int touched = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < 8; x++)
                if (x < at.x - 6 && pixelAt(1, x, y) != kBackground) touched++;
        EXPECT_EQ(touched, 0) << "pixels left of the note's shadow changed";
        pal_DestroyWinBuff(1);
    }
}

TEST_F(Guides, NoteWithMoreLinesThanTheRoomIsCut) {
    frameBuffer(400, 2000);
    std::string text;
    for (int i = 0; i < 150; i++) text += "a\n";
    gFrameData[0].noteText = demoStoreNewTextValue(text.c_str());
    gFrameData[0].noteY = 10;
    demoDrawSpeakerNotes(0);
    EXPECT_EQ(gNoteRect[3], DEMO_NOTE_MAX_LINES * 18 + 2);
}

TEST_F(Guides, NothingDrawnWithoutANote) {
    frameBuffer(200, 100);
    int freed = demoStoreNewTextValue("gone");
    demoDeleteTextValue(freed);
    int empty = demoStoreNewTextValue("");
    const int64_t slots[] = {0, 8, 49999, freed, empty};
    for (int64_t slot : slots) {
        gFrameData[0].noteText = slot;
        demoDrawSpeakerNotes(0);
        EXPECT_EQ(gNoteRect[0], -5) << slot;
    }
    Expected untouched(200, 100);
    EXPECT_EQ(untouched.mismatches(1), 0);
}

TEST_F(Guides, LongestFittingStart) {
    const char* text = "abcd abcd abcd abcd abcd";
    int pair = pal_GetTextWidth("abcd abcd", 2);
    ASSERT_GT(pair, pal_GetTextWidth("abcd", 2));
    struct Case {
        const char* text;
        int position, maxWidth;
        const char* want;
    } cases[] = {
        {text, 0, pair + 1, "abcd abcd"},
        {text, 0, pair, "abcd"},                 // "maxWidth or more" does not fit
        {text, 5, pair + 1, "abcd abcd"},
        {text, 10, pair + 1, "abcd abcd abcd"},  // the end of the text: its last word unmeasured
        {"abcd abcd abcdefghijklmnopqrstuvwxyz", 0, pair + 1,
         "abcd abcd abcdefghijklmnopqrstuvwxyz"},  // the last word is never measured
        {"abcdefghijklmnopqrstuvwxyz", 0, 5, "abcdefghijklmnopqrstuvwxyz"},
        {"abcdefghijklmnop more", 0, 5, ""},      // first word too wide
        {"", 0, 100, ""},
        {"abcd", 4, 100, ""},
    };
    for (const auto& c : cases) {
        char out[128];
        memset(out, 'X', sizeof out);
        int n = demoGetLongestSubstringTextFit(c.text, c.position, c.maxWidth, 2, out);
        EXPECT_STREQ(out, c.want) << c.text << " @" << c.position << " w" << c.maxWidth;
        EXPECT_EQ(n, (int)strlen(c.want));
    }
}

// Rows of buffer 0 holding any pixel other than the background.
std::vector<bool> inkedRows(int w, int h) {
    std::vector<bool> rows(h, false);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w && !rows[y]; x++) rows[y] = pixelAt(0, x, y) != kBackground;
    return rows;
}

bool bandInked(const std::vector<bool>& rows, int from, int to) {
    for (int y = from; y < to && y < (int)rows.size(); y++)
        if (rows[y]) return true;
    return false;
}

TEST_F(Guides, WrapIntoABox) {
    int pair = pal_GetTextWidth("abcd abcd", 2);
    struct Case {
        const char* text;
        int maxWidth;
        int lines;          // lines drawn; the result is top + lines x 22
        bool lastInked;     // an empty line ends a too-wide first word
    } cases[] = {
        // The text after the last space is never measured, so the last
        // line may hold one word more than the others.
        {"abcd abcd abcd abcd abcd", pair + 1, 2, true},
        {"abcd abcd abcd abcd abcd", pair, 4, true},
        {"abcd", 2, 1, true},
        {"abcdefghijklmnop abcd", 5, 1, false},
        {"", 100, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        pal_InitWinBuf(0, 400, 300);
        pag_FillRect(0, 0, 0, 400, 300, kBackground);
        int top = 30, left = 12;
        int y = demoBreakTextToBox(c.text, left, top, left + c.maxWidth, 2, 0x000000);
        EXPECT_EQ(y, top + c.lines * 22);
        std::vector<bool> rows = inkedRows(400, 300);
        for (int k = 0; k < c.lines - 1; k++) EXPECT_TRUE(bandInked(rows, top + k * 22, top + (k + 1) * 22)) << k;
        EXPECT_EQ(bandInked(rows, top + (c.lines - 1) * 22, y), c.lastInked);
        EXPECT_FALSE(bandInked(rows, y, 300));
        EXPECT_FALSE(bandInked(rows, 0, top));
    }
}

}  // namespace
