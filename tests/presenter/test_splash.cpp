// The splash and help screens on a package built from a generated demo:
// loading while the whole file is read, the branding picture and values,
// the expiry line, the buttons and their areas, the expired refusal, and the
// help overlay.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "presenter/presenter.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/present_pkg.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// One spec both writes the package's branding and supplies the expected colours and positions, so
// the two can't drift apart.
const BrandingSpec kBrand;
std::string gDir;
Bytes gPkg;

// Packs a pixel of buffer 0 as 0xRRGGBB, the layout of the colour constants the tests compare
// with.
int rgbAt(int x, int y) {
    int c[3];
    pal_GetBufferPixelRGB(0, x, y, c);
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

// Works out the branding picture's colour from its seed instead of reading a buffer. The three
// bytes come with red last, so p[2] goes in the high byte, the reverse of rgbAt.
int pictureAt(int x, int y) {
    unsigned char p[3];
    presentTestPicturePixel(kBrand.pictureSeed, x, y, p);
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

// The name starts empty, so a point where nothing is filled in reads as "".
std::string rectAt(int x, int y) {
    char name[PAL_NAME_MAX] = "";
    pal_FindClickableRectAtLocation(name, x, y);
    return name;
}

// Pixels of exactly that colour inside the rows and columns given.
struct Extent {
    // The bounds start inverted, so the first matching pixel sets both; while count is 0, left
    // stays greater than right.
    int count = 0, left = 1 << 30, right = -1;
};
// Both ends of the row and column ranges are inclusive.
Extent colourExtent(int colour, int y0, int y1, int x0 = 0, int x1 = SPLASH_W - 1) {
    Extent e;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (rgbAt(x, y) == colour) {
                e.count++;
                if (x < e.left) e.left = x;
                if (x > e.right) e.right = x;
            }
    return e;
}

// The package is built once for the suite, as that is the slow part, and kept as bytes in gPkg.
// Before each test those bytes are written to disk again and loaded, so a test may patch the file
// or the loaded package values.
class Splash : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pal_InitPAL();
        gDir = demoTestDir("splash");
        WrittenDemo demo;
        ASSERT_TRUE(demoWriteSmall(gDir, "Splashy", 3, 64, 48, &demo));
        ASSERT_TRUE(presentTestWriteBranding(gDir, kBrand));
        snprintf(gPackageName, sizeof gPackageName, "Splash Demo");
        gPackageNotes[0] = 0;
        memset(gPlayerFlags, 0, sizeof gPlayerFlags);
        ASSERT_TRUE(presentTestBuildPackage(&gPkg));
    }

    void SetUp() override {
        pkgTestUseAlertLog(gDir);
        pal_InitPAL();
        usePackage(gPkg);
    }
    void TearDown() override {
        pal_TestDetach();
        pal_DestroyWinBuff(0);
        pal_DestroyWinBuff(1);
        unsetenv("VT_ALERT_LOG");
    }

    // A package with branding value n changed.
    void useBranding(int n, int value) {
        // Works on a copy, as gPkg is shared by the whole suite.
        Bytes p = gPkg;
        // The values are big-endian 32-bit words that start 4 bytes into the entry: value 34 lies
        // 4 + 4 * 34 = 140 bytes from its start.
        pkgPutBE32(p.data() + pkgTestEntry(p, 0, 26, 0) + 4 + 4 * n, (uint32_t)value);
        usePackage(p);
    }
    void usePackage(const Bytes& p) {
        const std::string path = gDir + "/package.VTP";
        ASSERT_TRUE(pkgTestWrite(path, p));
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", path.c_str());
        gDemoPackageOffsetBytes[0] = 0;
        loadMetaData();
    }
    void openReady() {
        // 1 is the value the flag takes once the whole-file read is done, so the splash opens with
        // its picture and buttons at once and the test needn't wait for a read.
        gBaseTimestamp = 1;
        pal_TestAttachHandler(SPLASH_W, SPLASH_H, splashScreenHandler);
    }
    int click(int x, int y) { return pal_TestSendEvent({101, x, y, 0}); }
    int key(int code, int modifier = 0) { return pal_TestSendEvent({203, 0, modifier, code}); }
};

