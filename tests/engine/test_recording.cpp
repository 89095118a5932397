// Frame recording layout: header lines, record walking, damaged recordings,
// the capture's full-record share rule and window-rectangle lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/recording.h"
#include "support/demo_writer.h"
#include "support/recgen.h"

namespace {

// Builds the text from the returned length, so the closing "\r\n" is part of what tests compare. A
// negative length becomes "<error>", which matches no header line and makes the comparison fail
// readably.
std::string header(const CaptureRecord& r)
{
    char line[REC_LINE_MAX + 1];
    int n = recFormatHeader(line, sizeof line, &r);
    return n < 0 ? std::string("<error>") : std::string(line, n);
}

TEST(Recording, HeaderLinesHaveTheCaptureTexts)
{
    // The initialisers stand in the same order as the numbers in the line: the rectangle is the
    // sixth to ninth value, then the time, then the click flag.
    CaptureRecord first = {0, 10, -20, 1920, 1080, 0, 0, 1920, 1080, 0, 0};
    // The time is 2^32 ms, one more than 32 bits can hold, so a formatter that narrowed it would
    // print 0 here.
    CaptureRecord click = {0, 5, 6, 1920, 1080, 0, 0, 1920, 1080, 4294967296LL, 1};
    CaptureRecord change = {0, -1, 2, 1920, 1080, 3, 4, 50, 60, 777, 0};
    EXPECT_EQ(header(first), "0,10,-20,1920,1080,0,0,1920,1080,0,0\r\n");
    EXPECT_EQ(header(click), "0,5,6,1920,1080,0,0,1920,1080,4294967296,1\r\n");
    EXPECT_EQ(header(change), "0,-1,2,1920,1080,3,4,50,60,777,0\r\n");

    CaptureRecord back;
    ASSERT_EQ(recParseHeaderLine(header(change).c_str(), &back), REC_OK);
    EXPECT_EQ(back.mouseX, -1);
    EXPECT_EQ(back.x, 3);
    EXPECT_EQ(back.h, 60);
    EXPECT_EQ(back.timeMs, 777);
    EXPECT_EQ(recParseHeaderLine("0,1,2,3,4,5,6,7,8,9\r\n", &back), REC_ERR_LINE);
}

TEST(Recording, FullnessIsDecidedByWidthAndHeightAlone)
{
    // The click flags are set against expectation: the whole-size record has none and the 63-wide
    // one has it, so an answer taken from the flag would fail both checks.
    CaptureRecord wholeChange = {0, 0, 0, 64, 48, 0, 0, 64, 48, 5, 0};
    CaptureRecord narrow = {0, 0, 0, 64, 48, 0, 0, 63, 48, 5, 1};
    EXPECT_TRUE(recIsFull(&wholeChange, 64, 48));
    EXPECT_FALSE(recIsFull(&narrow, 64, 48));

    // A whole-screen change written in the change form is indexed as full.
    RecGenStep s;
    s.kind = RECGEN_CHANGE;
    s.w = 64;
    s.h = 48;
    s.seed = 9;
    GenRecording g = recgenBuild(64, 48, {s});
    std::string path = demoTestDir("recfull") + "/a.DMR";
    ASSERT_TRUE(recgenWriteFile(g, path));
    RecIndexEntry idx[4];
    // One step gives two records, because the generated recording opens with a full record of its
    // own; the change under test is therefore entry 1.
    ASSERT_EQ(recIndexFile(path.c_str(), idx, 4), 2);
    EXPECT_EQ(idx[1].full, 1);
    EXPECT_EQ(idx[1].click, 0);
}

// A record's pixels are its rectangle's rows of the screen picture, whether
// the rows are as wide as the screen (one block of the picture) or not.
TEST(Recording, RecordHoldsTheRectangleRows)
{
    const int W = 7, H = 5;
    std::vector<unsigned char> screen(W * H * 3);
    // 13 is odd, so the 105 bytes of the 7 x 5 picture all differ, and a row taken from the wrong
    // place cannot match by chance.
    for (size_t i = 0; i < screen.size(); i++) screen[i] = (unsigned char)(i * 13 + 1);
    // The last rectangle ends exactly on the right and bottom edges (1 + 6 = 7, 3 + 2 = 5) and
    // must still be accepted.
    const PalRect rects[] = {{0, 0, W, H}, {0, 1, W, 3}, {0, 4, W, 1}, {0, 2, W, 1},
                             {2, 1, 4, 3}, {0, 0, W - 1, 2}, {1, 3, W - 1, 2}};
    std::string path = demoTestDir("recwrite") + "/a.DMR";
    for (const PalRect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
        CaptureRecord rec = {0, 3, 4, W, H, r.x, r.y, r.w, r.h, 250, 0};
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(recWriteRecord(f, &rec, screen.data()), REC_OK);
        fclose(f);
        std::string want = header(rec);
        // A row starts at (y * W + x) * 3. For the rectangle at 2,1 of 4 x 3 the first row starts
        // at byte (7 + 2) * 3 = 27 and each row gives 12 bytes.
        for (int y = r.y; y < r.y + r.h; y++)
            want.append((const char*)screen.data() + ((size_t)y * W + r.x) * 3, (size_t)r.w * 3);
        f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // The 16 spare bytes let the read pick up anything written after the pixels; without them
        // a record that is too long would pass as equal.
        std::string got(want.size() + 16, '\0');
        got.resize(fread(&got[0], 1, got.size(), f));
        fclose(f);
        EXPECT_EQ(got, want);
        // Staged for one write, the record is the same bytes.
        std::vector<unsigned char> staged(3, 0xEE);
        // The vector already holds three 0xEE bytes, so equality also shows that staging replaces
        // old content instead of adding to it.
        EXPECT_EQ(recStageRecord(&rec, screen.data(), &staged), REC_OK);
        EXPECT_EQ(std::string(staged.begin(), staged.end()), want);
    }
    // Column 2 plus width 6 is 8 on a screen 7 wide: one column too many, while the rows still
    // fit.
    CaptureRecord outside = {0, 3, 4, W, H, 2, 1, W - 1, 3, 250, 0};
    std::vector<unsigned char> staged;
    EXPECT_EQ(recStageRecord(&outside, screen.data(), &staged), REC_ERR_RECT);
}

TEST(Recording, IndexFindsEveryRecordOfAGeneratedRecording)
{
    // The generator's own offsets and records are the expected values, so the index is checked
    // against what was written and not against a second parse.
    GenRecording g = recgenRandom(40, 30, 60, 3, false);
    std::string path = demoTestDir("recindex") + "/a.DMR";
    ASSERT_TRUE(recgenWriteFile(g, path));
    std::vector<RecIndexEntry> idx(60);
    // With no array and no capacity the call only counts, which lets a caller size its array
    // before the real pass.
    ASSERT_EQ(recIndexFile(path.c_str(), nullptr, 0), 60);
    ASSERT_EQ(recIndexFile(path.c_str(), idx.data(), 60), 60);
    for (int n = 0; n < 60; n++) {
        EXPECT_EQ(idx[n].offset, g.offsets[n]);
        EXPECT_EQ(idx[n].full == 1, recIsFull(&g.records[n], 40, 30));
        EXPECT_EQ(idx[n].click, g.records[n].click);
        EXPECT_EQ(idx[n].timeMs, g.records[n].timeMs);
    }
    // Only capacity entries are written, the count is still the whole file's.
    RecIndexEntry two[3] = {};
    // The third element lies past the capacity passed below; its odd offset shows whether the call
    // writes beyond the two entries it was given.
    two[2].offset = -77;
    EXPECT_EQ(recIndexFile(path.c_str(), two, 2), 60);
    EXPECT_EQ(two[2].offset, -77);
}

TEST(Recording, DamagedRecordingsGiveTheirCodes)
{
    const std::string dir = demoTestDir("recdamage");
    const std::string px12(12, 'p');  // 2 x 2 pixels
    // The wanted value is either a record count or an error code, so an empty file is 0 records
    // and no error. The damage often sits in a second record, after a good first one: at 1,1 a
    // width of 2 reaches column 3 of a 2-wide screen. Its 6 pixel bytes (2 x 1 x 3) are all there,
    // so the code cannot come from missing pixels.
    struct { const char* what; std::string bytes; int64_t want; } cases[] = {
        {"empty file", "", 0},
        {"first not full", "0,0,0,2,2,0,0,1,1,0,0\r\nppp", REC_ERR_FIRST_NOT_FULL},
        {"rect outside", "0,0,0,2,2,0,0,2,2,0,0\r\n" + px12 + "0,0,0,2,2,1,1,2,1,0,0\r\npppppp", REC_ERR_RECT},
        {"negative size", "0,0,0,2,2,0,0,2,2,0,0\r\n" + px12 + "0,0,0,2,2,0,0,-1,1,0,0\r\n", REC_ERR_RECT},
        {"screen differs", "0,0,0,2,2,0,0,2,2,0,0\r\n" + px12 + "0,0,0,3,2,0,0,1,1,0,0\r\nppp", REC_ERR_SCREEN},
        {"pixels cut short", "0,0,0,2,2,0,0,2,2,0,0\r\n" + px12.substr(0, 11), REC_ERR_TRUNC_PIXELS},
        {"header cut short", "0,0,0,2,2,0,0,2,2,0,0\r\n" + px12 + "0,0,0,2", REC_ERR_TRUNC_HEADER},
        {"line too long", "0,0,0,2,2,0,0,2,2,0,0" + std::string(300, ' ') + "\r\n", REC_ERR_LINE},
        {"huge screen", "0,0,0,9999999999,9999999999,0,0,9999999999,9999999999,0,0\r\n", REC_ERR_RECT},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir + "/d.DMR";
        ASSERT_TRUE(recgenWriteBytes(std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()), path));
        EXPECT_EQ(recIndexFile(path.c_str(), nullptr, 0), c.want);
    }
    // A file that is not there has its own code, distinct from the 0 of an empty one.
    EXPECT_EQ(recIndexFile((dir + "/none.DMR").c_str(), nullptr, 0), REC_ERR_OPEN);
}

