// The packaging screens driven as the author drives them, from the demo start
// screen to the done screen: the wrapped files land in Demo_Packages or
// Demo_Keynotes and their payload reads back as the scrubbed demo with the
// chosen options; bad names and dates keep the screen; OK during the
// preparation waits for it; Cancel stops the worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/editor_globals.h"
#include "editor/home/home_screen.h"
#include "editor/package/package_screens.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/package_screen_test.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"
#include "support/screen_sim.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<unsigned char> Bytes;

class PackageScreens : public PackageScreenTest {
protected:
    PackageScreens() : PackageScreenTest("pkg_screens") {}

    // A demo whose frames 3 and 4 no path reaches.
    WrittenDemo makeDemo(const char* name)
    {
        WrittenDemo d;
        writeOffPathDemo(name, &d);
        return d;
    }

    void openStartScreen(const char* demo)
    {
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", demo);
        pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
        ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    }

    // Every frame of the package against the scrubbed demo's frames.
    void expectFrames(const Bytes& pkg, const WrittenDemo& d, const std::vector<int64_t>& numbers)
    {
        ASSERT_EQ(pkgTestEntry(pkg, 0, 18, 0), (int32_t)numbers.size());
        PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
        Bytes want((size_t)crop.w * crop.h * 3), got;
        for (size_t f = 0; f < numbers.size(); f++) {
            const int64_t n = numbers[f];
            ASSERT_GE(demoRecframeCroppedToMembuff(d.dmr.c_str(), d.rec.lastFull[n], d.rec.offsets[n], &crop,
                                                   want.data(), 3, 1),
                      0);
            ASSERT_TRUE(pkgTestFrame(pkg, 0, (int)f, &got));
            EXPECT_TRUE(got == want) << "frame " << f;
        }
    }

    static bool contains(const Bytes& b, const std::string& s)
    {
        return std::search(b.begin(), b.end(), s.begin(), s.end()) != b.end();
    }
};

TEST_F(PackageScreens, StandardPackageFromStartScreenToHome)
{
    WrittenDemo d = makeDemo("Trip");
    openStartScreen("Trip");
    screenPress(800, 520);  // "Simulation"
    ASSERT_EQ(gpal_CurrentEventHandler, packageStep1Handler);
    EXPECT_TRUE(pkgTestExists(dir + "/Demo_Packages"));
    ASSERT_TRUE(screenWaitFor([] { return gPackageWorkerRunning == 0; }, kScreenDeadlineMs));
    EXPECT_EQ(gPackageStepNumber.load(), 3);
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    EXPECT_EQ(gFrameCount, 6) << "the preparation scrubbed the unreachable frames";
    screenTick();  // "Package Prep (step 1 of 2) is Complete"
    EXPECT_EQ(gpal_TimerStat[1][0], 0);
    EXPECT_EQ(gpal_CurrentEventHandler, packageStep1Handler) << "no name accepted yet";

    // A name the rules refuse keeps the screen and says why.
    screenType(720, 70, "Bad.Name");
    screenPress(440, 460);
    EXPECT_EQ(gpal_CurrentEventHandler, packageStep1Handler);
    EXPECT_EQ(gPackageName[0], 0);
    EXPECT_EQ(pkgTestAlerts(),
              std::vector<std::string>{"Bad Demo Name\tName for Demo contains an illegal character"});

    screenType(720, 70, "My Trip");
    screenType(720, 150, "Hello there");
    screenPress(440, 460);  // "OK": the preparation is done, step 2 starts at once
    ASSERT_EQ(gpal_CurrentEventHandler, packageStep2Handler);
    EXPECT_STREQ(gPackageName, "My Trip");
    ASSERT_TRUE(screenWaitFor([] { return gPackageWorkerRunning == 0; }, kScreenDeadlineMs));
    screenTick();
    EXPECT_EQ(screenHit(440, 310), "OK") << "the done screen";
    EXPECT_EQ(pkgTestAlerts().size(), 1u);

    const std::string out = dir + "/Demo_Packages/My Trip/My Trip ";
    for (const char* kind : {"MacOSX", "Windows.exe"}) {
        SCOPED_TRACE(kind);
        WrapInfo info;
        Bytes pkg = pkgTestUnwrapPackage(out + kind, dir, &info);
        EXPECT_STREQ(info.name, "My Trip");
        expectFrames(pkg, d, {0, 1, 2, 5, 6, 7});
        EXPECT_TRUE(contains(pkg, "Hello there"));
        const int32_t want[][3] = {{21, 1, 1}, {24, 0, 0}, {25, 0, 0}};
        for (const auto& e : want) {
            EXPECT_EQ(pkgTestEntry(pkg, 0, e[0], 0), e[1]) << "entry " << e[0];
            EXPECT_EQ(pkgTestEntry(pkg, 0, e[0], 1), e[2]) << "entry " << e[0];
        }
    }
    EXPECT_FALSE(pkgTestExists(dir + "/Demo_Keynotes/My Trip"));

    screenPress(440, 310);
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
}

