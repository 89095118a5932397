// The full-simulation script: what the export writes, the demo the import
// rebuilds from it (same frames and steps after a round trip, clicks copied
// to frames that look the same, notes back whole), damaged scripts refused
// without touching the saved demo, and the two screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/frame_table_edits.h"
#include "editor/package/simscript_screens.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"

namespace fs = std::filesystem;

// Instruction records compared and printed whole.
static bool operator==(const InstrRecord& a, const InstrRecord& b)
{
    return a.frame == b.frame && a.target == b.target && a.type == b.type && a.left == b.left &&
           a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& o, const InstrRecord& r)
{
    return o << "{" << r.frame << "," << r.target << ",'" << (char)r.type << "'," << r.left << "," << r.top << ","
             << r.right << "," << r.bottom << "}";
}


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
        pal_InitPAL();
        dir = demoTestDir("simscript");
        pkgTestMakeSystemFiles(dir);
        pkgTestUseAlertLog(dir);
    }
    void TearDown() override
    {
        screenWaitFor([] { return gProgressDecaPercent == 1000; }, 30000);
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
    gInstrData[gInstrCount++] = {6, 0, 'L', 20, 20, 33, 31};  // frame 6: nothing leads there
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

// Lines of other kinds, missing fields, frame numbers out of range or
// without a record, LF-only line ends, overlong lines and a last line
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
                "Timer,0,70,100\r\n"
                "Click,0,9999,2,_,1,5,5\r\n"
                "Click,0,9999,99999,_,0,1,1,2,2,9,9,9,9\r\n"
                "Note,1,-999,-999," + std::string(5000, 'x') + "\r\n"
                "Note,42,1,1,no such frame\r\n"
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
    writeDistinctDemo(5);
    gInstrData[gInstrCount++] = {0, -1, 'L', 1, 1, 5, 5};
    gFrameData[1].noteText = demoStoreNewTextValue("kept");
    save();
    const Bytes saved = pkgTestRead(d.dmd);
    const struct {
        const char* script;  // nullptr: no script at all
        const char* alert;
    } cases[] = {
        {nullptr, "Exiting...\tUnexpected DoFullSim002"},
        {"", "Exiting...\tUnexpected DoFullSim004"},
        {"Timer,0,1,100\r\n", "Exiting...\tUnexpected DoFullSim004"},
        {"FirstFrame,-3\r\n", "Exiting...\tUnexpected DoFullSim004"},
        {"FirstFrame,50\r\n", "Exiting...\tUnexpected DoFullSim004"},
        {"FirstFrame,0\r\nClick,0,9999,1,_,3,1,1,5,5,9,9,9,9\r\n",
         "Exiting...\tDoFullSim0012 - Invisible frame '3' cannot be used for master image reference"},
        {"FirstFrame,0\r\nClick,0,9999,70,_,70,1,1,5,5,9,9,9,9\r\n",
         "Exiting...\tDoFullSim0012 - Invisible frame '70' cannot be used for master image reference"},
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
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, 30000));
    EXPECT_EQ(script().rfind("FirstFrame,0\r\nTimer,2,3,400\r\n", 0), 0u);

    pal_TestSendEvent({203, 0, 2, 66});  // Control+B
    ASSERT_EQ(gpal_CurrentEventHandler, fullSimImportv1Handler);
    screenPress(380, 550);
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, 30000));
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

}  // namespace