TEST_F(Splash, LoadsTheWholeFileThenShowsPictureAndButtons) {
    // Zero means the file is not read yet, so attaching the handler shows the loading screen and
    // starts the real read.
    gBaseTimestamp = 0;
    pal_TestAttachHandler(SPLASH_W, SPLASH_H, splashScreenHandler);
    EXPECT_EQ(rgbAt(5, 5), kBrand.background) << "no picture while loading";
    EXPECT_EQ(rectAt(450, 374), "") << "no buttons while loading";
    EXPECT_GT(colourExtent(kBrand.colour, SPLASH_H - 50, SPLASH_H - 20).count, 0)
        << "the loading line";
    EXPECT_EQ(gpal_TimerStat[1][0], 2);
    EXPECT_EQ(gpal_TimerStat[1][1], 200);

    // The read finishes on its own time, so the flag is polled every 5 ms. The 60-second limit
    // makes a read that hangs fail at the assertion below instead of blocking the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (gBaseTimestamp != 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(gBaseTimestamp.load(), 1) << "the whole-file read finished";
    // A tick before the read is done changes nothing.
    gBaseTimestamp = 0;
    // Event 32 is a timer tick, here for timer 1, which polls the flag while loading.
    EXPECT_EQ(pal_TestSendEvent({32, 1, 0, 0}), 1);
    EXPECT_EQ(rectAt(450, 374), "");
    gBaseTimestamp = 1;
    EXPECT_EQ(pal_TestSendEvent({32, 1, 0, 0}), 11);
    // The poll timer must stop once the buttons are up.
    EXPECT_EQ(gpal_TimerStat[1][0], 0);
    const int points[][2] = {{5, 5}, {895, 300}, {5, 595}, {600, 590}, {20, 300}};
    for (const auto& p : points)
        EXPECT_EQ(rgbAt(p[0], p[1]), pictureAt(p[0], p[1])) << p[0] << "," << p[1];
    // The last two points lie outside the buttons, left of and above "Present Demo", and must give
    // no name.
    const struct {
        int x, y;
        const char* name;
    } buttons[] = {{450, 374, "Present Demo"}, {450, 434, "Help"}, {842, 543, "FullScreen"},
                   {450, 586, "Cancel"},       {369, 374, ""},     {450, 300, ""}};
    for (const auto& b : buttons) EXPECT_EQ(rectAt(b.x, b.y), b.name) << b.x << "," << b.y;
    EXPECT_NE(rgbAt(450, 362), pictureAt(450, 362)) << "the button is drawn";
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(Splash, DateLineByDaysToExpiry) {
    const int cx = kBrand.centreX, ty = kBrand.titleY;
    // A date is packed as (year - 2000) * 65536 + month * 256 + day, so this is 5 March 2014.
    // Adding 10 * 256 in the table below makes the month 13, which must print as Jan with the year
    // unchanged.
    const int packaged = 14 * 65536 + 3 * 256 + 5;
    enum { NONE, BOXED, WHITE, BRAND };
    // The rows sit on both sides of each change of look: below 0 is expired, 0 and 1 share one
    // text, 10 is the last boxed count, 99 the last white one, and from 100 the packaging date
    // replaces the countdown. A packaged word of 0 then leaves the line out.
    const struct {
        int days, packagedWord;
        const char* text;
        int look;
    } cases[] = {
        {-1, packaged, "Demo is EXPIRED", BOXED},
        {-400, packaged, "Demo is EXPIRED", BOXED},
        {0, packaged, "Demo Expires in ONE DAY", BOXED},
        {1, packaged, "Demo Expires in ONE DAY", BOXED},
        {2, packaged, "Demo Expires in 2 Days", BOXED},
        {10, packaged, "Demo Expires in 10 Days", BOXED},
        {11, packaged, "Demo Expires in 11 Days", WHITE},
        {99, packaged, "Demo Expires in 99 Days", WHITE},
        {100, packaged, "Packaged: 5-Mar-2014", BRAND},
        {9999, packaged + 10 * 256, "Packaged: 5-Jan-2014", BRAND},
        {9999, 0, "", NONE},
    };
    const size_t bytes = (size_t)SPLASH_W * SPLASH_H * 4;
    pal_InitWinBuf(0, SPLASH_W, SPLASH_H);
    // Buffer 2 holds the expected screen, while drawSplashScreen draws into buffer 0.
    pal_InitWinBuf(2, SPLASH_W, SPLASH_H);
    // The splash without a date line, then each line drawn over it by hand.
    gDemoPackageVals[1] = 9999;
    gDemoPackageVals[8] = 0;
    drawSplashScreen(1);
    // A copy is needed because later calls draw over buffer 0.
    const Bytes bare(gpal_ImageBuffBits[0], gpal_ImageBuffBits[0] + bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts again from the bare screen, or the previous case's line would remain under this
        // one.
        memcpy(gpal_ImageBuffBits[2], bare.data(), bytes);
        if (c.look == BOXED) {
            // The box is 5 pixels wider than the text on each side and is filled first, since
            // filling it later would cover the text. Boxed text uses font 3 and sits 2 pixels
            // higher than the plain lines in font 2.
            int w = pal_GetTextWidth(c.text, 3);
            pag_FillRoundedRect(2, cx - w / 2 - 5, ty + 178, w + 10, 25, 0xFF0000);
            pag_DrawTextOnBuff(2, cx - w / 2, ty + 176, c.text, 3, 0xFFFFFF);
        } else if (c.look != NONE) {
            int w = pal_GetTextWidth(c.text, 2);
            pag_DrawTextOnBuff(2, cx - w / 2, ty + 178, c.text, 2,
                               c.look == WHITE ? 0xFFFFFF : kBrand.colour);
        }
        gDemoPackageVals[1] = c.days;
        gDemoPackageVals[8] = c.packagedWord;
        drawSplashScreen(1);
        EXPECT_EQ(memcmp(gpal_ImageBuffBits[0], gpal_ImageBuffBits[2], bytes), 0);
    }
    // TearDown frees buffers 0 and 1 but not this one.
    pal_DestroyWinBuff(2);
}

TEST_F(Splash, NotesBreakAtEveryControlOrHighByte) {
    const int ty = kBrand.titleY;
    const struct {
        const char* notes;
        bool lines[3];
    } cases[] = {
        {"AB", {true, false, false}},
        {"A\nB", {true, true, false}},
        {"A\r\nB", {true, false, true}},
        {"A\n\nB", {true, false, true}},
        {"A\xE9" "B", {true, true, false}},
    };
    pal_InitWinBuf(0, SPLASH_W, SPLASH_H);
    for (const auto& c : cases) {
        snprintf(gDemoPackageStrings[3], PRESENTER_STRING_BYTES, "%s", c.notes);
        drawSplashScreen(0);
        for (int i = 0; i < 3; i++) {
            int y = ty + 60 + 29 * i;
            bool inked = colourExtent(kBrand.colour, y + 4, y + 24, 300, 600).count > 0;
            EXPECT_EQ(inked, c.lines[i]) << "notes '" << c.notes << "' line " << i;
        }
    }
}

TEST_F(Splash, BrandingHidesHelpOrDrawsNoButtons) {
    useBranding(34, 1);
    openReady();
    EXPECT_EQ(rectAt(450, 434), "") << "no Help area";
    EXPECT_EQ(rgbAt(450, 422), pictureAt(450, 422)) << "no Help button";
    EXPECT_EQ(click(450, 434), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, splashScreenHandler);
    pal_TestDetach();

    // Unlike value 34, this one removes only the drawn buttons; their clickable areas stay.
    useBranding(39, 1);
    openReady();
    // One point on the face of each of the four buttons, where the bare picture must show through.
    const int faces[][2] = {{450, 362}, {450, 422}, {842, 534}, {450, 577}};
    for (const auto& f : faces) EXPECT_EQ(rgbAt(f[0], f[1]), pictureAt(f[0], f[1]));
    EXPECT_EQ(rectAt(450, 434), "Help");
    EXPECT_EQ(click(450, 374), 99) << "the picture's own button still starts the demo";
    EXPECT_EQ(pal_TestLastEvent().code, 40);
}

TEST_F(Splash, StartButtonsLeaveWithTheirScreenUnlessExpired) {
    const struct {
        int x, y, code;
    } starts[] = {{450, 374, 40}, {842, 543, 50}};
    for (const auto& s : starts) {
        openReady();
        // A small buffer 1 is made just so that its release on leaving the splash can be seen.
        pal_InitWinBuf(1, 10, 10);
        EXPECT_EQ(click(s.x, s.y), 99);
        EXPECT_EQ(pal_TestLastEvent().code, s.code);
        EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
    }
    // Changes the loaded value only; the next test's SetUp loads the package again.
    gDemoPackageVals[1] = -1;
    for (const auto& s : starts) {
        openReady();
        EXPECT_EQ(click(s.x, s.y), 1);
        pal_TestDetach();
    }
    std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    for (const std::string& a : alerts)
        EXPECT_EQ(a, "Expired\tCannot Present Demo because it is Expired");
}

TEST_F(Splash, ControlEShowsTheExpiryDate) {
    const struct {
        int word;
        const char* text;
    } cases[] = {{14 * 65536 + 3 * 256 + 5, "Expire Date\tMonth:3 Day:5 Year:2014"},
                 {0, "Expire Date\tMonth:0 Day:0 Year:2000"}};
    for (const auto& c : cases) {
        // A fresh log for each case, as the count of one below would otherwise include the
        // previous case's alert.
        pkgTestUseAlertLog(gDir);
        gDemoPackageVals[9] = c.word;
        // The date must show even for an expired demo.
        gDemoPackageVals[1] = -3;
        openReady();
        EXPECT_EQ(key(69, 2), 1);
        // E without Control must add no alert, which the count of one below checks.
        EXPECT_EQ(key(69, 0), 1);
        std::vector<std::string> alerts = pkgTestAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], c.text);
        pal_TestDetach();
    }
}

