// The background abstraction: the clicks that ended the capture, clicks
// outside the crop and double clicks; the final names, notes, capped waits
// and mouseover pairs; and whole captures turned into demos that load and
// rebuild.
#include <filesystem>

#include "abstract_fixture.h"
#include "editor/demo_file.h"
#include "support/demo_checker.h"

using namespace abstractfix;
namespace fs = std::filesystem;

namespace {

// A frame as the loading leaves it: its first instruction, the pointer and
// the record's time.
struct Loaded {
    // The letter is also the instruction type: 'T' waits, 'L' is a click and 'M' a click that a
    // mouseover leads up to.
    char type;
    int x, y;
    // Milliseconds. The trimming tests derive their expected waits from the gaps between these
    // times; the Finalize tests leave them all at 0 and set the waits directly.
    int64_t time;
    // For 'T' only left matters and holds the wait; for 'L' and 'M' the four are the box, with
    // right and bottom inclusive.
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The crop covers columns 0 to 99, so 150 is well outside, and one case below uses 100 to pin the
// first column that no longer counts as inside.
const int kIn = 50, kOut = 150;   // pointer x inside / outside the crop {0, 0, 100, 100}

// Builds the frame and instruction tables by hand, one instruction per frame, so a case needs no
// recording. The crop is reset on each call, so a test that wants another one must set it
// afterwards.
void fill(const std::vector<Loaded>& frames) {
    demoInitDatastores();
    gCropSize[0] = 0, gCropSize[1] = 0, gCropSize[2] = 100, gCropSize[3] = 100;
    gFrameCount = gInstrCount = (int)frames.size();
    for (int i = 0; i < gFrameCount; i++) {
        const Loaded& f = frames[i];
        // The frame number starts equal to the index. The two part as soon as an earlier frame is
        // dropped.
        gFrameData[i] = FrameRecord{f.time, i, 0, 0, 0, f.x, f.y};
        gInstrData[i] = InstrRecord{i, -1, f.type, f.left, f.top, f.right, f.bottom};
        // A 'T' given no wait gets 100, which is why most expected waits below are 100. It also
        // means a wait of 0 cannot be set up through this helper.
        if (f.type == 'T') gInstrData[i].left = f.left ? f.left : 100;
    }
}

class Trim : public AbstractTest {};

TEST_F(Trim, DropsTheEndOfTheCaptureAndDemotesStrayClicks) {
    struct Case {
        const char* what;
        std::vector<Loaded> frames;
        std::string types;
        // Includes clicks demoted to waits, whose value is the time to the next record. An outside
        // click at 100 followed by a record at 2600 waits 2500; if the next time is 200 after a
        // click at 1000, the gap is negative and 500 is used. A demoted double click is capped at
        // 1000: 2000 - 499 = 1501 becomes 1000.
        std::vector<int> waits;   // left of each remaining 'T'
    } cases[] = {
        {"the pause click and what follows go",
         {{'T', kIn, 50, 0}, {'L', kIn, 50, 100}, {'T', kIn, 50, 200}, {'L', kIn, 50, 300}, {'T', kIn, 50, 400}},
         "TLT", {100, 100}},
        {"a Dock click outside the crop before the pause click",
         {{'T', kIn, 50, 0}, {'L', kIn, 50, 100}, {'T', kIn, 50, 200}, {'L', kOut, 50, 300},
          {'T', kIn, 50, 400}, {'L', kIn, 50, 500}, {'T', kIn, 50, 600}},
         "TLT", {100, 100}},
        {"outside clicks in the last two frames",
         {{'L', kIn, 50, 0}, {'T', kIn, 50, 100}, {'L', kOut, 50, 200}, {'L', kOut, 50, 300}, {'L', kIn, 50, 400}},
         "LT", {100}},
        {"a lone first click stays", {{'L', kIn, 50, 0}, {'T', kIn, 50, 100}, {'T', kIn, 50, 200}}, "LTT",
         {100, 100}},
        {"an outside click in the middle waits until the next record",
         {{'L', kIn, 50, 0}, {'L', kOut, 50, 100}, {'T', kIn, 50, 2600}, {'L', kIn, 50, 3000},
          {'L', kIn, 50, 3100}},
         "LTTL", {2500, 100}},
        {"the crop's right edge is outside",
         {{'L', 100, 50, 0}, {'T', kIn, 50, 700}, {'L', kIn, 50, 800}}, "TT", {700, 100}},
        {"the clock going back gives an outside click a plain wait",
         {{'L', kIn, 50, 900}, {'L', kOut, 50, 1000}, {'T', kIn, 50, 200}, {'L', kIn, 50, 3000},
          {'L', kIn, 50, 3100}},
         "LTTL", {500, 100}},
        {"a double click 300 ms apart",
         {{'L', kIn, 50, 0}, {'L', kIn, 50, 300}, {'T', kIn, 50, 400}, {'T', kIn, 50, 1900}, {'L', kIn, 50, 2000}},
         "LTTT", {100, 100, 100}},
        {"499 ms apart is a double click, capped at a second",
         {{'L', kIn, 50, 0}, {'L', kIn, 50, 499}, {'T', kIn, 50, 2000}, {'L', kIn, 50, 3000}},
         "LTT", {1000, 100}},
        {"500 ms apart are two clicks",
         {{'L', kIn, 50, 0}, {'L', kIn, 50, 500}, {'T', kIn, 50, 2000}, {'L', kIn, 50, 3000}}, "LLT", {100}},
        {"a triple click keeps its first and third clicks",
         {{'L', kIn, 50, 0}, {'L', kIn, 50, 200}, {'L', kIn, 50, 400}, {'T', kIn, 50, 800}, {'L', kIn, 50, 900}},
         "LTLT", {200, 100}},
        {"a double click's wait reads the dropped record after it",
         {{'L', kIn, 50, 0}, {'L', kIn, 50, 200}, {'L', kIn, 50, 260}, {'T', kIn, 50, 900}}, "LT", {60}},
    };
    for (const Case& c : cases) {
        fill(c.frames);
        // The trimming has to come before the double clicks are judged, yet their waits still read
        // the dropped rows. With clicks at 0, 200 and 260, the last one ends the capture and goes,
        // and the second becomes a wait of 260 - 200 = 60. In a triple click the demoted second
        // click no longer counts as a click, so the third stays.
        abstractDemoteDblClicksAndTrim();
        EXPECT_EQ(types(), c.types) << c.what;
        // Frames and instructions must shrink together, as at this stage row i of one table
        // belongs to row i of the other.
        EXPECT_EQ(gFrameCount, (int)c.types.size()) << c.what;
        std::vector<int> waits;
        for (int i = 0; i < gInstrCount; i++)
            if (gInstrData[i].type == 'T') waits.push_back(gInstrData[i].left);
        EXPECT_EQ(waits, c.waits) << c.what;
    }
}

TEST_F(Trim, ClickBoxesGrowByThreeButNotPastTheCrop) {
    // No recording lies behind these tables, so nothing is refitted or
    // thinned: only the growth moves the boxes.
    fill({{'L', kIn, 50, 0, 11, 23, 106, 98},
          {'T', kIn, 50, 1000},
          {'L', kIn, 50, 2000, 40, 40, 60, 60},
          {'T', kIn, 50, 3000},
          {'L', kIn, 50, 4000}});   // the pause click
    // Must follow fill, which sets its own crop. This one spans columns 10 to 109 and rows 20 to
    // 99.
    gCropSize[0] = 10, gCropSize[1] = 20, gCropSize[2] = 100, gCropSize[3] = 80;
    completeAbstractionBackground();
    // The pause click in the fifth row is trimmed. Stopping here on a mismatch keeps the box
    // checks from reading the wrong rows.
    ASSERT_EQ(gFrameCount, 4);
    auto rect = [](int i) {
        const InstrRecord& in = gInstrData[i];
        return std::vector<int>({in.left, in.top, in.right, in.bottom});
    };
    // Unclamped growth would give 8, 20, 109, 101. The left and bottom edges are pulled back to 10
    // and 99, while the top and right land exactly on the crop's edge.
    EXPECT_EQ(rect(0), std::vector<int>({10, 20, 109, 99}));   // held at the crop's edges
    EXPECT_EQ(rect(2), std::vector<int>({37, 37, 63, 63}));
}

class Finalize : public AbstractTest {
protected:
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < gFrameCount; i++) out.push_back(text(gFrameData[i].nameText));
        return out;
    }
    std::vector<std::string> notes() {
        std::vector<std::string> out;
        // Text index 0 means that the frame has no note, so it is reported as an empty string and
        // not looked up.
        for (int i = 0; i < gFrameCount; i++)
            out.push_back(gFrameData[i].noteText ? text(gFrameData[i].noteText) : "");
        return out;
    }
};

