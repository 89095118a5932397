// The unwrapper's screen driven without a window: the progress bar follows
// the worker's percent, "OK" exists only once every output is written, and
// "OK" or the close box end the program with the console's last line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "unwrapper/unwrapper.h"

namespace {

typedef std::vector<unsigned char> Bytes;

int pixel(int x, int y)
{
    int c[3];
    pal_GetBufferPixelRGB(0, x, y, c);
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

std::string hit(int x, int y)
{
    char name[PAL_NAME_MAX] = "";
    pal_FindClickableRectAtLocation(name, x, y);
    return name;
}

class UnwrapScreen : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        pal_InitPAL();
        dir = demoTestDir("unwrap_screen");
        pkgTestUseAlertLog(dir);
        pkgTestMakeSystemFiles(dir);
        // A small demo's pieces as packaging writes them: the unwrapper
        // checks them against their header before it writes anything.
        DemoWriterOptions opt;
        opt.frames = 3;
        opt.width = 24;
        opt.height = 18;
        opt.seed = 3;
        WrittenDemo demo;
        ASSERT_TRUE(demoWrite(dir, "Screen", opt, &demo));
        snprintf(gPackageName, sizeof gPackageName, "Screen Demo");
        snprintf(gPackageNotes, sizeof gPackageNotes, "Notes");
        ASSERT_TRUE(pkgTestWritePieceFiles());
        std::vector<Bytes> pieces;
        for (const char* piece : {"tmpHeadDat.tmp", "tmpLinesDat.tmp", "tmpStackCompr.tmp", "tmpFlowDat.tmp"})
            pieces.push_back(pkgTestRead(demo.folder + piece));
        pieces.push_back({'i'});
        pieces.push_back({'k'});
        pkgTestWrite(dir + "/Demo MacOSX", pkgTestWrapped(Bytes(200, 'p'), pieces, (uint32_t)gCropSize[2],
                                                          (uint32_t)gCropSize[3], "Screen Demo"));
        snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s/Demo MacOSX", dir.c_str());
        gVTPonlyFlag = 1;
        // The init event starts the worker; wait for it before looking.
        pal_TestAttachHandler(700, 250, unwrapHandler);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!gUnwrapFinished && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(gUnwrapFinished.load(), 1);
        ASSERT_TRUE(pkgTestExists(dir + "/Screen Demo.VTP"));
    }
    void TearDown() override
    {
        pal_TestDetach();
        pal_DisableAllTimers();
        gVTPonlyFlag = 0;
    }
};

TEST_F(UnwrapScreen, ProgressBarAndBackground)
{
    gUnwrapFinished = 0;
    // The bar's inside runs from x 42 over 616 pixels.
    struct Case {
        int percent;
        int firstNavyX;   // the first unfilled pixel; 0: filled to the end
    } cases[] = {{0, 42}, {50, 42 + 308}, {100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        gCurrProgress = c.percent;
        ASSERT_EQ(pal_TestSendEvent({32, 1, 0, 0}), PAL_REDRAW);
        EXPECT_EQ(pixel(5, 0), 0x3D455C);
        EXPECT_EQ(pixel(5, 249), 0x282F3E);
        EXPECT_EQ(pixel(350, 190), 0xFFFFFF) << "the bar's frame";
        if (c.firstNavyX > 42) {
            EXPECT_EQ(pixel(c.firstNavyX - 1, 200), 0xDADF11);
        }
        if (c.firstNavyX > 0) {
            EXPECT_EQ(pixel(c.firstNavyX, 200), 0x282F3E);
        } else {
            EXPECT_EQ(pixel(657, 200), 0xDADF11);
        }
        // Clicking while the work goes on does nothing but redraw.
        EXPECT_EQ(hit(350, 232), "");
        EXPECT_EQ(pal_TestSendEvent({101, 350, 232, 0}), PAL_REDRAW);
    }
    // Only timer 1 draws.
    EXPECT_EQ(pal_TestSendEvent({32, 2, 0, 0}), 1);
}

TEST_F(UnwrapScreen, FinalScreenOffersOk)
{
    EXPECT_EQ(std::string(gPackageName), "Screen Demo");
    EXPECT_EQ(std::string(gPackageFullPath), dir + "/Screen Demo.app");
    for (int tick = 0; tick < PAL_CLICKRECTS + 5; tick++) ASSERT_EQ(pal_TestSendEvent({32, 1, 0, 0}), PAL_REDRAW);
    EXPECT_EQ(hit(350, 232), "OK");
    EXPECT_EQ(hit(319, 232), "");
    EXPECT_EQ(pixel(5, 0), 0x3D455C);
    // The two text lines are drawn in white across the middle.
    for (int top : {80, 120}) {
        int white = 0;
        for (int y = top; y < top + 26; y++)
            for (int x = 0; x < 700; x++) white += pixel(x, y) == 0xFFFFFF;
        EXPECT_GT(white, 20) << "line at " << top;
    }
}

TEST_F(UnwrapScreen, OkOrCloseEndsWithTheLastConsoleLine)
{
    ASSERT_EQ(pal_TestSendEvent({32, 1, 0, 0}), PAL_REDRAW);
    const PalEvent ends[] = {{101, 350, 232, 0}, {-1, 0, 0, 0}};
    for (const PalEvent& ev : ends) {
        SCOPED_TRACE(ev.code);
        const std::string console = dir + "/console.txt";
        EXPECT_EXIT(
            {
                if (freopen(console.c_str(), "w", stdout) == nullptr) _exit(3);
                pal_TestSendEvent(ev);
            },
            ::testing::ExitedWithCode(0), "");
        Bytes out = pkgTestRead(console);
        EXPECT_EQ(std::string(out.begin(), out.end()), "\n\nThis window is no longer needed and can be closed.\n");
    }
}

}  // namespace
