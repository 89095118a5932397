// Cutting a section into a new demo: its recording holds every record of
// the range (hidden frames' too) cropped to the rectangle, full on clicks and
// every 49th record, and each kept frame rebuilds to the crop of its source
// frame. Instructions move into the crop's pixels, texts no kept frame uses
// are freed, and the source demo is only read.
#include <set>

#include "editor/edit/frame_table_edits.h"
#include "editor/library/library.h"
#include "library_fixture.h"

using namespace libtest;

namespace {

const int W = 64, H = 48;
const PalRect kCrop = {8, 6, 40, 30};

// 200 records of small changes; record 70 changes only pixels left of the
// crop, record 150 is a click, and the mouse at record 12 lies outside the crop.
GenRecording sourceRecording()
{
    std::vector<RecGenStep> steps;
    for (int n = 1; n < 200; n++) {
        RecGenStep s;
        s.mouseX = (n * 3) % W;
        s.mouseY = (n * 2) % H;
        if (n == 12) s.mouseX = 2, s.mouseY = 3;
        if (n == 150) {
            s.kind = RECGEN_CLICK;
        } else if (n == 70) {
            s.x = 0, s.y = 0, s.w = 4, s.h = 4;
        } else {
            s.x = (n * 7) % 50, s.y = (n * 5) % 38, s.w = 6 + n % 9, s.h = 4 + n % 7;
        }
        s.seed = n;
        steps.push_back(s);
    }
    return recgenBuild(W, H, steps);
}

class Cut : public LibraryTest {
protected:
    GenRecording rec;

    // Demo "Src" over the recording with frame 50 hidden, an instruction box
    // partly left of the crop, a timed wait, jumps into and out of the range,
    // and a kept frame sharing its note with a frame outside the range.
    void makeSource()
    {
        rec = sourceRecording();
        fs::create_directories(demoDir("Src"));
        ASSERT_TRUE(recgenWriteFile(rec, demoFile("Src", ".DMR")));
        std::ofstream(demoFile("Src", ".DMW")) << "0,0,64,48\r\n";
        DemoWriterOptions o;
        o.cropX = kCrop.x, o.cropY = kCrop.y, o.cropW = kCrop.w, o.cropH = kCrop.h;
        demoFillTables(rec, o);
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Src");
        gFrameData[12].noteText = gFrameData[1].noteText;
        gInstrData[gInstrCount++] = {15, -1, 'L', 2, 1, 12, 20};   // left of and above the crop
        gInstrData[gInstrCount++] = {15, 20, 'T', 700, 0, 0, 0};   // a wait keeps its number
        gInstrData[gInstrCount++] = {16, 5, 'L', 10, 10, 20, 20};  // jumps out of the range
        gInstrData[gInstrCount++] = {16, 30, 'L', 10, 10, 20, 20}; // jumps inside it
        ASSERT_EQ(hideFrameAndRemoveInstructions(-1, 50).index, 50);
        ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
    }