// Five frames go in and six instructions come out. The 'M' on frame 3 turns the wait on frame 2
// into the mouseover step with the same box, becomes a click itself, and adds an 'E' row that
// leads back.
TEST_F(Finalize, NamesNotesWaitsAndMouseoverPairs) {
    fill({{'T', 1, 1, 0, 1500},
          {'L', 1, 1, 0, 10, 11, 30, 31},
          {'T', 1, 1, 0, 200},
          {'M', 1, 1, 0, 40, 41, 60, 61},
          {'T', 1, 1, 0, 50}});
    // Cleared first so that the 1 checked below can only come from the finalizing.
    gHeaderData[3] = 0;
    abstractFinalizeDataStructure();
    EXPECT_EQ(gHeaderData[3], 1);
    EXPECT_EQ(gHeaderCount, 4);
    EXPECT_EQ(names(), std::vector<std::string>({"wait", "Click", "Mouseover", "Click", "wait"}));
    EXPECT_EQ(notes(), std::vector<std::string>({"", "Click in a red box", "Click in a red box",
                                                 "Click in a red box", "End Of Demo"}));
    // The pair shares one text slot, whereas the separate click on frame 1 has its own slot even
    // though the words are the same. Code that frees or edits a note must allow for both frames
    // pointing at it.
    EXPECT_EQ(gFrameData[2].noteText, gFrameData[3].noteText);   // one note for the pair
    EXPECT_NE(gFrameData[1].noteText, gFrameData[2].noteText);
    // The position is set on every frame, including frame 0, which has no note.
    for (int i = 0; i < gFrameCount; i++) {
        EXPECT_EQ(gFrameData[i].noteX, -999);
        EXPECT_EQ(gFrameData[i].noteY, -999);
    }
    // The 'E' row comes after the rows of all the frames, so the first gFrameCount instructions
    // still line up with the frames. The assertion also guards the read of row 5 below.
    ASSERT_EQ(types(), "TLMLTE");
    auto rect = [](int i) {
        const InstrRecord& in = gInstrData[i];
        return std::vector<int>({in.frame, in.target, in.left, in.top, in.right, in.bottom});
    };
    EXPECT_EQ(rect(0), std::vector<int>({0, -1, 999, 0, 0, 0}));      // capped, no rectangle
    EXPECT_EQ(rect(2), std::vector<int>({2, -1, 40, 41, 60, 61}));    // enter the box: next frame
    EXPECT_EQ(rect(3), std::vector<int>({3, -1, 40, 41, 60, 61}));    // click in it
    EXPECT_EQ(rect(4), std::vector<int>({4, -1, 50, 0, 0, 0}));
    EXPECT_EQ(rect(5), std::vector<int>({3, 2, 40, 41, 60, 61}));     // leave it: back
}