TEST_F(PackageScreens, KeynotePackageCarriesItsOptions)
{
    WrittenDemo d = makeDemo("Talk");
    openStartScreen("Talk");
    screenPress(800, 580);  // "Keynote"
    ASSERT_EQ(gpal_CurrentEventHandler, keynoteStep1Handler);
    EXPECT_EQ(gEdSizes[6], 1);
    EXPECT_EQ(gEdSizes[7], 1);
    EXPECT_EQ(gEdSizes[8], -1);
    screenPress(400, 335);  // "Scale to fit screen"
    screenPress(330, 395);  // "Start in Executive mode"
    screenPress(330, 250);  // "Disable Splash Screen" off
    screenPress(330, 250);  // and on again
    EXPECT_EQ(gEdSizes[6], 1);
    EXPECT_EQ(gEdSizes[7], 2);
    EXPECT_EQ(gEdSizes[8], 1);
    screenPress(440, 460);  // "OK" with the demo's own name, while or after the preparation runs
    EXPECT_STREQ(gPackageName, "Talk");
    const int32_t words[6] = {1, 1, 0, 2, 2, 1};
    for (int k = 0; k < 6; k++) EXPECT_EQ(gPlayerFlags[7 + k], words[k]) << 7 + k;
    ASSERT_TRUE(screenTickUntil(keynoteStep2Handler, kScreenDeadlineMs));
    EXPECT_EQ(gPlayerFlags[20], 2);
    ASSERT_TRUE(screenWaitFor([] { return gPackageWorkerRunning == 0; }, kScreenDeadlineMs));
    screenTick();
    EXPECT_EQ(screenHit(440, 310), "OK");
    EXPECT_TRUE(pkgTestAlerts().empty());

    WrapInfo info;
    Bytes pkg = pkgTestUnwrapPackage(dir + "/Demo_Keynotes/Talk/Talk MacOSX", dir, &info);
    expectFrames(pkg, d, {0, 1, 2, 5, 6, 7});
    const int32_t want[][3] = {{21, 2, 2}, {24, 1, 1}, {25, 0, 1}};
    for (const auto& e : want) {
        EXPECT_EQ(pkgTestEntry(pkg, 0, e[0], 0), e[1]) << "entry " << e[0];
        EXPECT_EQ(pkgTestEntry(pkg, 0, e[0], 1), e[2]) << "entry " << e[0];
    }
    EXPECT_TRUE(pkgTestExists(dir + "/Demo_Keynotes/Talk/Talk Windows.exe"));
    EXPECT_FALSE(pkgTestExists(dir + "/Demo_Packages/Talk"));
}

TEST_F(PackageScreens, ExpiryDateIsCheckedBeforeTheName)
{
    makeDemo("Dated");
    openStartScreen("Dated");
    screenPress(800, 520);
    ASSERT_TRUE(screenWaitFor([] { return gPackageWorkerRunning == 0; }, kScreenDeadlineMs));
    EXPECT_EQ(gPlayerFlags[15], 0);
    pal_TestSendEvent({203, 0, 2, 69});  // Control+E
    EXPECT_EQ(gPlayerFlags[15], 0x630C1F);

    screenType(620, 250, "12-31-13");
    screenPress(440, 460);
    EXPECT_EQ(gpal_CurrentEventHandler, packageStep1Handler);
    EXPECT_EQ(gPackageName[0], 0) << "the date is refused before the name is taken";
    EXPECT_EQ(pkgTestAlerts().size(), 1u);
    EXPECT_EQ(pkgTestAlerts()[0].rfind("Bad Expiration Date5", 0), 0u) << pkgTestAlerts()[0];

    screenType(620, 250, "06-30-25");
    screenPress(440, 460);
    EXPECT_EQ(gpal_CurrentEventHandler, packageStep2Handler);
    EXPECT_EQ(gPlayerFlags[15], packageDateWord(2025, 6, 30));
    ASSERT_TRUE(screenWaitFor([] { return gPackageWorkerRunning == 0; }, kScreenDeadlineMs));
}

