// The full-simulation script: what the export writes, the demo the import
// rebuilds from it (same frames and steps after a round trip, clicks copied
// to frames that look the same, notes back whole), damaged scripts refused
// without touching the saved demo, the two screens, and the copying of all
// clicks at once leaving the tables exactly as copying them line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/frame_table_edits.h"
#include "editor/package/simscript_screens.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/instr_compare.h"
#include "support/package_screen_test.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<unsigned char> Bytes;

std::vector<InstrRecord> instructions()
{
    return std::vector<InstrRecord>(gInstrData, gInstrData + gInstrCount);
}

std::string textOf(int64_t slot)
{
    char text[DEMO_TEXT_BYTES];
    if (demoGetTextValue((int)slot, text) != 0) return "<none>";
    return text;
}

std::string fileText(const std::string& path)
{
    Bytes b = pkgTestRead(path);
    return std::string(b.begin(), b.end());
}

class SimScript : public ::testing::Test {
public:
    std::string dir;
    WrittenDemo d;

    void SetUp() override
    {
        dir = packageTestFolder("simscript");
    }
    void TearDown() override
    {
        screenWaitFor([] { return gProgressDecaPercent == 1000 || gProgressDecaPercent < 0; }, kScreenDeadlineMs);
        pal_TestDetach();
        pal_DisableAllTimers();
    }

    // A demo over the given recording, crop = the whole screen, frame i on
    // record i, no notes; instructions are set by the caller.
    void writeDemo(const GenRecording& rec)
    {
        d.name = "Sim";
        d.folder = dir + "/Demos/Sim/";
        d.dmr = d.folder + "Sim.DMR";
        d.dmw = d.folder + "Sim.DMW";
        d.dmd = d.folder + "Sim.DMD";
        d.rec = rec;
        fs::create_directories(d.folder);
        ASSERT_TRUE(recgenWriteFile(rec, d.dmr));
        ASSERT_TRUE(pkgTestWrite(d.dmw, {'0', ',', '0', ',', '6', '4', ',', '4', '8', '\r', '\n'}));
        DemoWriterOptions opt;
        opt.cropX = opt.cropY = 0;
        opt.cropW = rec.width;
        opt.cropH = rec.height;
        demoFillTables(rec, opt);
        for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
        gInstrCount = 0;
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Sim");
    }

    // Every record a full picture of its own: no click pattern shows
    // anywhere but where it was recorded.
    void writeDistinctDemo(int frames)
    {
        std::vector<RecGenStep> steps;
        for (int i = 1; i < frames; i++) {
            RecGenStep s;
            s.kind = RECGEN_FULL;
            s.seed = 100 + (uint32_t)i;
            steps.push_back(s);
        }
        writeDemo(recgenBuild(64, 48, steps));
    }

    void save() { ASSERT_EQ(demoSaveDataFile(d.dmd.c_str()), 1); }

    // Five distinct frames with a click on frame 0 and a note on frame 1,
    // saved; the data file's bytes, which a refused script must leave alone.
    Bytes writeSavedDemo()
    {
        writeDistinctDemo(5);
        gInstrData[gInstrCount++] = {0, -1, 'L', 1, 1, 5, 5};
        gFrameData[1].noteText = demoStoreNewTextValue("kept");
        save();
        return pkgTestRead(d.dmd);
    }
    void writeScript(const std::string& text) { ASSERT_TRUE(pkgTestWrite(d.folder + "FullSimGen.txt", Bytes(text.begin(), text.end()))); }
    std::string script() { return fileText(d.folder + "FullSimGen.txt"); }
    void reload() { ASSERT_EQ(demoLoadDataFile(d.dmd.c_str()), 1); }
};