TEST_F(Finalize, EdgesOfTheTable) {
    // A mouseover on the first frame only becomes a click.
    fill({{'M', 1, 1, 0, 40, 41, 60, 61}, {'T', 1, 1, 0, 50}});
    // There is no earlier frame to carry the mouseover step, so no pair is made and no 'E' row is
    // added.
    abstractFinalizeDataStructure();
    EXPECT_EQ(types(), "LT");
    EXPECT_EQ(names(), std::vector<std::string>({"Click", "wait"}));

    // The last frame's click note gives way to "End Of Demo", and its slot is freed.
    fill({{'T', 1, 1, 0, 50}, {'L', 1, 1, 0, 40, 41, 60, 61}});
    abstractFinalizeDataStructure();
    EXPECT_EQ(notes(), std::vector<std::string>({"", "End Of Demo"}));
    int used = 0;
    // Counts the slots in use rather than comparing the highest index, because a freed slot may
    // lie below it. A click note left behind would make the count 4.
    for (int s = DEMO_TEXT_FIRST; s < gHighestUsedTextRec; s++) used += gTxtRecData[s][0];
    EXPECT_EQ(used, 3);   // two names and the note

    // No frame: no note.
    fill({});
    abstractFinalizeDataStructure();
    EXPECT_EQ(gHighestUsedTextRec, DEMO_TEXT_FIRST);

    // A full instruction table gets no way back from the click frame.
    fill({{'T', 1, 1, 0, 50}, {'M', 1, 1, 0, 40, 41, 60, 61}});
    // Only the count is raised; the two rows filled above are still the only real ones. The pair
    // is made in place, but the 'E' row would need a new row and is left out.
    gInstrCount = DEMO_MAX_INSTRS;
    abstractFinalizeDataStructure();
    EXPECT_EQ(gInstrCount, DEMO_MAX_INSTRS);
    EXPECT_EQ(gInstrData[0].type, 'M');
    EXPECT_EQ(gInstrData[1].type, 'L');

    // A full text store leaves names out rather than sharing another's.
    fill({{'T', 1, 1, 0, 50}, {'L', 1, 1, 0, 40, 41, 60, 61}});
    // Stores texts until the store refuses one, so that each later request during finalizing fails
    // as well.
    while (demoStoreNewTextValue("x") > 0) {}
    abstractFinalizeDataStructure();
    EXPECT_EQ(gFrameData[0].nameText, 0);
    EXPECT_EQ(gFrameData[1].noteText, 0);
    // Empties the text store again so that the full one is not left behind.
    demoInitDatastores();
}