TEST(Recording, LongestAllowedHeaderLineIsRead)
{
    // 295 bytes with "\r\n": blanks are allowed before a number when reading.
    std::string line = "0,0,0,1,1,0,0,1,1,0,";
    // The text so far is 20 bytes and the ending is 3, so 272 blanks make up the 295.
    line += std::string(295 - line.size() - 3, ' ') + "0\r\n";
    ASSERT_EQ(line.size(), 295u);
    std::string path = demoTestDir("reclong") + "/a.DMR";
    std::string bytes = line + "ppp";
    ASSERT_TRUE(recgenWriteBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), path));
    EXPECT_EQ(recIndexFile(path.c_str(), nullptr, 0), 1);
    // One more blank goes in just before the last number, where blanks are allowed, so the only
    // thing wrong with this line is its length of 296 bytes.
    bytes = line.substr(0, 20) + " " + line.substr(20) + "ppp";
    ASSERT_TRUE(recgenWriteBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), path));
    EXPECT_EQ(recIndexFile(path.c_str(), nullptr, 0), REC_ERR_LINE);
}

// A header line carries eleven fields: one fewer is damage (a missing
// field would read as -1, a value a field may hold); more are left unread.
TEST(Recording, HeaderLinesNeedAllTheirFields)
{
    const struct {
        const char* line;
        int rc;
    } cases[] = {
        {"0,4,5,2,2,0,0,2,2,9\r\n", REC_ERR_LINE},
        {"0,4,5,2,2,0,0,2,2,9,1\r\n", REC_OK},
        {"0,4,5,2,2,0,0,2,2,9,1,7\r\n", REC_OK},
    };
    for (const auto& c : cases) {
        CaptureRecord rec = {};
        // A value no case's line contains: after a refused line it must still be there, and after
        // a good one it must be replaced. With twelve fields the click is the eleventh, 1, and not
        // the trailing 7.
        rec.click = -7;
        EXPECT_EQ(recParseHeaderLine(c.line, &rec), c.rc) << c.line;
        if (c.rc == REC_OK) {
            EXPECT_EQ(rec.timeMs, 9) << c.line;
            EXPECT_EQ(rec.click, 1) << c.line;
        } else {
            EXPECT_EQ(rec.click, -7) << c.line;
        }
    }
}