TEST_F(SimScript, ExportWritesWaitsClicksAndNotes)
{
    writeDistinctDemo(5);
    gFrameData[0].noteText = demoStoreNewTextValue("Click in a red box");
    gFrameData[1].noteText = demoStoreNewTextValue("Say, \"hi\"\nthen go");
    gFrameData[1].noteX = 5;
    gFrameData[1].noteY = 6;
    gFrameData[3].noteText = demoStoreNewTextValue("a\r\nb");
    gInstrData[gInstrCount++] = {0, -1, 'T', 500, 0, 0, 0};
    gInstrData[gInstrCount++] = {1, 3, 'L', 10, 11, 20, 21};
    gInstrData[gInstrCount++] = {1, -1, 'K', 0, 0, 0, 0};
    gInstrData[gInstrCount++] = {0, -1, 'L', 1, 2, 3, 4};
    gInstrData[gInstrCount++] = {2, -1, 'M', 1, 2, 3, 4};
    gInstrData[gInstrCount++] = {3, 0, 'R', 1, 2, 3, 4};
    gInstrData[gInstrCount++] = {4, -1, 'T', 100, 0, 0, 0};  // the last frame's "next" is no frame
    gInstrData[gInstrCount++] = {4, -1, 'L', 1, 2, 3, 4};
    writeScript("old");

    exportFullSim1();
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    EXPECT_EQ(script(),
              "FirstFrame,0\r\n"
              "Timer,0,1,500\r\n"
              "Click,0,9999,1,_,0,1,2,3,4,9,9,9,9\r\n"
              "Click,0,9999,3,_,1,10,11,20,21,9,9,9,9\r\n"
              "Note,1,5,6,Say, \"hi\"`then go\r\n"
              "Note,3,-999,-999,a`b\r\n");
    EXPECT_FALSE(pkgTestExists(d.folder + "FullSimGen.txt.part"));
}

TEST_F(SimScript, RoundTripGivesBackTheReachableFramesAndTheirSteps)
{
    writeDistinctDemo(7);
    gInstrData[gInstrCount++] = {0, -1, 'T', 500, 0, 0, 0};
    gInstrData[gInstrCount++] = {1, 3, 'L', 10, 11, 20, 21};
    gInstrData[gInstrCount++] = {2, -1, 'L', 30, 5, 40, 15};
    gInstrData[gInstrCount++] = {3, -1, 'T', 200, 0, 0, 0};
    gInstrData[gInstrCount++] = {4, 5, 'L', 2, 2, 12, 12};
    gInstrData[gInstrCount++] = {5, 2, 'L', 20, 20, 33, 31};
    // Frame 6: no instruction, and nothing leads there.
    gFrameData[1].noteText = demoStoreNewTextValue("Note, with, commas\nand a break");
    gFrameData[1].noteX = 3;
    gFrameData[1].noteY = 4;
    save();
    std::vector<FrameRecord> before(gFrameData, gFrameData + 6);

    exportFullSim1();
    gInstrCount = 0;  // the import starts from whatever the tables hold
    doFullSim1();
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    reload();

    ASSERT_EQ(gFrameCount, 6);
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(gFrameData[f].frameNumber, before[f].frameNumber);
        EXPECT_EQ(gFrameData[f].baseOffset, before[f].baseOffset);
        EXPECT_EQ(gFrameData[f].recordOffset, before[f].recordOffset);
    }
    EXPECT_EQ(instructions(), (std::vector<InstrRecord>{{0, 1, 'T', 500, 0, 0, 0},
                                                         {3, 4, 'T', 200, 0, 0, 0},
                                                         {1, 3, 'L', 10, 11, 20, 21},
                                                         {2, 3, 'L', 30, 5, 40, 15},
                                                         {4, 5, 'L', 2, 2, 12, 12},
                                                         {5, 2, 'L', 20, 20, 33, 31}}));
    const char* names[] = {"wait", "Click", "Click", "wait", "Click", "Click"};
    for (int f = 0; f < 6; f++) EXPECT_EQ(textOf(gFrameData[f].nameText), names[f]) << f;
    EXPECT_EQ(textOf(gFrameData[1].noteText), "Note, with, commas\nand a break");
    EXPECT_EQ(gFrameData[1].noteX, 3);
    EXPECT_EQ(gFrameData[1].noteY, 4);
    for (int f : {0, 2, 3, 4, 5}) EXPECT_EQ(gFrameData[f].noteText, 0) << f;
    EXPECT_EQ(demoCheckFolder(dir, "Sim"), std::vector<std::string>{});

    // The frame no line named is hidden, not lost.
    EXPECT_EQ(showFrameAndAddInstruction(6), 6);
}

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
        {"Click,0,9999,1,_,0,10,10,20,18,64,48,64,48", 54 * 40},
        {"Click,0,9999,1,_,0,10,10,20,18," + big + "," + big + "," + big + "," + big, 54 * 40},
        {"Click,0,9999,1,_,0,10,10,20,18," + max + "," + max + "," + max + "," + max, 54 * 40},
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

