// The HTML5 page's data blocks: base-52 pairs, the run table read from a
// pointer table (runs cut at strip boundaries, decoding back to the same row
// numbers), the PNG strips decoding to the stack's rows, the retargeted
// instruction lists with their hotspots, and splitting text into lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/package/html5_data.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "html5_page_reader.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace {

using namespace html5test;

// Feeds small hand-made inputs to the functions that write the page's data blocks and checks the
// text or lists they give back. For the run table and the strips, input passes through files and
// globals, not arguments: a helper writes the row table or stack into the demo folder, sets the
// matching crop size, runs the writer into a file and returns its text for the page reader to
// decode. The input and the globals must therefore be in place before a writer runs. A writer that
// fails ends the process, so the failure tests run it in a child process and judge it by the alert
// left in the log.
class Html5Data : public ::testing::Test {
protected:
    std::string dir, folder;

    void SetUp() override
    {
        dir = demoTestDir("html5_data");
        pkgTestUseAlertLog(dir);
        // The writers are given no path, so these two globals together must name the same folder
        // in which the helpers put their files.
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Rows");
        folder = dir + "/Demos/Rows/";
        std::filesystem::create_directories(folder);
    }

    // A pointer table of frames (each crop height H row numbers).
    void writeLines(const std::vector<std::vector<uint32_t>>& frames)
    {
        std::vector<unsigned char> bytes;
        // A row number takes three bytes, high byte first: row 2700 is stored as 0, 10, 140.
        for (const auto& f : frames)
            for (uint32_t r : f) bytes.insert(bytes.end(), {(unsigned char)(r >> 16), (unsigned char)(r >> 8), (unsigned char)r});
        ASSERT_TRUE(pkgTestWrite(folder + "tmpLinesDat.tmp", bytes));
        // Only the first frame's length sets the crop height, so the frames passed in must all be
        // equally long; otherwise the table would not divide into frames of that height.
        gFrameCount = (int)frames.size();
        gCropSize[3] = frames.empty() ? 1 : (int)frames[0].size();
    }

    // Runs the table writer on whatever pointer table lies in the folder, or on none, which the
    // failure test uses. The file is closed before it is read back, since buffered text would
    // otherwise be missing.
    std::string runTableText(int stripRows)
    {
        std::string out = dir + "/table.txt";
        FILE* f = fopen(out.c_str(), "wb");
        outputImageLinesData(f, stripRows);
        fclose(f);
        return readText(out);
    }

    // Makes a stack in which a pixel's bytes tell its place: the row in the first two bytes, low
    // byte first, and the column plus one in the third. Row 2700, column 0 becomes 140, 10, 1, so
    // a swapped, lost or repeated row shows up. Widths must stay below 256 for the column to fit
    // its byte.
    std::string stripsText(int rows, int width, int stripRows)
    {
        std::vector<unsigned char> stack;
        for (int r = 0; r < rows; r++)
            for (int x = 0; x < width; x++) stack.insert(stack.end(), {(unsigned char)r, (unsigned char)(r >> 8), (unsigned char)(x + 1)});
        EXPECT_TRUE(pkgTestWrite(folder + "tmpStackDat.tmp", stack));
        gCropSize[2] = width;
        std::string out = dir + "/strips.txt";
        FILE* f = fopen(out.c_str(), "wb");
        outputImagePngData(f, stripRows);
        fclose(f);
        return readText(out);
    }
};

TEST_F(Html5Data, Base52PairsUseLettersOnly)
{
    // The first letter counts 52s and the second the rest, with A to Z as 0 to 25 and a to z as 26
    // to 51. 2700 is 51 * 52 + 48, hence "zw". With letters only, the digit 0 stays free to mark
    // the end of a frame in the run table.
    const std::pair<int, const char*> cases[] = {{0, "AA"}, {25, "AZ"}, {26, "Aa"}, {51, "Az"},
                                                 {52, "BA"}, {2700, "zw"}, {2703, "zz"}};
    for (const auto& c : cases) {
        std::string path = dir + "/pair.txt";
        FILE* f = fopen(path.c_str(), "wb");
        writeBase52chars(c.first, f);
        fclose(f);
        EXPECT_EQ(readText(path), c.second) << c.first;
        EXPECT_EQ(decodePair(c.second), c.first);
    }
}

