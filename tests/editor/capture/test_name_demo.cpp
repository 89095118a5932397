// Naming and creating a new demo after the crop was accepted: the typed name
// trimmed and checked, refused names keep the screen, and the accepted one
// becomes Demos/<name>/ with its three files, sound for the checker, whether
// OK comes before or after the background abstraction ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "editor/capture/abstract.h"
#include "editor/capture/name_demo.h"
#include "editor/editor_globals.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/io_faults.h"
#include "support/pkg_support.h"
#include "support/recgen.h"
#include "support/screen_drive.h"

namespace fs = std::filesystem;

namespace {

// Every entry under a folder with a file's bytes.
std::map<std::string, std::vector<unsigned char>> snapshot(const std::string& root)
{
    std::map<std::string, std::vector<unsigned char>> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root).string()] =
            e.is_regular_file() ? pkgTestRead(e.path().string()) : std::vector<unsigned char>{};
    return out;
}

TEST(NameDemo, TypedNameIsTrimmedOnTheWholeText)
{
    const std::string longTail = "abc" + std::string(600, ' ') + "x";
    struct {
        std::string typed, want;
    } cases[] = {
        {"  Sales Demo  ", "Sales Demo"},
        {"Sales  Demo", "Sales  Demo"},
        {"   ", ""},
        {"", ""},
        {"\tTabbed", "\tTabbed"},                       // only blanks are trimmed; the rules refuse the Tab
        {"  caf\xC3\xA9 ", "caf\xC3\xA9"},              // kept whole for the rules to refuse
        {longTail, longTail.substr(0, DEMO_PATH_BYTES - 1)},  // never shrinks to a short valid name
    };
    for (const auto& c : cases) {
        char out[DEMO_PATH_BYTES];
        trimNewDemoName(c.typed.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.want) << "'" << c.typed << "'";
    }
}

class NameScreen : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        pal_InitPAL();
        dir = demoTestDir("name_demo");
        pkgTestUseAlertLog(dir);
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
    }
    void TearDown() override
    {
        // The workers must be done before the next test rewrites the tables.
        screenWaitFor([] { return gProgressDecaPercent >= 1000; }, kScreenDeadlineMs);
        pal_TestDetach();
        pal_DisableAllTimers();
    }

    // A capture waiting for abstraction, loaded as the abstraction screen
    // loads it (one frame and one first instruction per record).
    void loadCapture(int records)
    {
        GenRecording g = recgenRandom(160, 120, records, 5, false);
        ASSERT_TRUE(recgenWriteFile(g, dir + "/TempCapture.DMR"));
        ASSERT_TRUE(pkgTestWrite(dir + "/TempCapture.DMW", std::vector<unsigned char>{}));
        snprintf(gCurrRecName, sizeof gCurrRecName, "%s/TempCapture.DMR", dir.c_str());
        snprintf(gCurrWinName, sizeof gCurrWinName, "%s/TempCapture.DMW", dir.c_str());
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        ASSERT_EQ(gProgressDecaPercent.load(), 1000);
        ASSERT_EQ(gAbstractLoadResult.load(), ABSTRACT_LOAD_OK);
        ASSERT_GT(gFrameCount, 1);
    }

    void expectCreated(const std::string& name)
    {
        EXPECT_STREQ(gCurrDemoName, name.c_str());
        EXPECT_EQ(demoCheckFolder(dir, name), std::vector<std::string>{});
        EXPECT_FALSE(pkgTestExists(dir + "/TempCapture.DMR"));
        EXPECT_FALSE(pkgTestExists(dir + "/TempCapture.DMW"));
        EXPECT_GT(gFrameCount, 0) << "the start screen loaded the new demo";
    }
};