// Lines of other kinds, missing fields, frame numbers out of range, LF-only
// line ends, overlong lines and a last line
// without its end are all read without harm.
TEST_F(SimScript, ImportToleratesLinesItCannotUse)
{
    writeDistinctDemo(6);
    gInstrData[gInstrCount++] = {0, -1, 'L', 1, 1, 5, 5};
    save();
    writeScript("FirstFrame,0\n"
                "Timer,0,1,250\n"
                "garbage line, with, commas\r\n"
                "Timer,1\r\n"
                "Timer,-4,1,100\r\n"
                "Click,0,9999,2,_,1,5,5\r\n"
                "Click,0,9999,99999,_,0,1,1,2,2,9,9,9,9\r\n"
                "Note,1,-999,-999," + std::string(5000, 'x') + "\r\n"
                "Note,99999,1,1,no such frame\r\n"
                "Note,2,1,1,caf\xc3\xa9\r\n"
                "Note,0,7,8,last`line");
    doFullSim1();
    reload();
    ASSERT_EQ(gFrameCount, 3);
    EXPECT_EQ(instructions(), (std::vector<InstrRecord>{{0, 1, 'T', 250, 0, 0, 0},
                                                         {1, -1, 'T', 999, 0, 0, 0},
                                                         {2, -1, 'T', 999, 0, 0, 0}}));
    EXPECT_EQ(textOf(gFrameData[0].noteText), "last\nline");
    EXPECT_EQ(gFrameData[0].noteX, 7);
    EXPECT_EQ(gFrameData[0].noteY, 8);
    EXPECT_EQ(textOf(gFrameData[1].noteText), std::string(DEMO_TEXT_MAXLEN, 'x'));
    EXPECT_EQ(textOf(gFrameData[2].noteText), "caf");
    EXPECT_EQ(demoCheckFolder(dir, "Sim"), std::vector<std::string>{});
}

// A damaged script ends the editor with its reason and the saved demo stays
// exactly as it was.
TEST_F(SimScript, DamagedScriptsAreRefusedWithoutHarm)
{
    const Bytes saved = writeSavedDemo();
    const struct {
        const char* script;  // nullptr: no script at all
        const char* alert;
    } cases[] = {
        {nullptr, "Exiting...\tUnexpected DoFullSim002"},
        {"", "Exiting...\tUnexpected DoFullSim004"},
        {"Timer,0,1,100\r\n", "Exiting...\tUnexpected DoFullSim004"},
        {"FirstFrame,-3\r\n", "Exiting...\tUnexpected DoFullSim004"},
        {"FirstFrame,50\r\n", "Exiting...\tUnexpected DoFullSim004"},
        {"FirstFrame,5\r\n", "Exiting...\tUnexpected DoFullSim004"},   // the record count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "(none)");
        fs::remove(d.folder + "FullSimGen.txt");
        if (c.script) writeScript(c.script);
        pkgTestUseAlertLog(dir);
        EXPECT_EXIT(doFullSim1(), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{c.alert});
        EXPECT_EQ(pkgTestRead(d.dmd), saved);
    }
}

// A script that names frames the import cannot rebuild (a click or wait of a
// frame no line leads to, a frame the recording does not hold) is refused
// with the reason before the tables change: the editor goes on, and the
// demo in the tables and on disk is the one it was.
TEST_F(SimScript, ScriptsThatWouldDropFramesAreRefusedAndTheDemoStays)
{
    const Bytes saved = writeSavedDemo();
    // A wait that only the tables hold. The import runs from the demo start
    // screen, which has just loaded the saved demo, so there the tables hold
    // no unsaved edit; this one tells a refusal made before anything changed
    // from one that changed the tables and read the saved demo back.
    gInstrData[gInstrCount++] = {2, -1, 'T', 777, 0, 0, 0};
    const std::vector<InstrRecord> instrs = instructions();
    const std::vector<FrameRecord> frames(gFrameData, gFrameData + gFrameCount);
    const char* kept = "\\n\\nThe demo was not changed.";
    const struct {
        const char* script;
        std::string alert;
    } cases[] = {
        {"FirstFrame,0\r\nClick,0,9999,1,_,3,1,1,5,5,9,9,9,9\r\n",
         std::string("Full Sim Refused\tDoFullSim0012 - Invisible frame '3' cannot be used for master image reference") + kept},
        {"FirstFrame,0\r\nTimer,0,1,100\r\nTimer,2,3,100\r\n",
         std::string("Full Sim Refused\tDoFullSim0013 - No line of the script leads to frame '2', which has a Timer line") + kept},
        {"FirstFrame,0\r\nClick,0,9999,70,_,70,1,1,5,5,9,9,9,9\r\n",
         std::string("Full Sim Refused\tDoFullSim0014 - Frame '70' is not in the demo's recording") + kept},
        {"FirstFrame,0\r\nTimer,0,1,100\r\nNote,4,-999,-999,lost with its frame\r\n",
         std::string("Full Sim Refused\tDoFullSim0013 - No line of the script leads to frame '4', which has a Note line") + kept},
        {"FirstFrame,0\r\nTimer,0,5,100\r\n",
         std::string("Full Sim Refused\tDoFullSim0014 - Frame '5' is not in the demo's recording") + kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        writeScript(c.script);
        pkgTestUseAlertLog(dir);
        doFullSim1();
        EXPECT_EQ(gProgressDecaPercent.load(), SIM_REFUSED);
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{c.alert});
        EXPECT_EQ(pkgTestRead(d.dmd), saved);
        EXPECT_EQ(instructions(), instrs);
        ASSERT_EQ(gFrameCount, (int)frames.size());
        for (int f = 0; f < gFrameCount; f++) {
            EXPECT_EQ(gFrameData[f].frameNumber, frames[f].frameNumber);
            EXPECT_EQ(gFrameData[f].noteText, frames[f].noteText);
        }
        EXPECT_EQ(textOf(gFrameData[1].noteText), "kept");
    }
}

