// The home screen's demo list and pages, and opening a demo on the demo start
// screen, over a temporary Demos folder: only complete demos with valid names
// are listed, newest first; a demo that cannot be loaded is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/editor_globals.h"
#include "editor/home/demo_list.h"
#include "editor/home/home_draw.h"
#include "editor/home/home_screen.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"

namespace fs = std::filesystem;

namespace {

// Noon leaves room for the offsets of up to a few hundred seconds that the tests add: every demo
// dated from here still falls on 5 March in UTC.
const time_t kBase = 1614945600;  // 05-Mar-2021 12:00:00 UTC

class Home : public ::testing::Test {
protected:
    std::string dir;

    // The time zone is pinned before anything is listed because the tests compare dates as text.
    // In a zone west of UTC, local time at the epoch would still be 31 December 1969. Both global
    // paths must end in a slash, and they point into this test's own folder, so each test starts
    // with an empty Demos folder.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        alertLogStart();
        pal_InitPAL();
        dir = demoTestDir("home");
        fs::create_directories(dir + "/Demos");
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
    }
    // Attaching the home screen starts a repeating timer, so timers are stopped here as well as
    // the screen detached; otherwise a tick could reach the next test.
    void TearDown() override {
        pal_TestDetach();
        pal_DisableAllTimers();
        alertLogStop();
        fs::remove_all(dir);
    }

    // Writes a three-frame, 32 x 24 demo, then sets the time of its data file, the time by which
    // the list sorts. The stamp has to come last, as writing the file would renew it. The demo's
    // tables also stay in the global model afterwards, which some tests use and others must undo.
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    WrittenDemo makeDemo(const std::string& name, time_t when) {
        WrittenDemo d;
        EXPECT_TRUE(demoWriteSmall(dir, name, 3, 32, 24, &d)) << name;
        struct utimbuf t = {when, when};
        utime(d.dmd.c_str(), &t);
        return d;
    }
    // Each row is one buffer holding two strings: the name at its start and the date at offset
    // DEMO_LIST_DATE. The buffer is static and reused by the next call, so both are copied out.
    // Names are cleared first, but dates are only appended, so pass an empty vector for them.
    int list(std::vector<std::string>* names, std::vector<std::string>* dates = nullptr) {
        static char rows[DEMO_LIST_CAPACITY][DEMO_LIST_ROW];
        int n = getDemoList(rows, DEMO_LIST_CAPACITY);
        names->clear();
        for (int k = 0; k < n; k++) {
            names->push_back(rows[k]);
            if (dates) dates->push_back(rows[k] + DEMO_LIST_DATE);
        }
        return n;
    }
    // Gives the name of the clickable area under a point, or an empty string where there is none.
    // The first character tells areas of one row apart: "&Beta" and "!Beta" belong to the same
    // demo.
    std::string hit(int x, int y) {
        char name[PAL_NAME_MAX];
        pal_FindClickableRectAtLocation(name, x, y);
        return name;
    }
};

TEST_F(Home, ListsCompleteValidDemosNewestFirst) {
    makeDemo("Alpha", kBase + 100);
    makeDemo("Beta", kBase + 300);
    makeDemo("Gamma", kBase + 200);
    makeDemo("Delta", kBase + 200);
    makeDemo("100%s%n", kBase + 50);  // format characters are plain text in a name
    // Newer than every valid demo, so it would head the list if the missing file went unnoticed.
    WrittenDemo partial = makeDemo("NoWindows", kBase + 400);
    fs::remove(partial.dmw);
    // A folder whose name no demo may have, though it holds the three files.
    WrittenDemo odd = makeDemo("Bad Name", kBase + 500);
    fs::path oddDir = fs::path(dir) / "Demos" / "Bad.Name";
    fs::rename(fs::path(dir) / "Demos" / "Bad Name", oddDir);
    // The files are renamed along with the folder so that the set stays complete and the dot in
    // the name is the only ground for leaving it out.
    for (const char* ext : {".DMR", ".DMW", ".DMD"})
        fs::rename(oddDir / (std::string("Bad Name") + ext), oddDir / (std::string("Bad.Name") + ext));
    std::ofstream(dir + "/Demos/stray.DMD") << "x";

    makeDemo("Epoch", 0);  // a data file dated at the epoch is still listed, once

    // Equal times keep the order in which the folder lists them.
    std::vector<std::string> tied;
    // The order of readdir depends on the file system, so the expected order of the two tied demos
    // is read from the folder instead of being fixed here.
    DIR* d = opendir(gDemoFilePath);
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) == "Gamma" || std::string(e->d_name) == "Delta")
            tied.push_back(e->d_name);
    closedir(d);
    ASSERT_EQ(tied.size(), 2u);

    std::vector<std::string> names, dates;
    // Eight demos were made; the one without its .DMW file and the one with the dotted name drop
    // out, and the stray file is no folder.
    ASSERT_EQ(list(&names, &dates), 6);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Beta", tied[0], tied[1], "Alpha", "100%s%n", "Epoch"}));
    EXPECT_EQ(dates[0], "05-Mar-2021");
    EXPECT_EQ(dates[5], "01-Jan-1970");

    // Drawn and clicked, the format characters stay the name.
    pal_TestAttachHandler(900, 600, homeScreenHandler);
    // Rows are 24 pixels high and start at y 365, so index 4, the fifth row, is probed at 365 + 96
    // + 5 = 466.
    EXPECT_EQ(hit(160, 365 + 24 * 4 + 5), "&100%s%n");
    EXPECT_EQ(hit(740, 365 + 5), "!Beta");
}