TEST_F(NameScreen, OkAfterTheAbstractionCreatesTheDemoAtOnce)
{
    loadCapture(12);
    pal_TestAttachHandler(900, 600, abstractScreenHandler2);
    EXPECT_EQ(screenHit(700, 248), "OK");
    ASSERT_TRUE(screenWaitFor([] { return gProgressDecaPercent >= 1000; }, kScreenDeadlineMs));
    screenTick();
    EXPECT_EQ(gpal_TimerStat[1][0], 0) << "the timer stops with the abstraction";
    EXPECT_EQ(gpal_CurrentEventHandler, abstractScreenHandler2) << "no name yet";

    screenType(670, 245, "  New Demo ");
    screenPress(700, 248);
    EXPECT_EQ(gpal_CurrentEventHandler, popDemoFilesHandler);
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
    expectCreated("New Demo");
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(NameScreen, OkWhileTheAbstractionRunsWaitsForIt)
{
    loadCapture(120);
    WorkersHeld held;   // the abstraction has surely not ended when OK comes
    pal_TestAttachHandler(900, 600, abstractScreenHandler2);
    screenType(670, 245, "Early");
    screenPress(700, 248);
    EXPECT_EQ(gpal_CurrentEventHandler, abstractScreenHandler2);
    EXPECT_EQ(screenHit(700, 248), "") << "the tips replace the field and the button";
    EXPECT_EQ(screenTick(), PAL_REDRAW);
    EXPECT_EQ(gpal_CurrentEventHandler, abstractScreenHandler2) << "waits for the abstraction";
    EXPECT_STREQ(gCurrDemoName, "Early");
    held.release();
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
    expectCreated("Early");
}

// Without worker threads the abstraction and the demo's files are made on
// the window's thread: the screens never wait for work that never started.
TEST_F(NameScreen, WithoutWorkerThreadsTheDemoIsStillMade)
{
    loadCapture(12);
    pal_TestFailThreadStarts(2);
    pal_TestAttachHandler(900, 600, abstractScreenHandler2);
    EXPECT_EQ(gProgressDecaPercent.load(), 1000) << "the abstraction ran at the screen's start";
    screenTick();
    screenType(670, 245, "Threadless");
    screenPress(700, 248);
    pal_TestFailThreadStarts(0);
    EXPECT_EQ(gpal_CurrentEventHandler, popDemoFilesHandler);
    EXPECT_EQ(gProgressDecaPercent.load(), 1000) << "the files were made at the screen's start";
    screenTick();
    EXPECT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    expectCreated("Threadless");
}

TEST_F(NameScreen, RefusedNamesKeepTheScreen)
{
    WrittenDemo old;
    ASSERT_TRUE(demoWriteSmall(dir, "Old", 3, 24, 16, &old));
    fs::create_directories(dir + "/Demos/Stray");  // a folder that is not a demo
    // Something of the author's at a name's staging name.
    fs::create_directories(dir + "/Demos/Taken.part");
    { std::ofstream(dir + "/Demos/Taken.part/notes.txt") << "the author's notes"; }
    const auto before = snapshot(dir + "/Demos");
    loadCapture(12);
    pal_TestAttachHandler(900, 600, abstractScreenHandler2);
    struct {
        const char* typed;
        const char* alert;
    } cases[] = {
        {"   ", "Bad Demo Name\tName for Demo is too short"},
        {"Q3.Results", "Bad Demo Name\tName for Demo contains an illegal character"},
        {" Old ", "Name has been used\tA demo named 'Old' already exists"},
        {"Stray", "Demo Exists\tA Demo of the same name already exists"},
        {"Taken", "Demo Exists\tA Demo of the same name already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        pkgTestUseAlertLog(dir);
        screenType(670, 245, c.typed);
        screenPress(700, 248);
        EXPECT_EQ(gpal_CurrentEventHandler, abstractScreenHandler2);
        EXPECT_EQ(gCurrDemoName[0], 0);
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{c.alert});
        char text[PAL_TEXTHOLDER];
        pal_GetMarkedTextEdit("NewNameEditBox", text);
        EXPECT_STREQ(text, c.typed) << "the field keeps the text";
    }
    EXPECT_TRUE(pkgTestExists(dir + "/TempCapture.DMR"));
    EXPECT_EQ(snapshot(dir + "/Demos"), before) << "nothing made, nothing of the author's touched";
}

// A capture during which no front window qualified has no window file: the
// abstraction took the whole screen, and naming it makes the demo all the
// same, its window file holding the crop the abstraction used.
TEST_F(NameScreen, ACaptureWithoutWindowFileBecomesADemo)
{
    loadCapture(12);
    fs::remove(dir + "/TempCapture.DMW");
    gFrameSize[0] = -1;
    getCropBestGuessAndLoadFramesToMem();
    ASSERT_EQ(gAbstractLoadResult.load(), ABSTRACT_LOAD_OK);
    completeAbstractionBackground();
    ASSERT_EQ(gProgressDecaPercent.load(), 1000);
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "NoWindows");
    const std::vector<unsigned char> recording = pkgTestRead(dir + "/TempCapture.DMR");
    // In a child: today's failure ends the program.
    const IoFaultRun run = ioFaultRunChild(LONG_MAX, IO_FAULT_FAIL, [] {
        populateDemoFiles();
        return gProgressDecaPercent.load();
    });
    EXPECT_TRUE(run.returned && run.result == 1000) << ioFaultDescribe(0, run);
    EXPECT_TRUE(pkgTestAlerts().empty());
    EXPECT_EQ(demoCheckFolder(dir, "NoWindows"), std::vector<std::string>{});
    EXPECT_TRUE(pkgTestRead(dir + "/Demos/NoWindows/NoWindows.DMR") == recording);
    char line[64];
    snprintf(line, sizeof line, "%d,%d,%d,%d\r\n", gCropSize[0], gCropSize[1], gCropSize[0] + gCropSize[2],
             gCropSize[1] + gCropSize[3]);
    const std::vector<unsigned char> dmw = pkgTestRead(dir + "/Demos/NoWindows/NoWindows.DMW");
    EXPECT_EQ(std::string(dmw.begin(), dmw.end()), line);
    EXPECT_EQ(std::string(line), "0,0,160,120\r\n") << "the whole screen";
    EXPECT_FALSE(pkgTestExists(dir + "/TempCapture.DMR"));
    EXPECT_FALSE(pkgTestExists(dir + "/Demos/NoWindows.part"));
}

TEST_F(NameScreen, AFolderThatAppearsMeanwhileEndsTheProgram)
{
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "Late");
    fs::create_directories(dir + "/Demos/Late");
    EXPECT_EXIT(populateDemoFiles(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"Fatal Error\tUnexpected DPDF-002 0 on '" + dir +
                                                        "/Demos/Late'"});
}

}  // namespace