// The last record of the recording may be the first frame.
TEST_F(SimScript, FirstFrameMayBeTheLastRecord)
{
    writeSavedDemo();
    writeScript("FirstFrame,4\r\n");
    doFullSim1();
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    reload();
    ASSERT_EQ(gFrameCount, 1);
    EXPECT_EQ(gFrameData[0].frameNumber, 4);
    EXPECT_EQ(instructions(), (std::vector<InstrRecord>{{0, -1, 'T', 999, 0, 0, 0}}));
}

// The import keeps a mark for every frame number up to SIM_MAX_FRAME_NUMBER:
// a line naming the last of them names a frame (here one the recording does
// not hold, so the script is refused); a number beyond is no frame at all,
// and its line is passed over like any line the import cannot use.
TEST_F(SimScript, FrameNumbersUpToTheLastMarkAreFrames)
{
    writeDistinctDemo(5);
    save();
    const Bytes saved = pkgTestRead(d.dmd);
    const int numbers[] = {SIM_MAX_FRAME_NUMBER - 1, SIM_MAX_FRAME_NUMBER, SIM_MAX_FRAME_NUMBER + 1};
    for (int n : numbers) {
        SCOPED_TRACE(n);
        writeScript("FirstFrame,0\r\nTimer,0," + std::to_string(n) + ",100\r\n");
        pkgTestUseAlertLog(dir);
        doFullSim1();
        if (n <= SIM_MAX_FRAME_NUMBER) {
            EXPECT_EQ(gProgressDecaPercent.load(), SIM_REFUSED);
            EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"Full Sim Refused\tDoFullSim0014 - Frame '" +
                                                                std::to_string(n) +
                                                                "' is not in the demo's recording\\n\\nThe demo "
                                                                "was not changed."});
            EXPECT_EQ(pkgTestRead(d.dmd), saved);
            continue;
        }
        EXPECT_EQ(gProgressDecaPercent.load(), 1000);
        EXPECT_TRUE(pkgTestAlerts().empty());
        reload();
        ASSERT_EQ(gFrameCount, 1);
        EXPECT_EQ(instructions(), (std::vector<InstrRecord>{{0, -1, 'T', 999, 0, 0, 0}}));
    }
}