    Bytes cropped(int64_t record) const { return cropOf(rec.pictures[record], W, kCrop.x, kCrop.y, kCrop.w, kCrop.h); }
};

TEST_F(Cut, FramesRebuildToTheCropsOfTheSourceFrames)
{
    makeSource();
    const auto source = snapshotFolder(demoDir("Src"));
    ASSERT_TRUE(loadDemo("Src"));
    const int64_t frameZeroName = gFrameData[0].nameText;
    // A hidden frame keeps its name slot for when it is shown again.
    int64_t hiddenName = 0;
    for (int s = DEMO_TEXT_FIRST; s < DEMO_TEXT_SLOTS; s++)
        if (gTxtRecData[s][0] && textOf(s) == "Frame 50") hiddenName = s;
    ASSERT_NE(hiddenName, 0);

    gPcropCombineProgress[1] = 0;
    doPCrop("Src", "Part", &kCrop, 10, 120, 1);
    EXPECT_STREQ(gCurrDemoName, "Part");
    EXPECT_EQ(gPcropCombineProgress[1], 108 * 100 / 110);  // written every sixth record
    EXPECT_EQ(alertLogText(), "");
    EXPECT_EQ(snapshotFolder(demoDir("Src")), source);
    EXPECT_FALSE(exists(demoDir("Part") + ".part"));

    const std::string dmr = demoFile("Part", ".DMR");
    std::vector<RecIndexEntry> index(111);
    ASSERT_EQ(recIndexFile(dmr.c_str(), index.data(), 111), 111);  // hidden frame 50's record too
    std::string nine;
    for (int k = 0; k < 9; k++) nine += "0,0,40,30\r\n";
    EXPECT_EQ(readText(demoFile("Part", ".DMW")), nine);

    // No click in the range: full records only at 0, 49 and 98.
    std::vector<int> full;
    for (int n = 0; n < 111; n++)
        if (index[n].full) full.push_back(n);
    EXPECT_EQ(full, (std::vector<int>{0, 49, 98}));

    FILE* f = fopen(dmr.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[REC_LINE_MAX + 1];
    CaptureRecord r;
    fseeko(f, index[60].offset, SEEK_SET);  // source record 70 left the crop unchanged
    ASSERT_EQ(recReadHeader(f, &r, line), REC_OK);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 1);
    EXPECT_EQ(r.h, 1);
    fseeko(f, index[2].offset, SEEK_SET);  // the mouse at source record 12 lay outside the crop
    ASSERT_EQ(recReadHeader(f, &r, line), REC_OK);
    EXPECT_EQ(r.mouseX, 2 - kCrop.x);
    EXPECT_EQ(r.mouseY, 3 - kCrop.y);
    EXPECT_EQ(r.screenW, 40);
    EXPECT_EQ(r.screenH, 30);
    EXPECT_EQ(r.timeMs, rec.records[12].timeMs);
    fclose(f);

    ASSERT_TRUE(loadDemo("Part"));
    EXPECT_EQ(demoCheckFolder(dir, "Part"), std::vector<std::string>{});
    EXPECT_EQ(textOf(gHeaderData[0]), "0,0,40,30\r\n");
    ASSERT_EQ(gFrameCount, 110);
    for (int i = 0; i < gFrameCount; i++) {
        const int64_t sourceNumber = gFrameData[i].frameNumber + 10;
        EXPECT_NE(sourceNumber, 50);
        EXPECT_EQ(rebuildFrame(dmr, i, 40, 30), cropped(sourceNumber)) << "frame " << i;
    }
    // The hidden frame's record rebuilds too, so showing it again finds it.
    Bytes hidden(40 * 30 * 3);
    PalRect all = {0, 0, 40, 30};
    ASSERT_GE(demoRecframeCroppedToMembuff(dmr.c_str(), index[0].offset, index[40].offset, &all,
                                           hidden.data(), 3, 1), 0);
    EXPECT_EQ(hidden, cropped(50));

    // Instructions: boxes moved into the crop (clamped at 0), waits as they
    // were, jumps out of the range dropped, jumps inside re-based.
    bool boxSeen = false, waitSeen = false, innerJumpSeen = false;
    for (int k = 0; k < gInstrCount; k++) {
        const InstrRecord& in = gInstrData[k];
        EXPECT_TRUE(in.target == -1 || (in.target >= 0 && in.target < gFrameCount)) << k;
        if (in.frame == 5 && in.type == 'L' && in.right == 4) {
            boxSeen = true;
            EXPECT_EQ(in.left, 0);
            EXPECT_EQ(in.top, 0);
            EXPECT_EQ(in.bottom, 14);
        }
        if (in.frame == 5 && in.type == 'T') {
            waitSeen = true;
            EXPECT_EQ(in.left, 700);
            EXPECT_EQ(in.target, 10);
        }
        if (in.frame == 6 && in.type == 'L' && in.target >= 0) {
            innerJumpSeen = true;
            EXPECT_EQ(in.target, 20);
        }
    }
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(waitSeen);
    EXPECT_TRUE(innerJumpSeen);

    // Texts: exactly the slots the kept frames, the crop and the hidden frame
    // refer to stay in use; the note shared with a frame outside the range
    // survives.
    std::set<int64_t> referenced = {gHeaderData[0], hiddenName};
    for (int i = 0; i < gFrameCount; i++)
        for (int64_t s : {gFrameData[i].nameText, gFrameData[i].noteText})
            if (s) referenced.insert(s);
    std::set<int64_t> used;
    for (int s = DEMO_TEXT_FIRST; s < DEMO_TEXT_SLOTS; s++)
        if (gTxtRecData[s][0]) used.insert(s);
    EXPECT_EQ(used, referenced);
    EXPECT_EQ(used.count(frameZeroName), 0u);
    EXPECT_EQ(textOf(gFrameData[2].noteText), "Press the highlighted button to go on.");
}

TEST_F(Cut, ClickRecordsAreWrittenFull)
{
    makeSource();
    doPCrop("Src", "Clicks", &kCrop, 145, 155, 0);
    const std::string dmr = demoFile("Clicks", ".DMR");
    std::vector<RecIndexEntry> index(11);
    ASSERT_EQ(recIndexFile(dmr.c_str(), index.data(), 11), 11);
    for (int n = 0; n < 11; n++) EXPECT_EQ(index[n].full, n == 0 || n == 5) << n;
    EXPECT_EQ(index[5].click, 1);
    ASSERT_TRUE(loadDemo("Clicks"));
    for (int i = 0; i < gFrameCount; i++)
        EXPECT_EQ(rebuildFrame(dmr, i, 40, 30), cropped(gFrameData[i].frameNumber + 145)) << i;
}

TEST_F(Cut, ARangeEndingOnAHiddenFrameIsRefused)
{
    makeSource();
    const auto source = snapshotFolder(demoDir("Src"));
    EXPECT_EXIT(doPCrop("Src", "Part", &kCrop, 10, 50, 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(alertLogText(), "Fatal\tFrame numbers 10 and/or 50 are not visible (Err SPCR002)\n");
    EXPECT_FALSE(exists(demoDir("Part")));
    EXPECT_EQ(snapshotFolder(demoDir("Src")), source);
}

}  // namespace
