// The full-simulation script's Click lines: clicks copied to frames that
// look the same near the clicked place, the search window held to the
// picture, and the copying of all clicks at once leaving the tables exactly
// as copying them line by line.
#include "simscript_fixture.h"

namespace {

// A button that looks the same on frames 1 and 3 gets the click there too;
// frame 2 shows something else there and frame 4 waits.
TEST_F(SimScript, ClicksAreCopiedToFramesThatLookTheSame)
{
    std::vector<RecGenStep> steps(4);
    steps[0].x = 30, steps[0].y = 30, steps[0].w = 20, steps[0].h = 10, steps[0].seed = 2;
    steps[1].x = 5, steps[1].y = 5, steps[1].w = 20, steps[1].h = 20, steps[1].seed = 3;
    steps[2].x = 5, steps[2].y = 5, steps[2].w = 20, steps[2].h = 20, steps[2].seed = 1;  // back as it was
    steps[3].x = 40, steps[3].y = 0, steps[3].w = 20, steps[3].h = 10, steps[3].seed = 4;
    writeDemo(recgenBuild(64, 48, steps, true, 1));
    save();
    writeScript("FirstFrame,0\r\n"
                "Click,0,9999,1,_,0,10,10,20,18,9,9,9,9\r\n"
                "Click,0,9999,1,_,0,10,10,20,18,9,9,9,9\r\n"
                "Click,9000,9000,2,_,1,40,2,50,6,9,9,9,9\r\n"
                "Timer,2,3,100\r\n"
                "Click,9000,9000,4,_,3,40,2,50,6,9,9,9,9\r\n"
                "Timer,4,0,300\r\n");
    doFullSim1();
    reload();
    EXPECT_EQ(instructions(), (std::vector<InstrRecord>{{2, 3, 'T', 100, 0, 0, 0},
                                                         {4, 0, 'T', 300, 0, 0, 0},
                                                         {0, 1, 'L', 10, 10, 20, 18},
                                                         {0, 1, 'L', 10, 10, 20, 18},
                                                         {1, 2, 'L', 40, 2, 50, 6},
                                                         {3, 4, 'L', 40, 2, 50, 6},
                                                         {1, 1, 'L', 10, 10, 20, 18},
                                                         {3, 1, 'L', 10, 10, 20, 18}}));
    const char* names[] = {"Click", "Click", "wait", "Click", "wait"};
    for (int f = 0; f < 5; f++) EXPECT_EQ(textOf(gFrameData[f].nameText), names[f]) << f;
    EXPECT_EQ(demoCheckFolder(dir, "Sim"), std::vector<std::string>{});

    // A second import finds the copies' places taken as before.
    doFullSim1();
    reload();
    EXPECT_EQ(gInstrCount, 8);
}

TEST_F(SimScript, AUniformPatternMatchesAtEveryPlaceOfTheWindow)
{
    std::vector<RecGenStep> steps(1);
    steps[0].x = 40, steps[0].y = 30, steps[0].w = 10, steps[0].h = 10, steps[0].colour = 0;
    writeDemo(recgenBuild(64, 48, steps, true, 1, 0x336699));
    save();
    writeScript("FirstFrame,0\r\nClick,0,9999,1,_,0,10,10,20,18,9,9,9,9\r\n");
    doFullSim1();
    int onFrame[2] = {0, 0};
    for (const InstrRecord& r : instructions())
        if (r.type == 'L' && r.frame < 2) onFrame[r.frame]++;
    EXPECT_EQ(onFrame[1], 19 * 19);
    EXPECT_EQ(onFrame[0], 19 * 19);  // its own click and the 360 other places
    EXPECT_EQ(textOf(gFrameData[1].nameText), "Click");
}

// Margins and corners far beyond the picture, up to and past what 64 bits
// hold: a margin is held to the picture (the window is the whole picture),
// and a corner outside it leaves the line without a copy.
TEST_F(SimScript, HugeMarginsSearchTheWholePictureAndHugeCornersCopyNothing)
{
    std::vector<RecGenStep> steps(1);
    steps[0].x = 40, steps[0].y = 30, steps[0].w = 10, steps[0].h = 10, steps[0].colour = 0;
    writeDemo(recgenBuild(64, 48, steps, true, 1, 0x336699));
    save();
    const Bytes saved = pkgTestRead(d.dmd);
    const std::string big = "99999999999999999999999", max = "9223372036854775807", min = "-9223372036854775808";
    struct Case {
        std::string line;
        int onFrame0;
    } cases[] = {
        {"Click,0,9999,1,_,0,10,10,20,18,64,48,64,48", 55 * 41},
        {"Click,0,9999,1,_,0,10,10,20,18," + big + "," + big + "," + big + "," + big, 55 * 41},
        {"Click,0,9999,1,_,0,10,10,20,18," + max + "," + max + "," + max + "," + max, 55 * 41},
        {"Click,0,9999,1,_,0,10,10,20,18," + min + "," + min + "," + min + "," + min, 1},
        {"Click,0,9999,1,_,0," + min + ",10," + max + ",18,9,9,9,9", 0},
        {"Click,0,9999,1,_,0,10," + min + ",20," + big + ",9,9,9,9", 0},
        {"Click,0,9999,1,_,0," + max + ",10," + min + ",18,9,9,9,9", 0},
        {"Click,0,9999,1,_,0,10,10,-" + big + ",18,9,9,9,9", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pkgTestWrite(d.dmd, saved));
        reload();
        writeScript("FirstFrame,0\r\n" + c.line + "\r\n");
        doFullSim1();
        int onFrame0 = 0;
        for (const InstrRecord& r : instructions())
            if (r.type == 'L' && r.frame == 0) onFrame0++;
        EXPECT_EQ(onFrame0, c.onFrame0) << c.line;
    }
}

// A pattern touching an edge of the picture is tried up to the place where
// it ends on the picture's last pixel, its own place included, and never
// past it. The picture is plain there, so the pattern matches at every
// place of its window: the copies show the window exactly. The margins
// reach past the edges, so the window is held there.
TEST_F(SimScript, APatternTouchingAnEdgeIsTriedUpToThatEdge)
{
    std::vector<RecGenStep> steps(1);
    steps[0].x = 20, steps[0].y = 16, steps[0].w = 10, steps[0].h = 10, steps[0].seed = 5;
    writeDemo(recgenBuild(64, 48, steps, true, 1, 0x336699));
    save();
    const Bytes saved = pkgTestRead(d.dmd);
    const struct {
        const char* line;
        std::vector<InstrRecord> copies;   // after the click itself
    } cases[] = {
        {"Click,0,9999,1,_,0,0,0,10,8,0,0,0,0",   // the top left corner, its own place only
         {{1, 1, 'L', 0, 0, 10, 8}}},
        {"Click,0,9999,1,_,0,54,10,64,18,1,0,9,0",   // the right edge
         {{0, 1, 'L', 53, 10, 63, 18}, {1, 1, 'L', 53, 10, 63, 18}, {1, 1, 'L', 54, 10, 64, 18}}},
        {"Click,0,9999,1,_,0,40,40,50,48,0,1,0,9",   // the bottom edge
         {{0, 1, 'L', 40, 39, 50, 47}, {1, 1, 'L', 40, 39, 50, 47}, {1, 1, 'L', 40, 40, 50, 48}}},
        {"Click,0,9999,1,_,0,54,40,64,48,1,1,9,9",   // the bottom right corner
         {{0, 1, 'L', 53, 39, 63, 47},
          {0, 1, 'L', 54, 39, 64, 47},
          {0, 1, 'L', 53, 40, 63, 48},
          {1, 1, 'L', 53, 39, 63, 47},
          {1, 1, 'L', 54, 39, 64, 47},
          {1, 1, 'L', 53, 40, 63, 48},
          {1, 1, 'L', 54, 40, 64, 48}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(pkgTestWrite(d.dmd, saved));
        reload();
        writeScript(std::string("FirstFrame,0\r\n") + c.line + "\r\n");
        doFullSim1();
        std::vector<InstrRecord> expected = {{0, 1, 'L', (int32_t)getLinePosValOrText(c.line, 6),
                                              (int32_t)getLinePosValOrText(c.line, 7),
                                              (int32_t)getLinePosValOrText(c.line, 8),
                                              (int32_t)getLinePosValOrText(c.line, 9)}};
        expected.insert(expected.end(), c.copies.begin(), c.copies.end());
        EXPECT_EQ(instructions(), expected) << c.line;
    }
}

// One Click line copied the plain way: the source frame and every candidate
// frame rebuilt whole for this line alone, the pattern compared at every
// place of the window. Copying many lines at once must leave the tables
// exactly as this does line after line.
int copyOneLineSlowly(const char* line, const int* map)
{
    const int64_t first = getLinePosValOrText(line, 1), last = getLinePosValOrText(line, 2);
    const int64_t target = getLinePosValOrText(line, 3), source = getLinePosValOrText(line, 5);
    const int64_t left = getLinePosValOrText(line, 6), top = getLinePosValOrText(line, 7);
    const int64_t right = getLinePosValOrText(line, 8), bottom = getLinePosValOrText(line, 9);
    if (source < 0 || source > SIM_MAX_FRAME_NUMBER || target < 0 || target > SIM_MAX_FRAME_NUMBER) return 0;
    const int master = map[source], to = map[target];
    if (master < 0 || to < 0) return 0;
    const int64_t cropW = gCropSize[2], cropH = gCropSize[3];
    const int64_t x = left - gCropSize[0], y = top - gCropSize[1], w = right - left, h = bottom - top;
    if (w < 1 || h < 1 || x < 0 || y < 0 || x + w > cropW || y + h > cropH) return 0;
    auto span = [](int64_t at, int64_t size, int64_t before, int64_t after, int64_t limit, int64_t* from,
                   int64_t* to) {
        *from = std::max<int64_t>(0, at - std::max<int64_t>(0, before));
        *to = at + std::max<int64_t>(0, after);
        if (*to + size > limit) *to = limit - size;
    };
    int64_t x0, x1, y0, y1;
    span(x, w, getLinePosValOrText(line, 10), getLinePosValOrText(line, 12), cropW, &x0, &x1);
    span(y, h, getLinePosValOrText(line, 11), getLinePosValOrText(line, 13), cropH, &y0, &y1);
    char dmr[DEMO_PATH_BYTES];
    if (recDemoFilePath(dmr, gCurrDemoName, ".DMR") != 0) return 0;
    const PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
    Bytes masterPixels((size_t)(cropW * cropH * 3)), other(masterPixels.size());
    auto rebuild = [&](int f, Bytes& out) {
        return demoRecframeCroppedToMembuff(dmr, gFrameData[f].baseOffset, gFrameData[f].recordOffset, &crop,
                                            out.data(), 3, 0) >= 0;
    };
    if (!rebuild(master, masterPixels)) return 0;
    const PalRect pattern = {(int)x, (int)y, (int)w, (int)h};
    int added = 0;
    for (int f = 0; f < gFrameCount; f++) {
        bool waits = false;
        for (int r = 0; r < gInstrCount; r++)
            waits = waits || (gInstrData[r].frame == f && gInstrData[r].type == 'T');
        const int64_t number = gFrameData[f].frameNumber;
        if (number < first || number > last || waits || !rebuild(f, other)) continue;
        for (int64_t y2 = y0; y2 <= y1; y2++) {
            for (int64_t x2 = x0; x2 <= x1; x2++) {
                if (compareToMasterAtPoint(masterPixels.data(), &pattern, other.data(), (int)x2, (int)y2) != 1)
                    continue;
                const int64_t l = gCropSize[0] + x2, t = gCropSize[1] + y2;
                bool taken = false;
                for (int r = 0; r < gInstrCount && !taken; r++) {
                    const InstrRecord& in = gInstrData[r];
                    taken = in.frame == f && in.type == 'L' && in.left == l && in.top == t && in.right == l + w &&
                            in.bottom == t + h;
                }
                if (taken) continue;
                if (gInstrCount >= DEMO_MAX_INSTRS) return added;
                gInstrData[gInstrCount++] = {f, to, 'L', (int32_t)l, (int32_t)t, (int32_t)(l + w), (int32_t)(t + h)};
                added++;
                simSetFrameName(f, "Click");
            }
        }
    }
    return added;
}

// A walk-through with a moving block on a plain area, a plain corner at the
// crop's edge, several full records, hidden frames, frames that cannot be
// rebuilt and two frames whose records come out of order; clicks on all of
// it, copied all at once and the plain way, with everything fitting, with
// the patterns taken one at a time, and with a table that fills half-way.
TEST_F(SimScript, CopyingAllLinesAtOnceMatchesCopyingLineByLine)
{
    const int plain = 0x204060, block = 0xE0C020;
    auto change = [](int x, int y, int w, int h, int colour, uint32_t seed = 1) {
        RecGenStep s;
        s.x = x, s.y = y, s.w = w, s.h = h, s.colour = colour, s.seed = seed;
        return s;
    };
    auto full = [](int kind, uint32_t seed) {
        RecGenStep s;
        s.kind = kind;
        s.seed = seed;
        return s;
    };
    writeDemo(recgenBuild(96, 64,
                          {change(30, 20, 40, 30, plain), change(40, 28, 6, 6, block),               // 1, 2
                           change(30, 20, 40, 30, plain), change(43, 30, 6, 6, block),               // 3, 4
                           full(RECGEN_CLICK, 0), change(30, 20, 40, 30, -1),                        // 5, 6
                           change(30, 20, 40, 30, plain), change(38, 26, 6, 6, block),               // 7, 8
                           full(RECGEN_FULL, 1), change(30, 20, 40, 30, plain),                      // 9, 10
                           change(40, 28, 6, 6, block), change(0, 0, 96, 10, -1, 7),                 // 11, 12
                           change(0, 0, 96, 10, -1), change(45, 35, 6, 6, block),                    // 13, 14
                           change(45, 35, 6, 6, plain), full(RECGEN_FULL, 9),                        // 15, 16
                           full(RECGEN_FULL, 1), change(30, 20, 40, 30, plain),                      // 17, 18
                           change(40, 28, 6, 6, block), change(60, 40, 36, 24, 0x336699),            // 19, 20
                           full(RECGEN_CLICK, 0), change(62, 42, 8, 8, block)}));                    // 21, 22
    gCropSize[0] = 8, gCropSize[1] = 4, gCropSize[2] = 80, gCropSize[3] = 56;
    const int64_t fileSize = (int64_t)d.rec.bytes.size();
    gFrameData[15].recordOffset = fileSize + 100;              // past the recording's end
    gFrameData[18].baseOffset = d.rec.offsets[18];             // starts from a change record
    std::swap(gFrameData[7].recordOffset, gFrameData[8].recordOffset);
    int kept = 0;
    for (int f = 0; f < gFrameCount; f++)
        if (f != 6 && f != 13) gFrameData[kept++] = gFrameData[f];
    gFrameCount = kept;
    std::vector<int> map(SIM_MAX_FRAME_NUMBER + 1, -1);
    for (int f = 0; f < gFrameCount; f++) {
        map[(size_t)gFrameData[f].frameNumber] = f;
        gFrameData[f].nameText = demoStoreNewTextValue("wait");
    }
    const std::vector<std::string> lines = {
        "Click,0,9999,3,_,2,38,26,48,36,9,9,9,9",      // the block with plain around it
        "Click,0,9999,5,_,2,38,26,48,36,9,9,9,9",      // the same again, to another frame
        "Click,0,9999,4,_,1,32,22,38,27,3,3,3,3",      // plain: many places on one frame
        "Click,0,9999,8,_,20,70,44,88,60,9,9,9,9",     // plain, at the crop's right and bottom edge
        "Click,7,12,9,_,1,32,22,38,27,0,0,0,0",        // some frames only, its own place only
        "Click,0,9999,10,_,4,41,28,51,38,-5,20,2,0",   // odd margins
        "Click,0,9999,11,_,15,38,26,48,36,9,9,9,9",    // its source cannot be rebuilt
        "Click,0,9999,6,_,2,38,26,48,36,9,9,9,9",      // its target is hidden
        "Click,0,9999,1,_,13,38,26,48,36,9,9,9,9",     // its source is hidden
        "Click,0,9999,1,_,2,2,26,12,36,9,9,9,9",       // left of the crop
        "Click,0,9999,1,_,0,8,4,88,20,9,9,9,9",        // as wide as the crop: tried at its own x only
        "Click,0,9999,12,_,22,60,40,72,52,4,4,4,4",    // the block in the plain corner
    };
    std::vector<const char*> texts;
    for (const std::string& l : lines) texts.push_back(l.c_str());
    // As the import leaves the table before copying: waits, then the
    // clicks themselves on their source frames.
    gInstrCount = 0;
    gInstrData[gInstrCount++] = {map[3], map[4], 'T', 100, 0, 0, 0};
    gInstrData[gInstrCount++] = {map[16], map[17], 'T', 100, 0, 0, 0};
    for (const char* l : texts) {
        const int from = map[(size_t)getLinePosValOrText(l, 5)], to = map[(size_t)getLinePosValOrText(l, 3)];
        if (from < 0 || to < 0) continue;
        gInstrData[gInstrCount++] = {from, to, 'L', (int32_t)getLinePosValOrText(l, 6),
                                     (int32_t)getLinePosValOrText(l, 7), (int32_t)getLinePosValOrText(l, 8),
                                     (int32_t)getLinePosValOrText(l, 9)};
    }
    const std::vector<FrameRecord> frames(gFrameData, gFrameData + gFrameCount);
    const std::vector<InstrRecord> before = instructions();

    auto names = [] {
        std::vector<std::string> out;
        for (int f = 0; f < gFrameCount; f++) out.push_back(textOf(gFrameData[f].nameText));
        return out;
    };
    // padding: instructions put in front so that the table fills on the way.
    auto restore = [&](int padding) {
        std::copy(frames.begin(), frames.end(), gFrameData);
        for (int f = 0; f < gFrameCount; f++) demoUpdateTextValue((int)gFrameData[f].nameText, "wait");
        gInstrCount = 0;
        for (int k = 0; k < padding; k++) gInstrData[gInstrCount++] = {0, -1, 'K', 0, 0, 0, 0};
        for (const InstrRecord& r : before) gInstrData[gInstrCount++] = r;
    };

    restore(0);
    int slowAdded = 0, lastLineAdded = 0;
    for (const char* l : texts) {
        const int added = copyOneLineSlowly(l, map.data());
        slowAdded += added;
        if (added > 0) lastLineAdded = added;
    }
    ASSERT_GT(slowAdded, 100);
    ASSERT_GT(lastLineAdded, 1);
    // The table fills half-way through the copies, or inside the last line
    // that has any.
    const int room = DEMO_MAX_INSTRS - (int)before.size();
    const int half = room - slowAdded / 2, late = room - slowAdded + lastLineAdded / 2;
    const struct {
        int padding;
        size_t patternBytes;
    } cases[] = {{0, SIM_PATTERN_BYTES}, {0, 1}, {half, SIM_PATTERN_BYTES}, {half, 1}, {late, SIM_PATTERN_BYTES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "padding " << c.padding << ", pattern bytes " << c.patternBytes);
        restore(c.padding);
        int expectedAdded = 0;
        for (const char* l : texts) expectedAdded += copyOneLineSlowly(l, map.data());
        const std::vector<InstrRecord> expected = instructions();
        const std::vector<std::string> expectedNames = names();

        restore(c.padding);
        EXPECT_EQ(applyFullSimClicksForLines(texts.data(), (int)texts.size(), map.data(), nullptr, c.patternBytes),
                  expectedAdded);
        EXPECT_EQ(instructions(), expected);
        EXPECT_EQ(names(), expectedNames);
    }
    EXPECT_EQ(gInstrCount, DEMO_MAX_INSTRS);

    // One line alone goes the same way.
    restore(0);
    const int oneSlow = copyOneLineSlowly(texts[2], map.data());
    const std::vector<InstrRecord> expected = instructions();
    restore(0);
    EXPECT_EQ(applyFullSimClicksForThisLine(texts[2], map.data()), oneSlow);
    EXPECT_EQ(instructions(), expected);
}

}  // namespace