TEST_F(Splash, CancelAndEscapeEndTheProgram) {
    openReady();
    // EXPECT_EXIT runs its statement in a child process, so the splash stays open here for the
    // next two checks.
    EXPECT_EXIT(click(450, 586), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(key(27), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(key(27, 1), testing::ExitedWithCode(0), "");
}

TEST_F(Splash, HelpOverlayListsTheKeysAndAnyClickReturns) {
    // Samples a single pixel row, 12 below y, across the middle of the screen; two samples differ
    // when the text on that row differs.
    auto band = [](int y) {
        std::vector<int> px;
        for (int x = 200; x < 700; x++) px.push_back(rgbAt(x, y + 12));
        return px;
    };
    gPlayerFlags[0] = 1;
    gPlayerFlags[8] = 0;
    openReady();
    EXPECT_EQ(click(450, 434), 1);
    ASSERT_EQ(gpal_CurrentEventHandler, helpScreenHandler);
    // Greyed: each channel of the splash pixel becomes (r + g + b) / 6.
    const int p = pictureAt(5, 5);
    // Half the mean of the channels: a pixel of 120, 90, 60 gives 270 / 6 = 45.
    const int grey = (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 6;
    // The multiplication repeats the grey value in all three channels.
    EXPECT_EQ(rgbAt(5, 5), grey * 0x010101);
    EXPECT_EQ(rectAt(450, 500), "OK");
    // Kept to compare with the second opening, where the flags differ.
    std::vector<int> f1Shown = band(240), escPlain = band(390);
    EXPECT_EQ(click(5, 5), 1) << "a click anywhere goes back";
    EXPECT_EQ(gpal_CurrentEventHandler, splashScreenHandler);
    EXPECT_EQ(rgbAt(5, 5), pictureAt(5, 5));
    EXPECT_EQ(rectAt(450, 374), "Present Demo");

    // Set before the overlay is opened again, so that it is drawn with the new flags.
    gPlayerFlags[0] = 2;
    gPlayerFlags[8] = 1;
    EXPECT_EQ(click(450, 434), 1);
    ASSERT_EQ(gpal_CurrentEventHandler, helpScreenHandler);
    EXPECT_NE(band(240), f1Shown) << "no F1 line when red boxes are never shown";
    EXPECT_NE(band(390), escPlain) << "SHIFT + ESC when Escape needs Shift";
    EXPECT_EQ(key(65), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, helpScreenHandler);
    // Plain Escape closes the overlay even with flag 8 set, and it returns to the splash instead
    // of ending the program.
    EXPECT_EQ(key(27), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, splashScreenHandler);
}

}  // namespace