// Whole captures, from the recording to a demo on disk.
class Whole : public AbstractTest {
protected:
    // Writes a demo folder from the current tables: the data file, a copy of the recording and the
    // window file, all sharing one base name. Returns the problems the checker found, so an empty
    // list means success. The recording at recPath must still exist.
    std::vector<std::string> saveAndCheck(const std::string& name) {
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", name.c_str());
        fs::create_directories(dir + "/Demos/" + name);
        std::string base = dir + "/Demos/" + name + "/" + name;
        EXPECT_EQ(demoSaveDataFile((base + ".DMD").c_str()), 1);
        fs::copy_file(recPath, base + ".DMR", fs::copy_options::overwrite_existing);
        // A capture without a window file still gets an empty one, so the folder has all three
        // files in either case.
        if (fs::exists(winPath)) fs::copy_file(winPath, base + ".DMW", fs::copy_options::overwrite_existing);
        else writeFile(base + ".DMW", "");
        return demoCheckFolder(dir, name);
    }
};

TEST_F(Whole, AWalkThroughBecomesClicksMouseoversAndWaits) {
    const int caretX = 400, caretY = 300;
    std::vector<RecGenStep> steps = {
        paint(500, 380, 10, 10, 0x000000, 100, 300, 200),                 // 1
        paint(120, 50, 80, 24, 0xE0E0E0, 200, 300, 200),                  // 2 a button
        click(160, 70, 1500),                                             // 3
        paint(120, 50, 60, 24, 0xA0A0A0, 1600, 160, 70),                  // 4 pressed
        paint(caretX, caretY, 1, 12, 0x000000, 1700, 300, 200),           // 5 .. 9 a caret blinks
        paint(caretX, caretY, 1, 12, kGrey, 2200, 300, 200),
        paint(caretX, caretY, 1, 12, 0x000000, 2700, 300, 200),
        paint(caretX, caretY, 1, 12, kGrey, 3200, 300, 200),
        paint(caretX, caretY, 1, 12, 0x000000, 3700, 300, 200),
        paint(280, 240, 40, 20, 0xC0C0C0, 4000, 300, 250),                // 10 highlight
        paint(500, 100, 5, 5, 0x000000, 4100, 300, 250),                  // 11
        click(300, 250, 4300),                                            // 12
        click(300, 250, 4500),                                            // 13 double click
        paint(40, 380, 8, 8, 0x000000, 4600, 300, 250),                   // 14
        click(630, 470, 6000),                                            // 15 the Dock
        paint(45, 380, 8, 8, 0xFFFFFF, 6100, 630, 470),                   // 16
        click(300, 200, 6500),                                            // 17 pause
        paint(50, 380, 8, 8, 0xFFFFFF, 6600, 300, 200),                   // 18
    };
    load(640, 480, steps, "20,10,620,410\r\n20,10,620,410\r\n");
    // The 18 steps plus the starting picture as frame 0, which is why step numbers and frame
    // numbers agree.
    ASSERT_EQ(gFrameCount, 19);
    completeAbstractionBackground();
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);

    std::vector<int> numbers = frameNumbers();
    // Frame 15 is clicked at (630, 470), outside a crop that ends at column 619 and row 409. It
    // goes together with the pause click 17 and the frames after each.
    EXPECT_LT(numbers.back(), 15);   // the Dock and pause clicks are gone
    // Looks a frame up by its recorded number, since dropping frames shifts the indices. Returns
    // -1 for a frame that was dropped.
    auto frameOf = [&](int number) {
        for (int i = 0; i < gFrameCount; i++)
            if (gFrameData[i].frameNumber == number) return i;
        return -1;
    };
    // The first click: its box is what it pressed, grown by 3.
    int first = frameOf(3);
    ASSERT_GE(first, 0);
    const InstrRecord& c = gInstrData[first];
    EXPECT_EQ(c.type, 'L');
    // The pressed area of frame 4 spans 120 to 179 and 50 to 73, which grows to 117, 47, 182, 76.
    // The wider button drawn in frame 2 would have put the right edge at 202.
    EXPECT_EQ(std::vector<int>({c.left, c.top, c.right, c.bottom}), std::vector<int>({117, 47, 182, 76}));
    EXPECT_EQ(text(gFrameData[first].nameText), "Click");
    // The highlight before the second click: a mouseover pair with a way back.
    int pair = frameOf(12);
    // At least 1, because the mouseover half of the pair is read from the row before.
    ASSERT_GE(pair, 1);
    EXPECT_EQ(text(gFrameData[pair - 1].nameText), "Mouseover");
    EXPECT_EQ(text(gFrameData[pair].nameText), "Click");
    EXPECT_EQ(gInstrData[pair - 1].type, 'M');
    EXPECT_EQ(gInstrData[pair].type, 'L');
    const InstrRecord& m = gInstrData[pair];
    // The highlight of frame 10 covers 280 to 319 and 240 to 259, grown by 3 on each side.
    EXPECT_EQ(std::vector<int>({m.left, m.top, m.right, m.bottom}), std::vector<int>({277, 237, 322, 262}));
    int leaves = 0;
    // Rows from gFrameCount on are the extra instructions, so the search for the way back starts
    // there. Exactly one may lead from the click to its mouseover frame.
    for (int i = gFrameCount; i < gInstrCount; i++) {
        const InstrRecord& e = gInstrData[i];
        if (e.type == 'E' && e.frame == pair && e.target == pair - 1) leaves++;
    }
    EXPECT_EQ(leaves, 1);
    // The second click of the double click only waits.
    int dbl = frameOf(13);
    // The frame may have been dropped as well, so its type is checked only if it is still there.
    if (dbl >= 0) {
        EXPECT_EQ(gInstrData[dbl].type, 'T');
    }
    // The blinking caret keeps two of its five frames at most.
    int caretFrames = 0;
    for (int n = 5; n <= 9; n++) caretFrames += frameOf(n) >= 0;
    EXPECT_LE(caretFrames, 3);

    for (int i = 0; i < gInstrCount; i++) {
        const InstrRecord& in = gInstrData[i];
        // left is a wait here and not a column, so the row is checked against the 999 cap and kept
        // out of the crop checks below.
        if (in.type == 'T') {
            EXPECT_LE(in.left, 999);
            continue;
        }
        // The crop 20,10,620,410 excludes its right and bottom edges, hence 619 and 409 as the
        // last allowed column and row, even after boxes have grown.
        EXPECT_GE(in.left, 20);
        EXPECT_GE(in.top, 10);
        EXPECT_LE(in.right, 619);
        EXPECT_LE(in.bottom, 409);
    }
    EXPECT_EQ(text(gFrameData[gFrameCount - 1].noteText), "End Of Demo");
    EXPECT_EQ(saveAndCheck("Walkthrough"), std::vector<std::string>{});
}