TEST(Recording, FullShareRuleAllowsAtMost91ChangesAfterAClick)
{
    const int W = 100, H = 100;
    // With both flags set the share becomes 91 whatever it was before, here 50.
    int share = recShareAfterRecord(50, true, true);
    EXPECT_EQ(share, 91);
    int changes = 0;
    // A single pixel of 10000 is the smallest possible change, so it stays a change until the
    // share has run down; the count of rounds is then the longest run of changes the rule permits.
    while (!recChangeBecomesFull(share, 1, 1, W, H)) {
        share = recShareAfterRecord(share, false, false);
        changes++;
        // Ends the test if the share never falls, which would otherwise loop for ever.
        ASSERT_LT(changes, 1000);
    }
    EXPECT_EQ(changes, 91);
    EXPECT_EQ(recShareAfterRecord(share, true, false), 90);

    // Integer arithmetic with the division truncating first: 91 % of 99 is 90.
    EXPECT_FALSE(recChangeBecomesFull(91, 90, 100, 99, 100));
    // 91 of 99 columns at full height is 91.9 % of the screen, above the share, so the change
    // becomes full.
    EXPECT_TRUE(recChangeBecomesFull(91, 91, 100, 99, 100));
    // At share 0 even one pixel is too much.
    EXPECT_TRUE(recChangeBecomesFull(0, 1, 1, 1920, 1080));
    // 982 of 1080 rows is 90.9 %, just under the share, so this stays a change; it also shows that
    // a large screen's area is handled.
    EXPECT_FALSE(recChangeBecomesFull(91, 1920, 982, 1920, 1080));
}