TEST_F(Home, MissingDemoFolderListsNothingButTheScreenWorks) {
    snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/NoSuchFolder/", dir.c_str());
    std::vector<std::string> names;
    EXPECT_EQ(list(&names), 0);
    pal_TestAttachHandler(900, 600, homeScreenHandler);
    EXPECT_EQ(hit(160, 340), "New Demo...");
    EXPECT_EQ(hit(160, 370), "");
}

TEST_F(Home, TimerTickShowsTheFrontWindowWhileTheEditorIsNotActive) {
    pal_TestAttachHandler(900, 600, homeScreenHandler);
    EXPECT_EQ(gpal_TimerStat[1][0], 2) << "the readout timer repeats";
    EXPECT_EQ(gpal_TimerStat[1][1], 200);
    ASSERT_EQ(pal_IsPwinForegroundWin(), 0) << "a windowless screen is never the active one";
    int c[3];
    pal_GetBufferPixelRGB(0, 149, 551, c);
    // The pixel must differ before the tick, or finding the panel colour afterwards would not
    // prove that the tick painted it.
    ASSERT_NE((c[0] << 16) | (c[1] << 8) | c[2], 0x282F3E);

    // Sends a tick of timer 1 directly, without waiting for the clock. Handlers answer 11 when
    // they have acted on an event, 1 when nothing changed and 99 when the window is left.
    EXPECT_EQ(pal_TestSendEvent({32, 1, 0, 0}), 11);
    pal_GetBufferPixelRGB(0, 149, 551, c);
    EXPECT_EQ((c[0] << 16) | (c[1] << 8) | c[2], 0x282F3E);
    int lines[2] = {0, 0};  // text pixels in the "L=" and "W,H:" lines
    for (int y = 550; y < 600; y++)
        for (int x = 0; x < 150; x++) {
            pal_GetBufferPixelRGB(0, x, y, c);
            // Text is counted as neutral grey brighter than 0x60; the panel colour 0x282F3E has
            // unequal channels and so is never counted. The comparison gives index 0 for y 550 to
            // 576 and index 1 from 577 down.
            if (c[0] > 0x60 && c[0] == c[1] && c[1] == c[2]) lines[y >= 577]++;
        }
    EXPECT_GT(lines[0], 10);
    EXPECT_GT(lines[1], 10);
}

TEST_F(Home, PagesOfNineRows) {
    for (int k = 0; k < 10; k++) {
        char name[16];
        snprintf(name, sizeof name, "Demo %02d", k);
        makeDemo(name, kBase + k);  // Demo 09 is the newest
    }
    pal_TestAttachHandler(900, 600, homeScreenHandler);
    EXPECT_EQ(hit(160, 370), "&Demo 09");
    // The ninth and last row of the page, index 8: counting down from Demo 09 gives Demo 01, which
    // leaves Demo 00 for the second page.
    EXPECT_EQ(hit(160, 365 + 24 * 8 + 5), "&Demo 01");
    EXPECT_EQ(hit(130, 370), "") << "no previous page on the first";
    EXPECT_EQ(hit(760, 570), ":B");

    EXPECT_EQ(pal_TestSendEvent({101, 760, 570, 0}), 11);
    EXPECT_EQ(hit(160, 370), "&Demo 00");
    EXPECT_EQ(hit(160, 394), "") << "the second page holds one row";
    EXPECT_EQ(hit(130, 370), ":A");
    EXPECT_EQ(hit(760, 570), "");

    EXPECT_EQ(pal_TestSendEvent({101, 130, 370, 0}), 11);
    EXPECT_EQ(hit(160, 370), "&Demo 09");

    // Nine demos make a single page.
    fs::remove_all(dir + "/Demos/Demo 00");
    // Drawing again has to read the folder afresh, since the demo was deleted behind the screen's
    // back.
    drawHomeScreen(0);
    EXPECT_EQ(hit(760, 570), "");
}

