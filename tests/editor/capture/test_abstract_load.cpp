// Crop guess, the pending re-abstraction pair and the frame loading: one
// frame and one first instruction per record, click boxes around the
// pointer, waits from the record times, and damaged recordings that load
// the frames before the damage and say so with a code.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "abstract_fixture.h"
#include "engine/recording.h"

using namespace abstractfix;

namespace {

// Feeds the lines to the guess through an in-memory stream, which reads the string in place and so
// must be closed before the string goes. An empty string stands for having no window file: the
// guess then gets a null stream.
std::vector<int> guess(const std::string& lines, int W = 1000, int H = 800) {
    FILE* f = fmemopen((void*)lines.data(), lines.size(), "rb");
    if (lines.empty()) f = nullptr;
    int crop[4];
    abstractGuessCropFromWinFile(f, W, H, crop);
    if (f) fclose(f);
    return {crop[0], crop[1], crop[2], crop[3]};
}

// Lines give left, top, right, bottom; crops give left, top, width, height, with the whole screen
// as the fallback. A 500 x 100 window counts when seen once, a 480 x 280 one only when seen twice.
// To replace the best so far a window must be larger both ways: 750 x 370 does not displace 600 x
// 400, but 750 x 470 does.
TEST(CropGuess, TakesTheLargestWindowSeenTwiceOrLarge) {
    struct Case {
        const char* what;
        std::string lines;
        std::vector<int> crop;
    } cases[] = {
        {"no file", "", {0, 0, 1000, 800}},
        {"one small window", "10,10,490,290\r\n", {0, 0, 1000, 800}},
        {"the same small window twice", "10,10,490,290\r\n10,10,490,290\r\n", {10, 10, 480, 280}},
        {"one window wider than 499", "20,30,520,130\r\n", {20, 30, 500, 100}},
        {"one window taller than 299", "20,30,120,330\r\n", {20, 30, 100, 300}},
        {"partly off the left edge", "-10,5,500,305\r\n", {0, 5, 510, 300}},
        {"partly off the right and bottom", "800,600,1200,900\r\n800,600,1200,900\r\n",
         {800, 600, 200, 200}},
        {"wider but lower does not replace", "100,100,700,500\r\n50,50,800,420\r\n",
         {100, 100, 600, 400}},
        {"wider and taller replaces", "100,100,700,500\r\n50,50,800,520\r\n", {50, 50, 750, 470}},
        {"maximised window never wins", "0,0,1000,800\r\n", {0, 0, 1000, 800}},
        {"maximised beside a real one", "0,0,1000,800\r\n10,10,610,410\r\n", {10, 10, 600, 400}},
        {"window of 40 x 30 is too small", "5,5,45,35\r\n5,5,45,35\r\n", {0, 0, 1000, 800}},
        {"last line without a line feed is unused", "10,10,610,410", {0, 0, 1000, 800}},
        {"missing fields read -1", "10,10\r\n10,10\r\n", {0, 0, 1000, 800}},
        {"numbers beyond 64 bits", "-99999999999999999999,0,99999999999999999999,600\r\n",
         {0, 0, 1000, 600}},
        {"an overlong line is skipped whole", std::string(400, '7') + "\r\n10,10,610,410\r\n",
         {10, 10, 600, 400}},
    };
    for (const Case& c : cases) EXPECT_EQ(guess(c.lines), c.crop) << c.what;
}

// A window line holds at most 299 bytes before its line feed (a carriage
// return counts): such a line is used, one byte more is skipped whole, and
// the line after it is read either way.
TEST(CropGuess, WindowLinesUpToTheirCapacityAreUsed) {
    // The window text is 14 bytes with its carriage return, so 298 needs 284 blanks. Both windows
    // are large enough to count when seen once, so the crop tells which line was read: 600 x 400
    // from the padded line, or 500 x 300 from the second when the first is skipped.
    const std::string window = "10,10,610,410\r";
    const struct {
        size_t length;
        std::vector<int> crop;
    } cases[] = {
        {298, {10, 10, 600, 400}},
        {299, {10, 10, 600, 400}},
        {300, {20, 20, 500, 300}},
    };
    for (const auto& c : cases) {
        // Blanks before the first number are read over.
        const std::string line = std::string(c.length - window.size(), ' ') + window;
        ASSERT_EQ(line.size(), c.length);
        EXPECT_EQ(guess(line + "\n20,20,520,320\r\n"), c.crop) << c.length;
    }
}

// Boxes are left, top, right, bottom in screen coordinates. Away from the edges they reach 40
// pixels to each side and 15 up and down: (300, 200) gives 260..340 and 185..215. Near the crop's
// left edge at 100 the box is ten columns from that edge, so x 103 gives 100..109, and so does x
// 90 outside the crop.
TEST(ClickBox, SitsAroundThePointerAndWidensTowardsTheCentre) {
    const int crop[4] = {100, 50, 400, 300};
    struct Case {
        const char* what;
        int px, py;
        std::vector<int> box;
    } cases[] = {
        {"middle of the crop", 300, 200, {260, 185, 340, 215}},
        {"3 right of the left edge", 103, 200, {100, 185, 109, 215}},
        {"2 left of the right edge", 497, 200, {490, 185, 499, 215}},
        {"5 above the bottom edge", 300, 345, {260, 330, 340, 360}},
        {"2 below the top edge", 300, 52, {260, 50, 340, 59}},
        {"left of the crop", 90, 200, {100, 185, 109, 215}},
    };
    for (const Case& c : cases) {
        int32_t box[4];
        abstractClickBox(c.px, c.py, crop, box);
        EXPECT_EQ(std::vector<int>(box, box + 4), c.box) << c.what;
    }
    int32_t box[4];
    abstractClickBox(INT64_MAX, INT64_MIN, crop, box);   // no overflow on damaged pointers
    // For these extremes only the order of left and right is checked, not where the box lies.
    EXPECT_LE(box[0], box[2]);
}

class Load : public AbstractTest {};

// Five steps make six records because a full record comes first, so the click, the second step, is
// frame 2 and the third letter of the types.
TEST_F(Load, OneFrameAndOneFirstInstructionPerRecord) {
    std::vector<RecGenStep> steps = {
        paint(10, 10, 5, 5, 0xFF0000, 100, 20, 30),
        click(60, 40, 1600),
        paint(10, 10, 5, 5, 0x00FF00, 1700, 61, 41),
        paint(10, 10, 5, 5, 0x0000FF, 1650),   // the clock went back
        paint(10, 10, 5, 5, 0xFFFFFF, 1660),
    };
    GenRecording g = load(120, 90, steps);
    ASSERT_EQ(gAbstractLoadResult.load(), ABSTRACT_LOAD_OK);
    // The screen tests wait for exactly 1000 to know that the worker has ended, so the loading
    // must reach it on every outcome, damage included.
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    ASSERT_EQ(gFrameCount, 6);
    ASSERT_EQ(gInstrCount, 6);
    EXPECT_EQ(std::vector<int>({gFrameSize[0], gFrameSize[1]}), std::vector<int>({120, 90}));
    EXPECT_EQ(std::vector<int>(gCropSize, gCropSize + 4), std::vector<int>({0, 0, 120, 90}));
    // The first header entry leads to a text holding the crop line; the other three are plain
    // numbers.
    EXPECT_EQ(gHeaderCount, 4);
    EXPECT_EQ(text(gHeaderData[0]), "0,0,120,90\r\n");
    EXPECT_EQ(std::vector<int>(gHeaderData + 1, gHeaderData + 4), std::vector<int>({0, 0, 1}));
    for (int i = 0; i < gFrameCount; i++) {
        const FrameRecord& f = gFrameData[i];
        EXPECT_EQ(f.frameNumber, i);
        EXPECT_EQ(f.recordOffset, g.offsets[i]);
        EXPECT_EQ(f.baseOffset, g.lastFull[i]);
        // At this stage nameText holds the record's time in milliseconds, and noteX and noteY hold
        // the pointer.
        EXPECT_EQ(f.nameText, g.records[i].timeMs);
        EXPECT_EQ(f.noteX, g.records[i].mouseX);
        EXPECT_EQ(f.noteY, g.records[i].mouseY);
        EXPECT_EQ(gInstrData[i].frame, i);
        EXPECT_EQ(gInstrData[i].target, -1);
    }
    EXPECT_EQ(types(), "TTLTTT");
    // Waits: time to the next record, at most 1000; backwards 500.
    EXPECT_EQ(gInstrData[0].left, 100);
    // In a timed wait, left holds the duration and not a coordinate. Frame 1 is at 100 and frame 2
    // at 1600, so the 1500 between them is cut to 1000.
    EXPECT_EQ(gInstrData[1].left, 1000);
    // 1650 after 1700 would be a wait of -50; a clock that goes back gives a fixed 500 instead.
    EXPECT_EQ(gInstrData[3].left, 500);
    EXPECT_EQ(gInstrData[4].left, 10);
    EXPECT_EQ(gInstrData[5].left, 1000);   // the last record has no next one
    const InstrRecord& c = gInstrData[2];
    EXPECT_EQ(std::vector<int>({c.left, c.top, c.right, c.bottom}), std::vector<int>({20, 25, 100, 55}));
}

TEST_F(Load, GuessedCropIsStoredAndAKeptCropIsKept) {
    std::vector<RecGenStep> steps = {click(300, 200, 100)};
    load(640, 480, steps, "100,50,600,400\r\n100,50,600,400\r\n");
    EXPECT_EQ(std::vector<int>(gCropSize, gCropSize + 4), std::vector<int>({100, 50, 500, 350}));
    EXPECT_EQ(text(gHeaderData[0]), "100,50,500,350\r\n");

    // Back from the crop screens: the crop chosen there stays.
    gFrameSize[0] = 640;
    // The window file is unchanged, so a new guess would give 100, 50, 500, 350 again. Getting
    // these numbers back shows that a frame width other than -1 skipped the guess.
    gCropSize[0] = 10, gCropSize[1] = 20, gCropSize[2] = 300, gCropSize[3] = 200;
    getCropBestGuessAndLoadFramesToMem();
    EXPECT_EQ(std::vector<int>(gCropSize, gCropSize + 4), std::vector<int>({10, 20, 300, 200}));
    EXPECT_EQ(text(gHeaderData[0]), "10,20,300,200\r\n");
    // The full record and the click make two frames; a second loading that appended to the table
    // would give four.
    EXPECT_EQ(gFrameCount, 2);
}

TEST_F(Load, DamagedRecordingsLoadTheFramesBeforeTheDamage) {
    std::vector<RecGenStep> steps;
    for (int i = 1; i <= 5; i++) steps.push_back(paint(i * 10, 10, 8, 8, 0x102030 * i, i * 100));
    GenRecording g = recgenBuild(80, 60, steps, false, 1, kGrey);
    // Returns the header line of record n with its line feed, so its size is also the distance
    // from the record's start to its pixels.
    auto header = [&](int n) {
        std::string line;
        for (int64_t p = g.offsets[n]; g.bytes[p] != '\n'; p++) line += (char)g.bytes[p];
        return line + "\n";
    };
    // Swaps one header line and keeps the bytes around it. Records before n stay at their offsets,
    // which the loop below relies on when it compares recordOffset.
    auto replaceHeader = [&](int n, const std::string& line) {
        std::vector<unsigned char> b(g.bytes.begin(), g.bytes.begin() + g.offsets[n]);
        b.insert(b.end(), line.begin(), line.end());
        b.insert(b.end(), g.bytes.begin() + g.offsets[n] + header(n).size(), g.bytes.end());
        return b;
    };
    auto cut = [&](int64_t size) {
        return std::vector<unsigned char>(g.bytes.begin(), g.bytes.begin() + size);
    };
    // Damage in record n leaves frames 0 to n - 1, so the frame count is the index of the damaged
    // record. In a header the fourth and fifth fields are the screen size, followed by the
    // rectangle's left, top, width and height, then the time. A rectangle at 75 that is 8 wide
    // ends at 83, past the 80 columns of the screen.
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int code, frames;
    } cases[] = {
        {"ends inside a pixel block", cut(g.offsets[3] + (int64_t)header(3).size() + 5),
         REC_ERR_TRUNC_PIXELS, 3},
        {"ends inside a header", cut(g.offsets[3] + 4), REC_ERR_TRUNC_HEADER, 3},
        {"a header without fields", replaceHeader(2, "garbage\r\n"), REC_ERR_LINE, 2},
        {"a rectangle outside the screen", replaceHeader(2, "0,0,0,80,60,75,10,8,8,200,0\r\n"),
         REC_ERR_RECT, 2},
        {"a huge rectangle", replaceHeader(2, "0,0,0,80,60,0,0,99999999999,99999999999,200,0\r\n"),
         REC_ERR_RECT, 2},
        {"a negative rectangle", replaceHeader(2, "0,0,0,80,60,5,5,-8,8,200,0\r\n"), REC_ERR_RECT, 2},
        {"another screen size", replaceHeader(2, "0,0,0,81,60,0,0,8,8,200,0\r\n"), REC_ERR_SCREEN, 2},
        {"first record not full", replaceHeader(0, "0,0,0,80,60,0,0,80,59,0,0\r\n"),
         REC_ERR_FIRST_NOT_FULL, 0},
        {"an empty file", {}, ABSTRACT_LOAD_EMPTY, 0},
        {"only a line feed", {'\n'}, REC_ERR_LINE, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(recgenWriteBytes(c.bytes, recPath));
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        EXPECT_EQ(gAbstractLoadResult.load(), c.code) << c.what;
        EXPECT_EQ(gFrameCount, c.frames) << c.what;
        EXPECT_EQ(gInstrCount, c.frames) << c.what;
        EXPECT_EQ(gProgressDecaPercent.load(), 1000) << c.what;
        for (int i = 0; i < gFrameCount; i++)
            EXPECT_EQ(gFrameData[i].recordOffset, g.offsets[i]) << c.what;
        // What was loaded goes through the whole abstraction.
        if (c.frames > 0) {
            // Rows without frames stop at the loading; the screen, too, goes back home on an empty
            // capture instead of offering a crop.
            completeAbstractionBackground();
            EXPECT_EQ(gProgressDecaPercent.load(), 1000) << c.what;
        }
    }
}

// A recording may fill the frame table to its last row; a record more is
// refused with its code, and the frames before it stay loaded.
TEST_F(Load, RecordingsUpToTheFrameTableAreLoaded) {
    const struct {
        int records, code;
    } cases[] = {{DEMO_MAX_FRAMES - 1, ABSTRACT_LOAD_OK},
                 {DEMO_MAX_FRAMES, ABSTRACT_LOAD_OK},
                 {DEMO_MAX_FRAMES + 1, ABSTRACT_LOAD_TOO_LONG}};
    for (const auto& c : cases) {
        // Pixels take three bytes, so the full record carries 4 * 4 * 3 = 48 and each change
        // carries 3. Record i has time i, which lets the last frame be recognised by its nameText.
        SCOPED_TRACE(c.records);
        // A full record of a 4 x 4 screen, then one-pixel changes.
        std::string bytes = "0,1,1,4,4,0,0,4,4,0,0\r\n" + std::string(48, 'p');
        std::vector<int64_t> offsets = {0};
        for (int i = 1; i < c.records; i++) {
            offsets.push_back((int64_t)bytes.size());
            bytes += "0,1,1,4,4,2,3,1,1," + std::to_string(i) + ",0\r\nppp";
        }
        ASSERT_TRUE(recgenWriteBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), recPath));
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        EXPECT_EQ(gAbstractLoadResult.load(), c.code);
        const int loaded = std::min(c.records, (int)DEMO_MAX_FRAMES);
        ASSERT_EQ(gFrameCount, loaded);
        EXPECT_EQ(gInstrCount, loaded);
        // With one record too many, the last row must still hold the record that belongs there,
        // not the refused one.
        EXPECT_EQ(gFrameData[loaded - 1].recordOffset, offsets[(size_t)loaded - 1]);
        EXPECT_EQ(gFrameData[loaded - 1].nameText, loaded - 1);
        EXPECT_EQ(gInstrData[loaded - 1].frame, loaded - 1);
    }
}