TEST_F(Whole, RandomCapturesBecomeSoundDemos) {
    // The seed is printed with a failure, so the recording that caused it can be generated again.
    for (uint32_t seed : {3u, 11u, 29u, 47u}) {
        GenRecording g = recgenRandom(160, 120, 80, seed, false);
        ASSERT_TRUE(recgenWriteFile(g, recPath));
        // Leaves a 10 pixel border outside the crop, so changes and clicks can fall on either side
        // of it.
        writeFile(winPath, "10,10,150,110\r\n10,10,150,110\r\n");
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        ASSERT_EQ(gAbstractLoadResult.load(), ABSTRACT_LOAD_OK);
        completeAbstractionBackground();
        // Checks the tables in memory against the recording first; the folder check further down
        // then covers what was written to disk.
        EXPECT_EQ(demoCheckTables(recPath), std::vector<std::string>{}) << seed;
        for (int i = 0; i < gFrameCount; i++) {
            std::string name = text(gFrameData[i].nameText);
            EXPECT_TRUE(name == "wait" || name == "Click" || name == "Mouseover") << seed << " " << name;
        }
        // The seed in the name gives each capture its own folder.
        EXPECT_EQ(saveAndCheck("Random" + std::to_string(seed)), std::vector<std::string>{}) << seed;
    }
}

}  // namespace