// Frames reached only through a mouseover: the export writes their waits
// and clicks (and notes) with everything else, and the import of that
// script refuses it whole rather than saving a demo without them.
TEST_F(SimScript, FramesReachedOnlyByAMouseoverAreExportedAndNeverDroppedByTheImport)
{
    const struct {
        const char* what;
        std::vector<InstrRecord> instrs;
        const char* line;     // what the script must hold for frame 1
        const char* reason;
    } cases[] = {
        {"a wait behind the mouseover",
         {{0, 1, 'M', 10, 10, 20, 20}, {1, -1, 'T', 300, 0, 0, 0}, {2, -1, 'L', 5, 5, 15, 15},
          {3, -1, 'T', 200, 0, 0, 0}, {4, 0, 'L', 5, 5, 15, 15}},
         "Timer,1,2,300\r\n",
         "DoFullSim0013 - No line of the script leads to frame '1', which has a Timer line"},
        {"the abstraction's mouseover and click frames",
         {{0, 1, 'M', 10, 10, 20, 20}, {1, -1, 'L', 10, 10, 20, 20}, {1, 0, 'E', 10, 10, 20, 20},
          {2, -1, 'T', 400, 0, 0, 0}, {3, -1, 'T', 200, 0, 0, 0}, {4, 0, 'L', 5, 5, 15, 15}},
         "Click,0,9999,2,_,1,10,10,20,20,9,9,9,9\r\n",
         "DoFullSim0012 - Invisible frame '1' cannot be used for master image reference"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeDistinctDemo(5);
        for (const InstrRecord& r : c.instrs) gInstrData[gInstrCount++] = r;
        gFrameData[1].noteText = demoStoreNewTextValue("Behind the hover");
        save();
        const Bytes saved = pkgTestRead(d.dmd);
        pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
        pkgTestUseAlertLog(dir);

        pal_TestSendEvent({203, 0, 2, 65});  // Control+A, "OK"
        screenPress(380, 550);
        ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
        EXPECT_NE(script().find(c.line), std::string::npos) << script();
        EXPECT_NE(script().find("Note,1,-999,-999,Behind the hover\r\n"), std::string::npos);

        pal_TestSendEvent({203, 0, 2, 66});  // Control+B, "OK"
        screenPress(380, 550);
        ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{std::string("Full Sim Refused\t") + c.reason +
                                                            "\\n\\nThe demo was not changed."});
        EXPECT_EQ(pkgTestRead(d.dmd), saved);
        EXPECT_EQ(gFrameCount, 5);
        EXPECT_EQ(instructions(), c.instrs);
        EXPECT_EQ(textOf(gFrameData[1].noteText), "Behind the hover");
        pal_TestDetach();
    }
}

TEST_F(SimScript, ScriptThatCannotBeWrittenEndsTheEditor)
{
    writeDistinctDemo(3);
    fs::create_directories(d.folder + "FullSimGen.txt.part/x");  // the temporary name is taken
    EXPECT_EXIT(exportFullSim1(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"Exiting...\tUnexpected DoFullSim002"});
    EXPECT_FALSE(pkgTestExists(d.folder + "FullSimGen.txt"));
}

TEST_F(SimScript, ScreensRunTheirWorkerAndComeBack)
{
    writeDistinctDemo(4);
    gInstrData[gInstrCount++] = {0, -1, 'L', 1, 1, 5, 5};
    gInstrData[gInstrCount++] = {1, -1, 'L', 1, 1, 5, 5};
    gInstrData[gInstrCount++] = {2, -1, 'T', 400, 0, 0, 0};
    gInstrData[gInstrCount++] = {3, 0, 'K', 0, 0, 0, 0};
    save();
    pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
    ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);

    pal_TestSendEvent({203, 0, 2, 65});  // Control+A
    ASSERT_EQ(gpal_CurrentEventHandler, fullSimExportv1Handler);
    screenPress(520, 550);  // "Cancel"
    ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    EXPECT_FALSE(pkgTestExists(d.folder + "FullSimGen.txt"));

    pal_TestSendEvent({203, 0, 2, 65});
    screenPress(380, 550);  // "OK"
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
    EXPECT_EQ(script().rfind("FirstFrame,0\r\nTimer,2,3,400\r\n", 0), 0u);

    pal_TestSendEvent({203, 0, 2, 66});  // Control+B
    ASSERT_EQ(gpal_CurrentEventHandler, fullSimImportv1Handler);
    screenPress(380, 550);
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
    // The start screen loaded the saved demo: the key wait is gone, the
    // frame without an instruction waits.
    EXPECT_EQ(instructions(), (std::vector<InstrRecord>{{2, 3, 'T', 400, 0, 0, 0},
                                                         {0, 1, 'L', 1, 1, 5, 5},
                                                         {1, 2, 'L', 1, 1, 5, 5},
                                                         {3, -1, 'T', 999, 0, 0, 0}}));
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST(SimScriptFields, FieldsAreNumbersOrTextOrMissing)
{
    const struct {
        const char* line;
        int n;
        int64_t value;
        const char* text;
    } cases[] = {
        {"Click,0,9999,12,_,3", 3, 12, "12"},
        {"Click,0,9999,12,_,3", 4, 0, "_"},
        {"Click,0,9999,12,_,3", 5, 3, "3"},
        {"Click,0,9999,12,_,3", 6, -1, ""},
        {"Note,4,-999,5,a,b", 2, -999, "-999"},
        {"Timer,1,2,300\r\n", 3, 300, "300"},
        {"Timer,1,2,300\r\n", 4, -1, ""},
        {"FirstFrame,7", 0, 0, "FirstFrame"},
    };
    for (const auto& c : cases) {
        char text[32] = "junk";
        EXPECT_EQ(getLinePosValOrText(c.line, c.n, text, sizeof text), c.value) << c.line << " " << c.n;
        EXPECT_STREQ(text, c.text) << c.line << " " << c.n;
    }
    char small[4];
    getLinePosValOrText("Note,1,2,3,a long text", 4, small, sizeof small);
    EXPECT_STREQ(small, "a l");
}