TEST(Recording, WindowRectangleLines)
{
    std::string dir = demoTestDir("recwin");
    std::string path = dir + "/p.DMW";
    ASSERT_EQ(recWritePlaceholderWinFile(path.c_str(), 800, 600), REC_OK);
    std::string want;
    // The placeholder is nine equal lines, each giving the whole screen as the window.
    for (int i = 0; i < 9; i++) want += "0,0,800,600\r\n";
    std::vector<unsigned char> got = recgenReadFile(path);
    EXPECT_EQ(std::string(got.begin(), got.end()), want);

    PalBounds b;
    ASSERT_EQ(recParseWinLine("12,-3,400,300\r\n", &b), REC_OK);
    EXPECT_EQ(b.left, 12);
    EXPECT_EQ(b.top, -3);
    EXPECT_EQ(b.right, 400);
    EXPECT_EQ(b.bottom, 300);
    EXPECT_EQ(recParseWinLine("1,2,3\r\n", &b), REC_ERR_LINE);
    // The last number does not fit in 32 bits; the line is refused instead of giving a wrapped
    // edge.
    EXPECT_EQ(recParseWinLine("1,2,3,99999999999\r\n", &b), REC_ERR_LINE);

    // Opening with "wb" empties the file, so the nine placeholder lines are gone and the one line
    // written is all that is read back.
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    PalBounds w = {10, 20, 330, 240};
    EXPECT_EQ(recWriteWinLine(f, &w), REC_OK);
    fclose(f);
    got = recgenReadFile(path);
    EXPECT_EQ(std::string(got.begin(), got.end()), "10,20,330,240\r\n");
    char line[64];
    // 13 characters and "\r\n" make 15; the terminator is not counted.
    EXPECT_EQ(recFormatWinLine(line, sizeof line, &w), 15);
    EXPECT_STREQ(line, "10,20,330,240\r\n");
    // The 15 bytes would fit but the terminator would not, so a buffer needs one byte more than
    // the returned length.
    EXPECT_EQ(recFormatWinLine(line, 15, &w), -1) << "no room for its end";
}

TEST(Recording, DemoFilePathsFitTheirBuffer)
{
    // The folder is a global shared between tests, so each path test sets it first. Its closing
    // slash is part of the value, and the name follows directly.
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "/w/Demos/");
    char out[DEMO_PATH_BYTES];
    ASSERT_EQ(recDemoFilePath(out, "Sales", ".DMR"), 0);
    EXPECT_STREQ(out, "/w/Demos/Sales/Sales.DMR");
    // The name goes into the path twice, as folder and as file, so 260 characters already make 534
    // bytes.
    std::string longName(260, 'n');
    EXPECT_EQ(recDemoFilePath(out, longName.c_str(), ".DMR"), -1);
    // The buffer still held the Sales path from the call above; a refusal must empty it, so that a
    // caller who ignores the -1 does not open the earlier demo.
    EXPECT_STREQ(out, "");
}

// A path of DEMO_PATH_BYTES - 1 bytes fills the buffer with its terminator;
// one byte more is refused, never cut into the name of another file.
TEST(Recording, DemoFilePathsUpToTheirBufferAreMade)
{
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "/w/Demos/");
    const std::string name(242, 'n');
    const struct {
        const char* ext;
        int rc;
    } cases[] = {{".DM", 0}, {".DMR", 0}, {".DMRx", -1}};
    // The three paths are 9 + 242 + 1 + 242 bytes plus the extension: 497, 498 and 499. The second
    // is the longest that fits.
    for (const auto& c : cases) {
        const std::string want = "/w/Demos/" + name + "/" + name + c.ext;
        SCOPED_TRACE(want.size());
        // The function is given no size and relies on DEMO_PATH_BYTES of room. The eight bytes
        // beyond that are filled with '#' and must be unchanged afterwards, also when the path is
        // refused.
        char out[DEMO_PATH_BYTES + 8];
        memset(out, '#', sizeof out);
        ASSERT_EQ(recDemoFilePath(out, name.c_str(), c.ext), c.rc);
        EXPECT_EQ(std::string(out), c.rc == 0 ? want : "");
        for (size_t k = DEMO_PATH_BYTES; k < sizeof out; k++) ASSERT_EQ(out[k], '#') << k;
    }
}

}  // namespace