// The package folder's path must fit whole: one that does not is refused as
// a name the rules refuse (the screen stays, the name is not taken) and no
// folder is made, not even one of a cut name; one that fits to the last
// byte is taken.
TEST_F(PackageScreens, APackageFolderPathThatDoesNotFitIsRefused)
{
    makeDemo("Trip");
    openStartScreen("Trip");
    screenPress(800, 520);  // "Simulation"
    ASSERT_TRUE(screenWaitFor([] { return gPackageWorkerRunning == 0; }, kScreenDeadlineMs));
    const std::string programs = gPathToFiles;
    // A program folder whose path, with its trailing "/", is size bytes long.
    auto programFolder = [&](size_t size) {
        std::string path = dir + "/deep";
        while (path.size() + 1 < size) path += path.size() % 200 == 0 && path.size() + 2 < size ? '/' : 'd';
        path += '/';
        fs::create_directories(path);
        return path;
    };
    const size_t last = PAL_PATH_MAX - 1;   // the longest path a buffer holds
    const struct {
        size_t folder;
        const char* name;
        bool taken;
    } cases[] = {
        {last - strlen("Demo_Packages/My Trip"), "My Trips", false},    // one byte too long
        {last + 1 - strlen("Demo_Packages"), "T", false},               // no room even for Demo_Packages
        {last - strlen("Demo_Packages/My Trip"), "My Trip", true},      // fits to the last byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.folder << " " << c.name);
        const std::string folder = programFolder(c.folder);
        ASSERT_EQ(folder.size(), c.folder);
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s", folder.c_str());
        const size_t alerts = pkgTestAlerts().size();
        screenType(720, 70, c.name);
        screenPress(440, 460);  // "OK"
        if (!c.taken) {
            EXPECT_EQ(gpal_CurrentEventHandler, packageStep1Handler);
            EXPECT_EQ(gPackageName[0], 0);
            ASSERT_EQ(pkgTestAlerts().size(), alerts + 1);
            EXPECT_EQ(pkgTestAlerts().back(), "Bad Demo Name\tName for Demo is too long");
            EXPECT_TRUE(fs::is_empty(folder)) << "no folder made";
        } else {
            EXPECT_EQ(gpal_CurrentEventHandler, packageStep2Handler);
            EXPECT_STREQ(gPackageName, c.name);
            EXPECT_TRUE(fs::is_directory(folder + "Demo_Packages/" + c.name));
            // The packaging itself then ends on the missing system files.
            ASSERT_TRUE(screenWaitFor([] { return gPackageWorkerRunning == 0; }, kScreenDeadlineMs));
        }
    }
    snprintf(gPathToFiles, sizeof gPathToFiles, "%s", programs.c_str());
}

// A recording heavy enough that the row pool is still running when the
// author answers.
void heavyDemo(const std::string& dir, const char* name)
{
    ScreenSimOptions o;
    o.records = 40;
    ASSERT_TRUE(screenSimWriteDemo(dir, name, o));
    gHeaderCount = 4;
    memset(gHeaderData, 0, sizeof gHeaderData);
    gHeaderData[0] = demoStoreNewTextValue("0,0,1920,1080\r\n");
    for (int i = 0; i < gFrameCount; i++) gInstrData[i] = {i, -1, 'T', 100, 0, 0, 0};
    gInstrCount = gFrameCount;
    const std::string base = dir + "/Demos/" + name + "/" + name;
    ASSERT_TRUE(pkgTestWrite(base + ".DMW", Bytes{'0', ',', '0', ',', '9', ',', '9', '\r', '\n'}));
    ASSERT_EQ(demoSaveDataFile((base + ".DMD").c_str()), 1);
}

TEST_F(PackageScreens, OkDuringThePreparationWaitsForIt)
{
    heavyDemo(dir, "Heavy");
    openStartScreen("Heavy");
    WorkersHeld held;   // the preparation surely runs when OK comes
    screenPress(800, 520);
    screenPress(440, 460);  // "OK" at once
    EXPECT_EQ(gpal_CurrentEventHandler, packageStep1Handler);
    EXPECT_EQ(screenHit(440, 460), "") << "the fields and buttons are gone";
    EXPECT_EQ(screenHit(440, 580), "");
    EXPECT_EQ(gPackageWorkerRunning.load(), 1);
    screenTick();
    EXPECT_EQ(gpal_CurrentEventHandler, packageStep1Handler) << "waits for the preparation";
    held.release();
    ASSERT_TRUE(screenTickUntil(packageStep2Handler, kScreenDeadlineMs));
    ASSERT_TRUE(screenWaitFor([] { return gPackageWorkerRunning == 0; }, kScreenDeadlineMs));
    screenTick();
    EXPECT_EQ(screenHit(440, 310), "OK");
    EXPECT_TRUE(pkgTestExists(dir + "/Demo_Packages/Heavy/Heavy Windows.exe"));
}

TEST_F(PackageScreens, CancelStopsTheWorkerAndReturnsToTheStartScreen)
{
    heavyDemo(dir, "Heavy");
    const int frames = gFrameCount;
    openStartScreen("Heavy");
    WorkersHeld held;   // Cancel comes while the preparation runs
    screenPress(800, 520);
    screenPress(440, 580);  // "Cancel"
    screenTick();
    EXPECT_EQ(gpal_CurrentEventHandler, packageStep1Handler) << "waits for the worker to stop";
    held.release();
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
    EXPECT_EQ(gPackageWorkerRunning.load(), 0) << "the start screen reloads only after the worker stopped";
    EXPECT_EQ(gBackgroundThreadKillFlag.load(), 0);
    EXPECT_EQ(gFrameCount, frames) << "the demo was loaded again";
    const int64_t lines = pkgTestRead(dir + "/Demos/Heavy/tmpLinesDat.tmp").size();
    EXPECT_LT(lines, (int64_t)frames * gCropSize[3] * 3) << "the row pool stopped early";
    EXPECT_FALSE(pkgTestExists(dir + "/Demo_Packages/Heavy"));
    EXPECT_TRUE(pkgTestAlerts().empty());
}

}  // namespace