TEST_F(Home, OnlyTheFirstNinetySixFoldersAreCandidates) {
    for (int k = 0; k < 100; k++) {
        char name[16];
        snprintf(name, sizeof name, "D%03d", k);
        makeDemo(name, kBase + k);
    }
    // The limit applies in folder order, before sorting by time, so which four demos are left out
    // depends on the file system and may include the newest.
    std::vector<std::string> inFolderOrder;
    DIR* d = opendir(gDemoFilePath);
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d))
        if (e->d_name[0] == 'D') inFolderOrder.push_back(e->d_name);
    closedir(d);
    ASSERT_EQ(inFolderOrder.size(), 100u);

    std::vector<std::string> names;
    ASSERT_EQ(list(&names), 96);
    std::vector<std::string> expected(inFolderOrder.begin(), inFolderOrder.begin() + 96);
    // Sorting through reverse iterators gives descending order. The numbers are padded to three
    // digits, so text order equals number order, and so order of time.
    std::sort(expected.rbegin(), expected.rend());  // newer demos have higher numbers
    EXPECT_EQ(names, expected);
}

TEST_F(Home, OpeningADemoLoadsItOnTheStartScreen) {
    makeDemo("Other", kBase);
    WrittenDemo d = makeDemo("Sample", kBase + 10);
    // Writing the demos left a frame count of 3 in memory; clearing it makes the later check prove
    // that the click loaded the demo.
    gFrameCount = 0;
    pal_TestAttachHandler(900, 600, homeScreenHandler);
    ASSERT_EQ(hit(160, 370), "&Sample");
    pal_TestSendEvent({101, 160, 370, 0});

    EXPECT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    EXPECT_STREQ(gCurrDemoName, "Sample");
    EXPECT_EQ(gpal_TimerStat[1][0], 0) << "the readout timer stops";
    EXPECT_EQ(gFrameCount, 3);
    const int crop[4] = {4, 3, 24, 18};
    for (int k = 0; k < 4; k++) EXPECT_EQ(gCropSize[k], crop[k]) << k;
    EXPECT_EQ(gPlayerFlags[0], 1);
    EXPECT_EQ(gPlayerFlags[2], 0);
    EXPECT_EQ(gPlayerFlags[4], 1);
    EXPECT_EQ(gPlayerFlags[6], 30);
    EXPECT_GE(gDemoScale, 1);
    EXPECT_LE(gDemoScale, 1000);
    EXPECT_EQ(gpal_ImageBuffBits[1], nullptr) << "the thumbnail's buffer is freed";

    // The thumbnail: frame 0's crop at full size, centred at y 10, greyed.
    const std::vector<unsigned char>& pic = d.rec.pictures[0];
    int wrong = 0;
    for (int y = 0; y < 18; y++)
        for (int x = 0; x < 24; x++) {
            // Pictures hold three bytes per pixel in rows of 32, and the crop starts at (4, 3).
            // Its first pixel is therefore at byte (3 * 32 + 4) * 3 = 300.
            const unsigned char* p = &pic[((size_t)(y + 3) * 32 + x + 4) * 3];
            // Dividing the sum of three channels by 6 gives half their average: 90, 120 and 150
            // become 60. On screen the crop starts at x (900 - 24) / 2 = 438.
            int grey = (p[0] + p[1] + p[2]) / 6;
            int c[3];
            pal_GetBufferPixelRGB(0, 438 + x, 10 + y, c);
            if (c[0] != grey || c[1] != grey || c[2] != grey) wrong++;
        }
    EXPECT_EQ(wrong, 0);
}

// A first frame the recording cannot give is not passed off as a dark
// picture: the start screen names it.
TEST_F(Home, AThumbnailThatCannotBeRebuiltIsNamed) {
    WrittenDemo d = makeDemo("Sample", kBase);
    ASSERT_EQ(truncate(d.dmr.c_str(), 100), 0);   // inside the first record's pixels
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "Sample");
    pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
    // Unlike a demo whose data file is unfit, this one stays open: only its recording is damaged,
    // and the frame table still loads.
    ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    ASSERT_GE(gFrameCount, 1);
    int white = 0;
    for (int y = 14; y < 14 + 22; y++)
        for (int x = 300; x < 600; x++) {
            int c[3];
            pal_GetBufferPixelRGB(0, x, y, c);
            if (c[0] == 255 && c[1] == 255 && c[2] == 255) white++;
        }
    EXPECT_GT(white, 20) << "the line naming frame 0";
}

