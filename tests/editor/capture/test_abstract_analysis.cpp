// The comparison of adjacent frames (change level, caret, change box) and
// the thinning of one run of timed frames: unchanged frames, the click
// frame's repeat of the picture before it, mouseovers, blinking carets and
// very short frames.
#include "abstract_fixture.h"

using namespace abstractfix;

namespace {

AdjacentFrameInfo items[ABSTRACT_SCRATCH];

class Adjacent : public AbstractTest {
protected:
    // Frame 1 of a recording whose only change is step; its comparison.
    AdjacentFrameInfo compare(int W, int H, const std::vector<RecGenStep>& steps) {
        load(W, H, steps);
        EXPECT_EQ(abstractGetAdjacentData((int)steps.size(), 0, 1, items), 0);
        return items[0];
    }
    std::vector<int> box(const AdjacentFrameInfo& it) {
        return {it.boxLeft, it.boxTop, it.boxRight, it.boxBottom};
    }
};

TEST_F(Adjacent, ChangeLevelCountsPixelsWhoseColourSumMovedByTwelve) {
    struct Case {
        const char* what;
        int pixels, colour, level;
    } cases[] = {
        {"5 pixels", 5, 0xFFFFFF, 0},
        {"6 pixels", 6, 0xFFFFFF, 1},            // 0.12 per 10000, raised to 1
        {"sum up by 12", 6, 0x848484, 1},
        {"sum up by 11", 6, 0x838484, 0},
        {"sum down by 12", 6, 0x7C7C7C, 1},
        {"half the crop", 250000, 0x000000, 5000},
    };
    for (const Case& c : cases) {
        int w = c.pixels >= 1000 ? 1000 : c.pixels, h = c.pixels / w;
        AdjacentFrameInfo it = compare(1000, 500, {paint(0, 0, w, h, c.colour, 100)});
        EXPECT_EQ(it.level, c.level) << c.what;
        EXPECT_EQ(it.frame, 1) << c.what;
        EXPECT_EQ(it.mark, 0) << c.what;
    }
}

TEST_F(Adjacent, CaretIsANewShortDarkVerticalLine) {
    struct Case {
        const char* what;
        int x, w, h, colour;
        int caret;
    } cases[] = {
        {"5 rows", 50, 1, 5, 0x000000, 0},
        {"6 rows", 50, 1, 6, 0x000000, 1},
        {"22 rows", 50, 1, 22, 0x000000, 1},
        {"23 rows", 50, 1, 23, 0x000000, 0},
        {"60 rows", 50, 1, 60, 0x000000, 0},
        {"not dark enough", 50, 1, 10, 0x2A2A2A, 0},   // sum down by 258 only
        {"2 wide", 50, 2, 10, 0x000000, 1},
    };
    for (const Case& c : cases) {
        AdjacentFrameInfo it = compare(200, 150, {paint(c.x, 20, c.w, c.h, c.colour, 100)});
        EXPECT_EQ(it.caret, c.caret) << c.what;
        if (c.caret) {
            EXPECT_EQ(it.caretX, c.x) << c.what;
            EXPECT_EQ(it.caretY, 20) << c.what;
        } else {
            EXPECT_EQ(it.caretX, -1) << c.what;
        }
    }
    // A dark line whose neighbours changed too (though less) has no quiet side.
    AdjacentFrameInfo it = compare(200, 150, {paint(49, 20, 1, 10, 0x404040, 100),
                                              paint(51, 20, 1, 10, 0x404040, 200),
                                              paint(49, 20, 3, 10, 0x000000, 300)});
    EXPECT_GT(it.level, 0);
    EXPECT_EQ(it.caret, 0);
}

TEST_F(Adjacent, BoxIsTheChangeAroundThePointer) {
    // A highlight under the pointer and a change far away.
    std::vector<RecGenStep> highlight = {
        paint(10, 10, 4, 4, 0xFFFFFF, 50),
        paint(40, 30, 40, 20, 0xC0C0C0, 100, 60, 40),
    };
    EXPECT_EQ(box(compare(200, 150, highlight)), std::vector<int>({40, 30, 79, 49}));
    EXPECT_EQ(abstractGetAdjacentData(1, 0, 2, items), 0);
    EXPECT_EQ(box(items[0]), std::vector<int>({-1, -1, -1, -1}));   // pointer (0, 0)

    // Pixels moved by 6 are not untouched: they bound the box although they
    // are not counted as changed (the far change makes the level non-zero).
    std::vector<RecGenStep> faint = {paint(150, 120, 10, 10, 0x000000, 50),
                                     paint(40, 30, 40, 20, 0x7E7E7E, 60),
                                     reset(kGrey, 100, 60, 40)};
    EXPECT_EQ(box(compare(200, 150, faint)), std::vector<int>({40, 30, 79, 49}));

    // Nine untouched columns end a scan; eight do not.
    struct Gap {
        int gap, right;
    } gaps[] = {{9, 59}, {8, 77}};
    for (const Gap& g : gaps) {
        std::vector<RecGenStep> apart = {paint(40, 30, 20, 20, 0xC0C0C0, 50),
                                         paint(60 + g.gap, 30, 10, 20, 0xC0C0C0, 60),
                                         reset(kGrey, 100, 50, 40)};
        EXPECT_EQ(box(compare(200, 150, apart)), std::vector<int>({40, 30, g.right, 49})) << g.gap;
    }

    struct Edge {
        const char* what;
        int mx;
    } edges[] = {{"pointer on column 0", 0}, {"pointer on column cw - 2", 198}};
    for (const Edge& e : edges) {
        AdjacentFrameInfo it = compare(200, 150, {paint(0, 30, 200, 20, 0xC0C0C0, 100, e.mx, 40)});
        EXPECT_EQ(box(it), std::vector<int>({-1, -1, -1, -1})) << e.what;
    }
}

TEST_F(Adjacent, RefusesTheFirstFrameAndSurvivesAVanishedRecording) {
    load(200, 150, {paint(0, 0, 10, 10, 0xFFFFFF, 100)});
    EXPECT_LT(abstractGetAdjacentData(0, 0, 1, items), 0);
    EXPECT_NE(alertLogText().find("GetADataErr01\tGetADataErr01"), std::string::npos);
    remove(recPath.c_str());
    EXPECT_LT(abstractGetAdjacentData(1, 0, 1, items), 0);
    EXPECT_EQ(items[0].level, 10000);   // unmeasured: nothing may be dropped for it
}

TEST_F(Adjacent, CarryingThePictureOverMatchesRebuildingEachFrame) {
    static AdjacentFrameInfo rebuilt[ABSTRACT_SCRATCH];
    for (uint32_t seed : {5u, 17u}) {
        GenRecording g = recgenRandom(160, 120, 60, seed, false);
        ASSERT_TRUE(recgenWriteFile(g, recPath));
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        gCropSize[0] = 13, gCropSize[1] = 7, gCropSize[2] = 120, gCropSize[3] = 90;
        int n = gFrameCount - 1;
        ASSERT_EQ(abstractGetAdjacentData(1, 0, n, items), 0);
        // Frames whose numbers are not consecutive are rebuilt one by one.
        for (int i = 0; i < gFrameCount; i++) gFrameData[i].frameNumber = 2 * i;
        ASSERT_EQ(abstractGetAdjacentData(1, 0, n, rebuilt), 0);
        for (int k = 0; k < n; k++) {
            const AdjacentFrameInfo& a = items[k];
            const AdjacentFrameInfo& b = rebuilt[k];
            EXPECT_EQ(std::vector<int>({a.frame, a.level, a.caret, a.caretX, a.caretY, a.boxLeft, a.boxTop,
                                        a.boxRight, a.boxBottom, a.changeLeft, a.changeTop,
                                        a.changeRight, a.changeBottom}),
                      std::vector<int>({b.frame, b.level, b.caret, b.caretX, b.caretY, b.boxLeft, b.boxTop,
                                        b.boxRight, b.boxBottom, b.changeLeft, b.changeTop,
                                        b.changeRight, b.changeBottom}))
                << seed << " frame " << k + 1;
        }
    }
}

// Runs: record 0 is the frame before the run; the run is records 1 .. last.
class Interval : public AbstractTest {
protected:
    // The run ends at the first click (or the last frame).
    void run(int W, int H, const std::vector<RecGenStep>& steps) {
        load(W, H, steps);
        ASSERT_EQ(gAbstractLoadResult.load(), ABSTRACT_LOAD_OK);
        int last = 1;
        while (last < gFrameCount - 1 && gInstrData[last].type == 'T') last++;
        abstractProcessInterval(1, last, items);
        ASSERT_EQ(gInstrCount, gFrameCount);
        for (int i = 0; i < gInstrCount; i++) ASSERT_EQ(gInstrData[i].frame, i);
    }
    int waitOf(int frameNumber) {
        for (int i = 0; i < gFrameCount; i++)
            if (gFrameData[i].frameNumber == frameNumber) return gInstrData[i].left;
        return -1;
    }
};

TEST_F(Interval, UnchangedFramesPassTheirWaitsOn) {
    run(200, 150, {
                      paint(10, 10, 5, 5, 0xFF0000, 100),   // 1 change
                      paint(10, 10, 5, 5, 0xFF0000, 200),   // 2-4 nothing changes
                      paint(10, 10, 5, 5, 0xFF0000, 300),
                      paint(10, 10, 5, 5, 0xFF0000, 400),
                      paint(30, 10, 5, 5, 0x0000FF, 500),   // 5 change
                      paint(50, 10, 5, 5, 0x00FF00, 600),   // 6 change, repeated by the click
                      click(100, 100, 700),                 // 7
                      paint(70, 10, 5, 5, 0x00FF00, 800),
                  });
    // Frames 2-4 go, their waits ending on frame 5; frame 6 goes as the
    // click shows the same picture.
    EXPECT_EQ(frameNumbers(), std::vector<int>({0, 1, 5, 7, 8}));
    EXPECT_EQ(waitOf(1), 100);
    EXPECT_EQ(waitOf(5), 400);
    EXPECT_EQ(types(), "TTTLT");
}

TEST_F(Interval, HighlightShortlyBeforeTheClickBecomesAMouseover) {
    struct Case {
        int framesBefore;
        char type;
    } cases[] = {{3, 'M'}, {11, 'M'}, {12, 'L'}};
    for (const Case& c : cases) {
        std::vector<RecGenStep> steps = {paint(5, 5, 4, 4, 0xFF0000, 100, 100, 80)};
        int64_t t = 100;
        // The highlight under the pointer, then small changes far from it.
        steps.push_back(paint(80, 70, 40, 20, 0xC0C0C0, t += 100, 100, 80));
        for (int k = 1; k < c.framesBefore; k++)
            steps.push_back(paint(5 + (k % 50) * 12, 400, 3, 3, 0x101010 * (k % 7 + 1), t += 100, 100, 80));
        steps.push_back(click(100, 80, t += 100));
        run(640, 480, steps);
        const InstrRecord& last = gInstrData[gInstrCount - 1];
        EXPECT_EQ((char)last.type, c.type) << c.framesBefore;
        if (c.type == 'M') {
            EXPECT_EQ(frameNumbers(), std::vector<int>({0, 1, (int)steps.size()})) << c.framesBefore;
            EXPECT_EQ(std::vector<int>({last.left, last.top, last.right, last.bottom}),
                      std::vector<int>({80, 70, 119, 89}));
        }
    }
}

TEST_F(Interval, BlinkingCaretKeepsOneFrameOfEachState) {
    std::vector<RecGenStep> steps = {paint(150, 120, 5, 5, 0xFF0000, 100)};   // 1
    int64_t t = 100;
    for (int k = 0; k < 7; k++)   // 2 .. 8: drawn, erased, drawn, ... drawn
        steps.push_back(paint(50, 20, 1, 12, k % 2 == 0 ? 0x000000 : kGrey, t += 100));
    steps.push_back(paint(150, 100, 5, 5, 0x00FF00, t += 100));   // 9
    steps.push_back(click(100, 100, t += 100));                    // 10
    run(200, 150, steps);
    // The caret at 2, the last erase (7) and the last draw (8) remain.
    EXPECT_EQ(frameNumbers(), std::vector<int>({0, 1, 2, 7, 8, 10}));
    EXPECT_EQ(waitOf(2), 500);
    EXPECT_EQ(waitOf(7), 500);
    EXPECT_EQ(waitOf(8), 500);
    EXPECT_EQ(waitOf(1), 100);
}

TEST_F(Interval, GlyphStrokesOfScrollingTextAreNotACaret) {
    // A digit's stroke lands in the same cell line after line while the
    // rest of the output moves: every frame holds content.
    std::vector<RecGenStep> steps;
    int64_t t = 0;
    for (int line = 0; line < 6; line++) {
        steps.push_back(paint(50, 20, 1, 12, 0x000000, t += 100));
        steps.push_back(paint(10, 60 + line * 12, 150, 8, 0x202020 * (line % 3 + 1), t += 100));
        steps.push_back(paint(50, 20, 1, 12, kGrey, t += 100));
    }
    steps.push_back(click(100, 100, t += 100));
    run(200, 150, steps);
    // Only the frame that the click repeats goes.
    std::vector<int> kept;
    for (int k = 0; k <= (int)steps.size(); k++)
        if (k != (int)steps.size() - 1) kept.push_back(k);
    EXPECT_EQ(frameNumbers(), kept);
    EXPECT_EQ(waitOf(5), 100);
}

TEST_F(Interval, ChangedRectangleIsWhatChanged) {
    load(200, 150, {paint(40, 30, 7, 5, 0x000000, 100), paint(40, 30, 7, 5, 0x000000, 200),
                    paint(12, 90, 3, 2, 0xFFFFFF, 300)});
    ASSERT_EQ(abstractGetAdjacentData(1, 0, 3, items), 0);
    auto rect = [](const AdjacentFrameInfo& it) {
        return std::vector<int>({it.changeLeft, it.changeTop, it.changeRight, it.changeBottom});
    };
    EXPECT_EQ(rect(items[0]), std::vector<int>({40, 30, 46, 34}));
    EXPECT_EQ(rect(items[1]), std::vector<int>({-1, -1, -1, -1}));   // nothing changed
    EXPECT_EQ(rect(items[2]), std::vector<int>({12, 90, 14, 91}));   // six pixels: level 1

    // An L: wide upper rows, a one-pixel stem below at the left or at the
    // right (the block beside the stem was black already). The edges come
    // from the widest rows, not from the last changed one: taken from the
    // stem, a change right of a caret cell would pass for a blink.
    for (int stem : {50, 89}) {
        load(200, 150, {paint(stem == 50 ? 51 : 50, 26, 39, 6, 0x000000, 100),
                        paint(50, 20, 40, 12, 0x000000, 200)});
        ASSERT_EQ(abstractGetAdjacentData(2, 0, 1, items), 0);
        EXPECT_EQ(rect(items[0]), std::vector<int>({50, 20, 89, 31})) << "stem at " << stem;
    }
}

TEST_F(Interval, VeryShortFramesMergeOnlyInLongerRuns) {
    struct Case {
        int frames;   // run frames left before the merge
        bool merged;
    } cases[] = {{9, false}, {10, true}};
    for (const Case& c : cases) {
        std::vector<RecGenStep> steps;
        int64_t t = 0;
        for (int k = 1; k <= c.frames; k++)   // frame 4 lasts 10 ms, frame 6 lasts 16
            steps.push_back(paint(5 + k * 12, 5, 4, 4, 0x111111 * k, t += k == 5 ? 10 : k == 7 ? 16 : 100));
        steps.push_back(click(100, 100, t += 100));
        steps.push_back(paint(5, 100, 4, 4, 0xFFFFFF, t += 100));
        run(200, 150, steps);
        bool fourKept = waitOf(4) >= 0;
        EXPECT_EQ(fourKept, !c.merged) << c.frames;
        EXPECT_GE(waitOf(6), 0) << c.frames;   // above 15 ms: stays
        if (c.merged) {
            EXPECT_EQ(waitOf(3), 110);
        }
    }
}

TEST_F(Interval, LeavesRunsOutsideTheTablesAlone) {
    load(200, 150, {paint(1, 1, 3, 3, 0, 100), paint(1, 1, 3, 3, 0, 200), click(5, 5, 300)});
    std::vector<int> before = frameNumbers();
    abstractProcessInterval(0, 3, items);
    abstractProcessInterval(1, 4, items);
    abstractProcessInterval(3, 1, items);
    EXPECT_EQ(frameNumbers(), before);
}

}  // namespace
