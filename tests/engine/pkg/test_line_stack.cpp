// Compressed line stack: exact records for small stacks, the reference the
// search picks, both modes expanding back byte for byte, and damaged pieces
// refused by the expander.
#include "line_stack_fixture.h"

namespace {

using namespace linestack;

// Checks the line stack coder and expander through the fixture's compress and expand, which pass
// their data through files in gDir. A compressed stack is the first row as it is, then for each
// later row a 3-byte reference to an earlier row, high byte first, a mask with one bit per pixel
// from 0x80 down, and the three bytes of each marked pixel. The last test runs the coder on a demo
// folder instead, steered by the global path and crop settings.
TEST_F(LineStack, TwoRowsOfTenPixelsGolden)
{
    Bytes r0 = pixelRow(10, 1), r1 = r0;
    setPixel(r1, 0, 1, 2, 3);
    setPixel(r1, 9, 4, 5, 6);
    Bytes stack = r0;
    stack.insert(stack.end(), r1.begin(), r1.end());
    Bytes want = r0;
    // Reference to row 0, then pixels 0 and 9 marked: 0x80 in the first mask byte and, as 9 % 8 =
    // 1, 0x40 in the second.
    Bytes rec = {0, 0, 0, 0x80, 0x40, 1, 2, 3, 4, 5, 6};
    want.insert(want.end(), rec.begin(), rec.end());
    EXPECT_EQ(compress(stack, 10, 2, 1), want);
    EXPECT_EQ(compress(stack, 10, 2, 0), want);
    Bytes back;
    ASSERT_EQ(expand(want, 10, 2, &back), LS_OK);
    EXPECT_EQ(back, stack);
}

TEST_F(LineStack, OneRowCompressesToItself)
{
    Bytes r0 = pixelRow(7, 3);
    EXPECT_EQ(compress(r0, 7, 5, 0), r0);
    Bytes back;
    ASSERT_EQ(expand(r0, 7, 5, &back), LS_OK);
    EXPECT_EQ(back, r0);
}

TEST_F(LineStack, SearchTakesTheCloserEarlierRow)
{
    const int w = 16;
    Bytes a = pixelRow(w, 1), b = pixelRow(w, 2), c = a;
    // c is one pixel away from a but differs from b, the row before it, in all 16, so the two
    // modes must choose different references.
    setPixel(c, 5, 0, 0, 0);
    Bytes stack = a;
    stack.insert(stack.end(), b.begin(), b.end());
    stack.insert(stack.end(), c.begin(), c.end());
    Bytes s = compress(stack, w, 4, 0), p = compress(stack, w, 4, 1);
    // Row 1 has all 16 pixels marked, so its record takes 3 + 2 + 48 bytes and row 2's starts at
    // 48 + 53 = 101.
    const size_t rec1 = (size_t)w * 3, rec2 = rec1 + 3 + 2 + (size_t)w * 3;
    EXPECT_EQ(Bytes(s.begin() + rec2, s.begin() + rec2 + 5), (Bytes{0, 0, 0, 0x04, 0x00}));
    EXPECT_EQ(s.size(), rec2 + 5 + 3) << "one marked pixel against row 0";
    EXPECT_EQ(Bytes(p.begin() + rec2, p.begin() + rec2 + 3), (Bytes{0, 0, 1}));
    EXPECT_LT(s.size(), p.size());
}

TEST_F(LineStack, SearchModeChoosesAsThePlainSearch)
{
    struct Case {
        int w, h, rows;
    } cases[] = {{10, 3, 60}, {37, 5, 200}, {64, 16, 300}, {200, 9, 150}, {801, 4, 80}, {1, 3, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE("w " + std::to_string(c.w) + " h " + std::to_string(c.h));
        Bytes stack = screenLikeStack(c.w, c.rows, (unsigned)c.w);
        Bytes want = plainSearch(stack, c.w, c.h);
        EXPECT_TRUE(compress(stack, c.w, c.h, 0) == want);
        // This switch is global and would carry over to later tests; with EXPECT instead of ASSERT
        // here, a mismatch still reaches the reset.
        gLineStackSearchWithoutBound = true;
        EXPECT_TRUE(compress(stack, c.w, c.h, 0) == want) << "without the bound";
        gLineStackSearchWithoutBound = false;
    }
}

TEST_F(LineStack, BothModesExpandBackByteForByte)
{
    // hint goes to the expander in place of h and differs from it in two cases (1 for 8, 7 for
    // 50): the rows must come back the same.
    struct Case {
        int w, h, rows, hint;
    } cases[] = {{10, 3, 40, 3}, {801, 6, 60, 6}, {64, 8, 300, 1}, {1, 2, 20, 2}, {33, 50, 200, 7},
                 {LS_MAX_WIDTH, 3, 12, 3}};
    for (const Case& c : cases) {
        for (int mode = 0; mode <= 1; mode++) {
            SCOPED_TRACE("w " + std::to_string(c.w) + " hint " + std::to_string(c.hint) + " mode " +
                         std::to_string(mode));
            Bytes stack = randomStack(c.w, c.rows, (unsigned)c.w * 7 + mode);
            Bytes comp = compress(stack, c.w, c.h, mode);
            // Narrow rows can grow: at width 1 a changed row costs 3 + 1 + 3 = 7 bytes instead of
            // 3.
            if (c.w >= 33) {
                EXPECT_LT(comp.size(), stack.size());
            }
            // Padding bits of the last mask byte stay 0 (width 801: bits 6..0).
            if (c.w == 801) {
                // The offset passes the raw first row, the 3 reference bytes and 100 of the 101
                // mask bytes; pixel 800 owns the top bit of the last.
                EXPECT_EQ(comp[801 * 3 + 3 + 100] & 0x7F, 0);
            }
            Bytes back;
            ASSERT_EQ(expand(comp, c.w, c.hint, &back), LS_OK);
            EXPECT_EQ(back, stack);
        }
    }
}

TEST_F(LineStack, ExpanderRefusesDamagedPieces)
{
    const int w = 10;
    Bytes r0 = pixelRow(w, 4);
    auto withRecord = [&](Bytes rec) {
        Bytes p = r0;
        p.insert(p.end(), rec.begin(), rec.end());
        return p;
    };
    Bytes same = withRecord({0, 0, 0, 0, 0});   // row 1 = row 0 (empty mask)
    Bytes back;
    ASSERT_EQ(expand(same, w, 4, &back), LS_OK);
    EXPECT_EQ(Bytes(back.begin() + 30, back.end()), r0);

    // A size of -1 stands for the piece's own length. The record case marks one pixel but carries
    // 2 of its 3 bytes; the file case claims 45 bytes where 35 exist, which must give a different
    // error.
    struct Case {
        const char* what;
        Bytes piece;
        int width;
        int64_t size;
        int want;
    } cases[] = {
        {"reference to the row being built", withRecord({0, 0, 1, 0, 0}), w, -1, LS_ERR_REF},
        {"reference beyond it", withRecord({0, 0, 9, 0, 0}), w, -1, LS_ERR_REF},
        {"record past the end of the piece", withRecord({0, 0, 0, 0x80, 0, 1, 2}), w, -1, LS_ERR_RECORD},
        {"file ends before the piece", withRecord({0, 0, 0, 0, 0}), w, 30 + 5 + 10, LS_ERR_SHORT},
        {"no whole first row", Bytes(r0.begin(), r0.begin() + 20), w, -1, LS_ERR_SHORT},
        {"width 0", r0, 0, -1, LS_ERR_WIDTH},
        {"width 4000", r0, 4000, -1, LS_ERR_WIDTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expand(c.piece, c.width, 4, &back, c.size), c.want);
    }
}

TEST_F(LineStack, DemoFolderStackAndItsRefusals)
{
    std::filesystem::create_directories(gDir + "/Demos/S");
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", gDir.c_str());
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "S");
    pkgTestUseAlertLog(gDir);
    Bytes stack = randomStack(12, 30, 5);
    pkgTestWrite(gDir + "/Demos/S/tmpStackDat.tmp", stack);
    gCropSize[2] = 12;
    gCropSize[3] = 4;
    ASSERT_EQ(compressStackFileViaLineRefs(0), 0);
    Bytes back;
    ASSERT_EQ(expand(pkgTestRead(gDir + "/Demos/S/tmpStackCompr.tmp"), 12, 4, &back), LS_OK);
    EXPECT_EQ(back, stack);

    // A partial trailing row would be lost: refused.
    stack.push_back(1);
    pkgTestWrite(gDir + "/Demos/S/tmpStackDat.tmp", stack);
    EXPECT_LT(compressStackFileViaLineRefs(1), 0);
    gCropSize[2] = 4000;
    EXPECT_LT(compressStackFileViaLineRefs(1), 0);
    gCropSize[2] = 12;
    gCropSize[3] = 3000;     // the search would keep 6000 rows
    // The stack still has its stray byte, so this also shows that the height is refused first.
    EXPECT_EQ(compressStackFileViaLineRefs(0), LS_ERR_HEIGHT);
    std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_NE(alerts[1].find("4000 x 4"), std::string::npos) << alerts[1];
    EXPECT_NE(alerts[2].find("12 x 3000"), std::string::npos) << alerts[2];
}

}  // namespace
