// The full-simulation script: what the export writes, the demo the import
// rebuilds from it (same frames and steps after a round trip, notes back
// whole), damaged scripts refused without touching the saved demo, and the
// two screens.
#include "simscript_fixture.h"

namespace {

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

}  // namespace
