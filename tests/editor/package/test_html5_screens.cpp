// The HTML5 packaging screens driven as the author drives them: from the
// demo start screen's "Browser" button to the done screen and home, with
// the page holding the scrubbed demo's frames, the preparation's temporary
// files gone and the demo reloaded whole; a bad name keeps the screen;
// Cancel and a refusing preparation go back to the demo start screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/home/home_screen.h"
#include "editor/package/html5_screens.h"
#include "editor/package/package_screens.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "html5_page_reader.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/package_screen_test.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"

namespace {

using namespace html5test;

class Html5Screens : public PackageScreenTest {
protected:
    Html5Screens() : PackageScreenTest("html5_screens") {}

    WrittenDemo d;

    // Frames 3 and 4 of this demo are out of every path.
    void makeDemo(const char* name) { writeOffPathDemo(name, &d); }

    void openBrowserScreen(const char* demo)
    {
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", demo);
        pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
        ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
        screenPress(830, 493);  // "Browser"
        ASSERT_EQ(gpal_CurrentEventHandler, packageHTMLv3Handler);
    }

    void pressOK() { screenPress(390, 552); }
};

TEST_F(Html5Screens, PageFromStartScreenToHome)
{
    makeDemo("Trip");
    openBrowserScreen("Trip");

    // A name the rules refuse keeps the screen, says why and makes nothing.
    screenType(600, 188, "Bad.Name");
    pressOK();
    EXPECT_EQ(gpal_CurrentEventHandler, packageHTMLv3Handler);
    EXPECT_EQ(gPackageName[0], 0);
    EXPECT_EQ(pkgTestAlerts(),
              std::vector<std::string>{"Bad Demo Name\tName for Demo contains an illegal character"});
    EXPECT_FALSE(pkgTestExists(dir + "/Demo_Packages/Bad.Name"));

    screenType(600, 188, "My Trip");
    screenType(600, 280, "Hello there");
    pressOK();
    EXPECT_EQ(screenHit(390, 552), "") << "no buttons while the page is made";
    ASSERT_TRUE(screenTickUntil(packageHTML5v3CompleteHandler, kScreenDeadlineMs));
    EXPECT_EQ(gFrameCount, 6) << "the page was made from the scrubbed demo";
    EXPECT_EQ(gpal_TimerStat[1][0], 0);

    const std::string page = readText(dir + "/Demo_Packages/My Trip/My Trip.html");
    EXPECT_NE(page.find("<TITLE>My Trip - Vantorile</TITLE>"), std::string::npos);
    EXPECT_NE(page.find("nLines[0]=\"Hello there\" ;"), std::string::npos);
    const std::vector<std::string> table = runTable(page);
    const auto images = strips(page);
    const int kept[] = {0, 1, 2, 5, 6, 7};
    ASSERT_EQ(table.size(), 6u);
    PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
    for (size_t f = 0; f < 6; f++) {
        std::vector<unsigned char> want((size_t)crop.w * crop.h * 3), got;
        const size_t n = (size_t)kept[f];
        ASSERT_GE(demoRecframeCroppedToMembuff(d.dmr.c_str(), d.rec.lastFull[n], d.rec.offsets[n], &crop,
                                               want.data(), 3, 0),
                  0);
        ASSERT_TRUE(composeFrame(table, images, f, crop.w, &got));
        EXPECT_TRUE(got == want) << "frame " << f;
    }

    EXPECT_EQ(screenHit(450, 542), "OK");
    screenPress(450, 542);
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    EXPECT_EQ(gFrameCount, 8) << "the demo is whole again";
    for (const char* tmp : {"tmpFlowDat.tmp", "tmpStackDat.tmp", "tmpLinesDat.tmp"})
        EXPECT_FALSE(pkgTestExists(d.folder + tmp)) << tmp;
    EXPECT_EQ(pkgTestAlerts().size(), 1u);
}

TEST_F(Html5Screens, CancelGoesBackWithoutAPage)
{
    makeDemo("Stay");
    openBrowserScreen("Stay");
    screenPress(530, 552);  // "Cancel"
    EXPECT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    EXPECT_FALSE(pkgTestExists(dir + "/Demo_Packages/Stay"));
    EXPECT_EQ(gPackageWorkerRunning.load(), 0);
}

TEST_F(Html5Screens, RefusingPreparationGoesBackWithoutAPage)
{
    makeDemo("Odd");
    // A note holding the flow data's separator byte cannot be packaged.
    gFrameData[1].noteText = demoStoreNewTextValue("bad \xFE note");
    ASSERT_EQ(demoSaveDataFile(d.dmd.c_str()), 1);
    openBrowserScreen("Odd");
    pressOK();
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
    const std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Package Fail\t", 0), 0u) << alerts[0];
    EXPECT_FALSE(pkgTestExists(dir + "/Demo_Packages/Odd/Odd.html"));
    EXPECT_EQ(gFrameCount, 8) << "the demo start screen loaded the demo again";
}

// The settings file is read when the page is made: an edited file counts at
// once, a bad line is named and its key keeps the default, the rest holds.
TEST_F(Html5Screens, PageTakesTheSettingsFileOfTheWorkingFolder)
{
    makeDemo("Told");
    ASSERT_TRUE(writeText(dir + "/zVantorileSystemFiles/html5.conf",
                          "# edited\nanalytics_property_id=UA-2468-2\nanalytics_script_url=ftp://x.org/a.js\n"));
    openBrowserScreen("Told");
    pressOK();
    ASSERT_TRUE(screenTickUntil(packageHTML5v3CompleteHandler, kScreenDeadlineMs));
    const std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("HTML Settings\t", 0), 0u) << alerts[0];
    EXPECT_NE(alerts[0].find("line 3: analytics_script_url"), std::string::npos) << alerts[0];
    const std::string page = readText(dir + "/Demo_Packages/Told/Told.html");
    EXPECT_EQ(count(page, "ga(\"create\", \"UA-2468-2\""), 2);
    EXPECT_EQ(count(page, "\"https://www.google-analytics.com/analytics.js\""), 2);
    EXPECT_EQ(page.find("ftp:"), std::string::npos);
    screenPress(450, 542);  // "OK"
}

}  // namespace