// A script line fills the line buffer up to its terminator; the rest of a
// longer line is dropped, never read as a line of its own, and the next line
// comes back whole. A text field fills its buffer the same way.
TEST(SimScriptFields, LinesAndTextFieldsFillTheirBufferUpToTheTerminator)
{
    const struct {
        int length;
        int kept;
    } lines[] = {{SIM_LINE_BYTES - 2, SIM_LINE_BYTES - 2},
                 {SIM_LINE_BYTES - 1, SIM_LINE_BYTES - 1},
                 {SIM_LINE_BYTES, SIM_LINE_BYTES - 1}};
    for (const auto& c : lines) {
        SCOPED_TRACE(c.length);
        std::string line;
        for (int i = 0; i < c.length; i++) line += (char)('a' + i % 26);
        std::string script = line + "\r\nTimer,1,2,300\r\n";
        FILE* f = fmemopen(&script[0], script.size(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<char> buffer(SIM_LINE_BYTES + 8, '#');
        ASSERT_TRUE(simReadLine(f, buffer.data(), SIM_LINE_BYTES));
        EXPECT_EQ(std::string(buffer.data()), line.substr(0, (size_t)c.kept));
        for (size_t k = SIM_LINE_BYTES; k < buffer.size(); k++) ASSERT_EQ(buffer[k], '#') << k;
        ASSERT_TRUE(simReadLine(f, buffer.data(), SIM_LINE_BYTES));
        EXPECT_STREQ(buffer.data(), "Timer,1,2,300");
        EXPECT_FALSE(simReadLine(f, buffer.data(), SIM_LINE_BYTES));
        fclose(f);
    }

    const struct {
        const char* line;
        const char* text;
    } fields[] = {{"Note,1,2,3,ab", "ab"}, {"Note,1,2,3,abc", "abc"}, {"Note,1,2,3,abcd,e", "abc"}};
    for (const auto& c : fields) {
        char text[4 + 4];
        memset(text, '#', sizeof text);
        getLinePosValOrText(c.line, 4, text, 4);
        EXPECT_STREQ(text, c.text) << c.line;
        for (size_t k = 4; k < sizeof text; k++) EXPECT_EQ(text[k], '#') << c.line;
    }
}

TEST(SimScriptFields, ComparisonNamesTheFirstChannelOutOfTolerance)
{
    gCropSize[2] = 4;
    gCropSize[3] = 3;
    Bytes master(4 * 3 * 3, 100);
    const PalRect r = {1, 1, 2, 2};
    const struct {
        int channel, change, result;
    } cases[] = {{0, 7, 1}, {0, -7, 1}, {0, 8, -3}, {1, -8, -4}, {2, 9, -5}};
    for (const auto& c : cases) {
        Bytes other = master;
        other[(2 * 4 + 2) * 3 + c.channel] = (unsigned char)(100 + c.change);
        EXPECT_EQ(compareToMasterAtPoint(master.data(), &r, other.data(), 1, 1), c.result)
            << c.channel << " " << c.change;
    }
    // The same pattern one place to the right.
    Bytes shifted(master.size(), 0), pattern(master.size(), 0);
    pattern[(1 * 4 + 1) * 3] = 50;
    shifted[(1 * 4 + 2) * 3] = 50;
    const PalRect one = {1, 1, 2, 1};
    EXPECT_EQ(compareToMasterAtPoint(pattern.data(), &one, shifted.data(), 2, 1), 1);
    EXPECT_EQ(compareToMasterAtPoint(pattern.data(), &one, shifted.data(), 1, 1), -3);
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
        if (*to + size >= limit) *to = limit - size - 1;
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
        "Click,0,9999,1,_,0,8,4,88,20,9,9,9,9",        // as wide as the crop: no place to try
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