TEST_F(Load, MissingRecordingEndsTheProgramAfterAnAlert) {
    // The loading runs in a child process, since it ends the program; the alert log is what brings
    // the child's message back to this one.
    EXPECT_EXIT(getCropBestGuessAndLoadFramesToMem(), ::testing::ExitedWithCode(0), "");
    EXPECT_NE(alertLogText().find("Fatal Error\tUnexpected Error GCBG-002"), std::string::npos);
    gFrameSize[0] = 640;   // a kept crop skips the guess; the loading finds nothing either
    EXPECT_EXIT(getCropBestGuessAndLoadFramesToMem(), ::testing::ExitedWithCode(0), "");
    EXPECT_NE(alertLogText().find("Exiting...\tUnexpected WID002"), std::string::npos);
}

class Pending : public AbstractTest {
protected:
    // Binary mode keeps carriage returns and zero bytes as they are. A missing file reads as an
    // empty string.
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Pending, CopiesTheVtraPairOverTheTempCapturePair) {
    // Cleared first, so that a name still empty after the half pair shows that nothing was set.
    gCurrRecName[0] = gCurrWinName[0] = 0;
    EXPECT_EQ(checkPendingAbstraction(), -1);   // nothing pending
    writeFile(dir + "/vtra.DMW", "1,2,3,4\r\n");
    EXPECT_EQ(checkPendingAbstraction(), -1);   // half a pair
    EXPECT_EQ(gCurrRecName[0], 0);

    std::string big(100000, 0);
    // As 7 and 256 share no factor, the bytes run through all 256 values, zeros and line feeds
    // included, so a copy that treated them as text would differ.
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 7);
    writeFile(dir + "/vtra.DMR", big);
    writeFile(recPath, "an older capture, longer than the pending one......................");
    writeFile(winPath, "old");
    EXPECT_EQ(checkPendingAbstraction(), 1);
    EXPECT_EQ(read(recPath), big);
    EXPECT_EQ(read(winPath), "1,2,3,4\r\n");
    EXPECT_EQ(std::string(gCurrRecName), recPath);
    EXPECT_EQ(std::string(gCurrWinName), winPath);
    // The pending pair stays, to be abstracted again at the next start.
    EXPECT_EQ(read(dir + "/vtra.DMR"), big);
    EXPECT_EQ(checkPendingAbstraction(), 1);
}

}  // namespace