TEST_F(Html5Data, Base52ValueOutOfRangeEndsTheProgram)
{
    // Two letters reach 51 * 52 + 51 = 2703, so 2704 is the first value too large.
    for (int value : {2704, -1}) {
        pkgTestUseAlertLog(dir);
        // The program ends with code 0 even on failure, so the exit code alone proves little; the
        // alert checked next tells which error it was. The log is set up anew for each value
        // because exactly one alert is expected.
        EXPECT_EXIT(writeBase52chars(value, stdout), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"PNGstack Fail\twb52c Error 004"}) << value;
    }
}

TEST_F(Html5Data, RunTableGroupsRunsAndCutsThemAtStripBoundaries)
{
    std::vector<uint32_t> tall(768);
    for (int k = 0; k < 768; k++) tall[(size_t)k] = (uint32_t)k;
    struct Case {
        const char* what;
        std::vector<std::vector<uint32_t>> frames;
        int stripRows;
        std::string want;
    };
    // A group is three pairs: strip, first row within that strip, and length; a 0 closes the
    // frame. In strips of 3, rows 2 to 8 give AA AC AB (strip 0, row 2, one row), AB AA AD (strip
    // 1, rows 0 to 2) and AC AA AD (strip 2, the same).
    const Case cases[] = {
        {"one run inside a strip", {tall}, 2700, "AAAAOo0"},
        {"a run across the first boundary", {{2698, 2699, 2700, 2701}}, 2700, "AAzuACABAAAC0"},
        {"rows all apart", {{5, 1, 9}}, 2700, "AAAFABAAABABAAAJAB0"},
        {"one row repeated", {{7, 7}}, 2700, "AAAHABAAAHAB0"},
        {"a run cut at two boundaries", {{2, 3, 4, 5, 6, 7, 8}}, 3, "AAACABABAAADACAAAD0"},
        {"frames read on in turn", {{0, 1}, {1, 0}}, 2700, "AAAAAC0AAABABAAAAAB0"},
    };
    for (const Case& c : cases) {
        writeLines(c.frames);
        EXPECT_EQ(runTableText(c.stripRows), "<DIV ID='iLookup' style=\"display:none;\">" + c.want + "</DIV>\r\n")
            << c.what;
    }
}

TEST_F(Html5Data, RunTableDecodesBackToEveryFramesRows)
{
    // The fixed seed makes the same rows on each run, so a failure can be repeated. Strips of 10
    // rows are short enough for many runs to cross a boundary.
    std::mt19937 rng(5);
    const int H = 57, stripRows = 10;
    std::vector<std::vector<uint32_t>> frames(6, std::vector<uint32_t>(H));
    for (auto& f : frames) {
        uint32_t r = rng() % 200;
        for (auto& row : f) {
            // Mostly runs, with jumps back and forth.
            row = (rng() % 4 == 0) ? (r = rng() % 200) : r;
            r++;
        }
    }
    writeLines(frames);
    std::string page = runTableText(stripRows);
    std::vector<std::string> table = runTable(page);
    ASSERT_EQ(table.size(), frames.size());
    for (size_t f = 0; f < frames.size(); f++) {
        std::vector<uint32_t> rows;
        // Three pairs make six letters, so a remainder would mean a broken group and the substr
        // calls below would read out of step.
        ASSERT_EQ(table[f].size() % 6, 0u);
        for (size_t g = 0; g < table[f].size(); g += 6) {
            const int strip = decodePair(table[f].substr(g, 2));
            const int first = decodePair(table[f].substr(g + 2, 2));
            const int length = decodePair(table[f].substr(g + 4, 2));
            EXPECT_GE(length, 1);
            EXPECT_LE(first + length, stripRows) << "a group stays inside its strip";
            // Undoes the split into strip and row: with strips of 2700, strip 1 and first row 0
            // give stack row 2700.
            for (int k = 0; k < length; k++) rows.push_back((uint32_t)(strip * stripRows + first + k));
        }
        EXPECT_EQ(rows, frames[f]) << "frame " << f;
    }
}

TEST_F(Html5Data, RunTableFailuresEndTheProgram)
{
    // Missing pointer table, then one a row short of its frames.
    EXPECT_EXIT(runTableText(2700), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"PNGstack Fail\tPs Error 002"});

    writeLines({{0, 1, 2}, {3, 4, 5}});
    std::vector<unsigned char> bytes = pkgTestRead(folder + "tmpLinesDat.tmp");
    // Drops three bytes, one row number, leaving 15 of the 18 that two frames of three rows need.
    // The file opens but runs short, which has its own error number, apart from that of a missing
    // file.
    bytes.resize(bytes.size() - 3);
    ASSERT_TRUE(pkgTestWrite(folder + "tmpLinesDat.tmp", bytes));
    pkgTestUseAlertLog(dir);
    EXPECT_EXIT(runTableText(2700), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"PNGstack Fail\tPs Error 003"});
}