TEST_F(Home, StartScreenButtonsLeaveForTheirScreens) {
    makeDemo("Sample", kBase);
    const struct {
        int x, y, code;
    } buttons[] = {
        {450 - 70 + 5, 300 + 150 + 5, 40},  // "Present the Demo"
        {10, 290, 10},                      // "<< Back to Home "
        {900 - 510 + 5, 600 - 58 + 5, 50},  // "Edit Demo"
    };
    for (const auto& b : buttons) {
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Sample");
        // Each button leaves the screen, so every round attaches it anew, which loads the demo
        // named in gCurrDemoName.
        pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
        EXPECT_EQ(pal_TestSendEvent({101, b.x, b.y, 0}), 99) << b.code;
        EXPECT_EQ(pal_TestLastEvent().code, b.code);
        pal_TestDetach();
    }
    // Plain W (no Control) does nothing.
    pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
    EXPECT_EQ(pal_TestSendEvent({203, 'w', 0, 87}), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
}

// Each way a demo can be unfit to open; the tables before hold another demo.
enum Damage {
    MissingData,
    TrailingByte,
    NoFrames,
    ZeroWidthCrop,
    ShortCropText,
    CropOutsideRecording,
    UnknownVersion
};

TEST_F(Home, UnloadableDemoIsRefusedAndNothingIsSavedOverIt) {
    for (Damage damage : {MissingData, TrailingByte, NoFrames, ZeroWidthCrop, ShortCropText,
                          CropOutsideRecording, UnknownVersion}) {
        SCOPED_TRACE(damage);
        fs::remove_all(dir + "/Demos");
        fs::create_directories(dir + "/Demos");
        // Besides the files, this leaves the demo's tables in memory; the cases below that save
        // again change one value there and write everything else back unchanged.
        WrittenDemo broken = makeDemo("Broken", kBase);
        switch (damage) {
        case MissingData: fs::remove(broken.dmd); break;
        case TrailingByte: std::ofstream(broken.dmd, std::ios::app | std::ios::binary) << 'x'; break;
        case NoFrames:
            gFrameCount = 0;
            ASSERT_EQ(demoSaveDataFile(broken.dmd.c_str()), 1);
            break;
        case ZeroWidthCrop:
            demoUpdateTextValue(gHeaderData[0], "4,3,0,18\r\n");
            ASSERT_EQ(demoSaveDataFile(broken.dmd.c_str()), 1);
            break;
        case ShortCropText:
            demoUpdateTextValue(gHeaderData[0], "4,3\r\n");
            ASSERT_EQ(demoSaveDataFile(broken.dmd.c_str()), 1);
            break;
        case CropOutsideRecording:  // the recorded screen is 32 x 24
            // The crop would run from x 4 to 4 + 40 = 44, past the recording's width of 32.
            demoUpdateTextValue(gHeaderData[0], "4,3,40,18\r\n");
            ASSERT_EQ(demoSaveDataFile(broken.dmd.c_str()), 1);
            break;
        case UnknownVersion: {
            // Opening for both reading and writing keeps the existing content, so just the byte at
            // offset 1 changes. The braces matter: the stream closes at their end, before the file
            // is read back below.
            std::fstream f(broken.dmd, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(1);
            f.put(7);
            break;
        }
        }
        // Stays empty when the data file is missing, so the comparison at the end also catches a
        // refused demo for which a new file was written.
        std::string before;
        if (fs::exists(broken.dmd)) {
            std::ifstream in(broken.dmd, std::ios::binary);
            before.assign(std::istreambuf_iterator<char>(in), {});
        }
        makeDemo("Good", kBase + 5);  // leaves its tables in memory
        ASSERT_GT(gFrameCount, 0);
        // Restarting the log drops earlier alerts, so the text checked below comes from opening
        // the broken demo.
        alertLogStop();
        alertLogStart();

        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Broken");
        pal_TestAttachHandler(900, 600, demoSplashScreenHandler);

        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the reason after it open, as it differs with the damage.
        EXPECT_EQ(alertLogText().rfind("Cannot Open Demo\t'Broken' cannot be opened: ", 0), 0u)
            << alertLogText();
        EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
        EXPECT_EQ(gFrameCount, 0) << "no other demo's frames under this name";
        EXPECT_EQ(gInstrCount, 0);
        EXPECT_NE(hit(450 - 70 + 5, 300 + 150 + 5), "Present the Demo");
        std::string after;
        if (fs::exists(broken.dmd)) {
            std::ifstream in(broken.dmd, std::ios::binary);
            after.assign(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_EQ(after, before);
        pal_TestDetach();
    }
}

}  // namespace