TEST_F(Html5Data, StripsHoldTheStackRowsInOrder)
{
    struct Case {
        int rows, width, stripRows;
        std::vector<std::pair<std::string, unsigned>> want;  // id, rows
    };
    // The row counts lie on and just past a strip's end: 2701 rows need a second strip of one row,
    // while 6 rows in strips of 3 must not bring an empty third. The id is a p followed by the
    // strip's number as a base-52 pair.
    const Case cases[] = {
        {2700, 1, 2700, {{"pAA", 2700}}},
        {2701, 1, 2700, {{"pAA", 2700}, {"pAB", 1}}},
        {7, 4, 3, {{"pAA", 3}, {"pAB", 3}, {"pAC", 1}}},
        {6, 4, 3, {{"pAA", 3}, {"pAB", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows in strips of " + std::to_string(c.stripRows));
        std::string text = stripsText(c.rows, c.width, c.stripRows);
        EXPECT_EQ(text.rfind("<DIV ID='pngDat' style=\"display:none;\">\r\n", 0), 0u);
        EXPECT_EQ(text.substr(text.size() - 10), "</DIV>\r\n\r\n");
        std::vector<std::string> order;
        auto images = strips(text, &order);
        ASSERT_EQ(order.size(), c.want.size());
        // Runs on from strip to strip without a reset, so the pixel checks also prove that a strip
        // starts at the row after the last one of the strip before.
        int stackRow = 0;
        for (size_t s = 0; s < c.want.size(); s++) {
            EXPECT_EQ(order[s], c.want[s].first);
            const Strip& strip = images[order[s]];
            // Width and height must be right before the loops below index the decoded pixels by
            // them.
            ASSERT_EQ(strip.width, (unsigned)c.width);
            ASSERT_EQ(strip.height, c.want[s].second);
            for (unsigned y = 0; y < strip.height; y++, stackRow++) {
                for (int x = 0; x < c.width; x++) {
                    const unsigned char* p = &strip.rgba[((size_t)y * c.width + x) * 4];
                    // The stack holds B, G, R; the strip R, G, B, opaque.
                    ASSERT_EQ(p[0], (unsigned char)(x + 1));
                    ASSERT_EQ(p[1], (unsigned char)(stackRow >> 8));
                    ASSERT_EQ(p[2], (unsigned char)stackRow);
                    ASSERT_EQ(p[3], 255);
                }
            }
        }
        EXPECT_EQ(count(text, "\" \\>\r\n\r\n"), (int)c.want.size());
    }
    EXPECT_GE(gProgressDecaPercent.load(), 200);
    EXPECT_LT(gProgressDecaPercent.load(), 1000) << "1000 means the page is written";
}

TEST_F(Html5Data, MissingStackEndsTheProgram)
{
    gCropSize[2] = 4;
    // No stack has been written in this test. The file is opened inside the statement so that it
    // belongs to the child process, which ends before any close.
    EXPECT_EXIT({
        FILE* f = fopen((dir + "/x.txt").c_str(), "wb");
        outputImagePngData(f, 2700);
    }, ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"PNGstack Fail\tPs Error 006"});
}

TEST_F(Html5Data, RetargetedListsAndHotspots)
{
    gFrameCount = 3;
    gInstrCount = 0;
    // The records of the three frames are added out of frame order on purpose: the list for a
    // frame has to pick out its own and keep their order. A target of -1 means the next frame.
    auto add = [](int frame, int target, int type, int l, int t, int r, int b) {
        gInstrData[gInstrCount++] = InstrRecord{frame, target, type, l, t, r, b};
    };
    add(0, -1, 'L', 10, 10, 20, 20);
    add(1, -1, 'M', 30, 30, 40, 40);
    add(0, -1, 'T', 500, 0, 0, 0);
    add(0, 2, 'L', 10, 10, 20, 20);   // same box: no second hotspot
    add(0, -1, 'R', 10, 10, 20, 21);  // one edge differs: a hotspot of its own
    add(1, 0, 'E', 30, 30, 40, 40);   // shares the mouseover's box
    add(1, -1, 'K', 0, 0, 0, 0);
    add(2, -1, 'L', 1, 1, 5, 5);      // last frame, next frame: 'x', no hotspot
    add(2, 0, 'U', 1, 1, 5, 5);       // explicit target keeps its type

    struct Case {
        int frame;
        std::vector<std::pair<int, int>> records;  // type, target
        std::vector<int> hotspots;
    };
    // Hotspots are indexes into the frame's own list. For frame 0, record 0 opens a box, T has
    // none, record 2 repeats the first box and record 3 differs by one edge, giving 0 and 3. In
    // frame 2 the first record would lead to frame 3, past the end, so it turns into 'x' and the
    // second record, with the same box, gets the hotspot.
    const Case cases[] = {
        {0, {{'L', 1}, {'T', 1}, {'L', 2}, {'R', 1}}, {0, 3}},
        {1, {{'M', 2}, {'E', 0}, {'K', 2}}, {0}},
        {2, {{'x', 3}, {'U', 0}}, {1}},
    };
    for (const Case& c : cases) {
        InstrRecord list[HTML5_LIST_ROOM];
        int hot[HTML5_LIST_ROOM];
        const int n = frameInstruToRetargetedTempList(c.frame, list, hot);
        EXPECT_EQ(n, (int)c.hotspots.size()) << "frame " << c.frame;
        for (size_t k = 0; k < c.records.size(); k++) {
            EXPECT_EQ(list[k].type, c.records[k].first) << "frame " << c.frame << " record " << k;
            EXPECT_EQ(list[k].target, c.records[k].second) << "frame " << c.frame << " record " << k;
        }
        // The lists carry no count of their own for their records; a -1 after the last entry ends
        // them.
        EXPECT_EQ(list[c.records.size()].frame, -1);
        for (size_t k = 0; k < c.hotspots.size(); k++) EXPECT_EQ(hot[k], c.hotspots[k]);
        EXPECT_EQ(hot[c.hotspots.size()], -1);
        EXPECT_EQ(gCurrInstrList[c.records.size()], -1) << "the shown-frame list is the frame's";
    }
}

TEST_F(Html5Data, ManyInstructionsStayWithinTheLists)
{
    gFrameCount = 1;
    gInstrCount = 0;
    // Each box is one step further right, so none is dropped as a repeat. The target is explicit
    // because -1 in a demo of one frame would turn the records into 'x', which get no hotspot.
    for (int k = 0; k < 700; k++) gInstrData[gInstrCount++] = InstrRecord{0, 0, 'L', k, 0, k + 1, 1};
    InstrRecord list[HTML5_LIST_ROOM];
    int hot[HTML5_LIST_ROOM];
    const int n = frameInstruToRetargetedTempList(0, list, hot);
    // One place of the room is kept for the end mark, so a full list holds one entry fewer than
    // its size.
    EXPECT_EQ(n, HTML5_LIST_ROOM - 1);
    EXPECT_EQ(list[HTML5_LIST_ROOM - 1].frame, -1);
    EXPECT_EQ(hot[HTML5_LIST_ROOM - 1], -1);
}

TEST_F(Html5Data, TextLineBounds)
{
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> lines;
    };
    // Bounds are the offset of a line's first character and the offset just past its last, without
    // the newline. In "yes\n\nThen" the empty line is 4 to 4 and "Then" is 5 to 9. A newline at
    // the end opens one more empty line, but empty text has no lines.
    const Case cases[] = {
        {"", {}},
        {"one", {{0, 3}}},
        {"yes\n\nThen", {{0, 3}, {4, 4}, {5, 9}}},
        {"a\n", {{0, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        int bounds[8][2];
        const int n = findTextLineBounds(c.text, bounds, 8);
        ASSERT_EQ(n, (int)c.lines.size()) << c.text;
        for (int k = 0; k < n; k++) {
            EXPECT_EQ(bounds[k][0], c.lines[(size_t)k].first);
            EXPECT_EQ(bounds[k][1], c.lines[(size_t)k].second);
        }
        EXPECT_EQ(bounds[n][0], -1);
    }
    // Room for two includes the end mark, so only the first of the three lines is kept.
    int small[2][2];
    EXPECT_EQ(findTextLineBounds("a\nb\nc", small, 2), 1) << "lines beyond the room are not recorded";
    EXPECT_EQ(small[1][0], -1);
}

}  // namespace
