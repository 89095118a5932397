// The PNG export: every frame of the demo as a PNG named by its frame
// number that decodes to the frame's pixels, the listing "+DemoData.txt",
// the screen that empties the export folder, and the failures that end the
// editor with "Fatal Export Error".
#include <gtest/gtest.h>

#include <lodepng.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/frame_table_edits.h"
#include "editor/package/export_png_screen.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/package_screen_test.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"

namespace fs = std::filesystem;

namespace {

// Writes a small demo to disk for each test, exports it as PNG files and compares the resulting
// folder with the recording and the demo tables. Some tests call doExportDemo directly and must
// make the export folder themselves when they need one; the others go through the start screen,
// where Control+X opens the export screen and empties the folder. The tables are globals filled by
// demoWrite in SetUp, so a test edits them after that and before it exports. Where the export ends
// the process, the call runs inside EXPECT_EXIT and its results are read back from disk.
typedef std::vector<unsigned char> Bytes;

class ExportPng : public ::testing::Test {
public:
    std::string dir;
    WrittenDemo d;

    void SetUp() override
    {
        dir = packageTestFolder("export_png");
        DemoWriterOptions opt;
        opt.frames = 5;
        opt.width = 48;
        opt.height = 32;
        ASSERT_TRUE(demoWrite(dir, "Trip", opt, &d));
    }
    void TearDown() override
    {
        // Handler and timers belong to the whole process, so they are dropped here to keep this
        // test's screen from reaching the next one.
        pal_TestDetach();
        pal_DisableAllTimers();
    }

    std::string exportDir() { return d.folder + "export"; }

    std::vector<std::string> exportFiles()
    {
        std::vector<std::string> names;
        // Directory order is unspecified, hence the sort; '+' sorts before the digits, which puts
        // the listing first. Subfolders are listed too, and a missing folder throws.
        for (const auto& e : fs::directory_iterator(exportDir())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Record n of the recording inside the crop, as R, G, B, A = 255.
    Bytes expectedFrame(int n)
    {
        // The frame number serves as the record number, which still holds after deleteFrame
        // because the remaining frames keep their numbers.
        const Bytes& pic = d.rec.pictures[(size_t)n];
        Bytes out;
        for (int y = gCropSize[1]; y < gCropSize[1] + gCropSize[3]; y++) {
            for (int x = gCropSize[0]; x < gCropSize[0] + gCropSize[2]; x++) {
                const unsigned char* p = &pic[((size_t)y * d.rec.width + x) * 3];
                // The recording stores three bytes per pixel as B, G, R, so the order is reversed
                // to match the decoder's RGBA.
                out.insert(out.end(), {p[2], p[1], p[0], 255});
            }
        }
        return out;
    }

    void setNote(int frame, const char* text) { gFrameData[frame].noteText = demoStoreNewTextValue(text); }

    void openStartScreen()
    {
        pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
        ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    }
};

TEST_F(ExportPng, FramesDecodeToTheirPixelsAndTheListingDescribesEveryFrame)
{
    // Frame number 2 hidden: the numbers have a gap, files follow numbers.
    deleteFrame(2);
    for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
    setNote(0, "Open the menu");
    setNote(1, "two\nlines\twith tab");
    setNote(3, "caf\xc3\xa9!");
    const int cx = gCropSize[0], cy = gCropSize[1];
    ASSERT_EQ(cx, 6);
    ASSERT_EQ(cy, 4);
    gInstrCount = 0;
    gInstrData[gInstrCount++] = {0, -1, 'L', 16, 10, 30, 20};
    gInstrData[gInstrCount++] = {1, -1, 'K', 0, 0, 0, 0};
    // Stored after frame 1's key although it belongs to frame 0: the listing has to gather
    // instructions by frame, not by table order. Target 2 is a table index, which after the
    // deletion holds frame number 3, so the listing says 000003.
    gInstrData[gInstrCount++] = {0, 2, 'T', 500, 0, 0, 0};
    gInstrData[gInstrCount++] = {3, 0, 'R', 6, 4, 41, 27};
    gInstrData[gInstrCount++] = {3, 1, 'M', 7, 5, 8, 9};
    // doExportDemo does not make this folder; without it the run would end with Exp002.
    ASSERT_EQ(pal_FindOrCreateDirectory(exportDir().c_str()), 1);

    doExportDemo();
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);

    EXPECT_EQ(exportFiles(),
              (std::vector<std::string>{"+DemoData.txt", "000000.png", "000001.png", "000003.png", "000004.png"}));
    const Bytes listing = pkgTestRead(exportDir() + "/+DemoData.txt");
    // Coordinates are relative to the crop: the first click's 16,10,30,20 less 6,4 gives
    // 10,6,24,16. Target -1 becomes the next frame's number. In notes a line feed turns into a
    // backquote, a tab into a space, and each of the two bytes of the accented letter into a
    // backquote. A frame without instructions keeps an empty line.
    EXPECT_EQ(std::string(listing.begin(), listing.end()),
              "000000,Open the menu\r\n"
              "L,000001,10,6,24,16`T,000003,500\r\n"
              "000001,two`lines`with tab\r\n"
              "K,000003,0\r\n"
              "000003\r\n"
              "\r\n"
              "000004,caf``!\r\n"
              "R,000000,0,0,35,23`M,000001,1,1,2,5\r\n");

    for (int n : {0, 1, 3, 4}) {
        char name[32];
        snprintf(name, sizeof name, "/%06d.png", n);
        Bytes png = pkgTestRead(exportDir() + name);
        unsigned w = 0, h = 0;
        unsigned char* pixels = nullptr;
        ASSERT_EQ(lodepng_decode32(&pixels, &w, &h, png.data(), png.size()), 0u) << n;
        EXPECT_EQ(w, (unsigned)gCropSize[2]);
        EXPECT_EQ(h, (unsigned)gCropSize[3]);
        EXPECT_TRUE(Bytes(pixels, pixels + (size_t)w * h * 4) == expectedFrame(n)) << "frame number " << n;
        free(pixels);
    }
}

TEST_F(ExportPng, ScreenEmptiesTheFolderAndCancelLeavesItEmpty)
{
    fs::create_directories(exportDir() + "/old");
    pkgTestWrite(exportDir() + "/000000.png", {1, 2, 3});
    pkgTestWrite(exportDir() + "/old/x.txt", {1});
    openStartScreen();
    pal_TestSendEvent({203, 0, 2, 88});  // Control+X
    ASSERT_EQ(gpal_CurrentEventHandler, exportDemoHandler);
    EXPECT_TRUE(fs::is_directory(exportDir()));
    EXPECT_TRUE(exportFiles().empty());
    // screenHit gives the label of the button at a point, or an empty string where there is none.
    EXPECT_EQ(screenHit(380, 550), "OK");
    screenPress(500, 550);  // "Cancel"
    EXPECT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    EXPECT_TRUE(fs::is_directory(exportDir()));
    EXPECT_TRUE(exportFiles().empty());
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(ExportPng, OkExportsEveryFrameThenTheEditorEnds)
{
    openStartScreen();
    pal_TestSendEvent({203, 0, 2, 88});
    ASSERT_EQ(gpal_CurrentEventHandler, exportDemoHandler);
    screenPress(380, 550);  // "OK"
    EXPECT_EQ(screenHit(380, 550), "");  // no second start
    ASSERT_TRUE(screenWaitFor([] { return gProgressDecaPercent == 1000; }, kScreenDeadlineMs));
    // Five pictures and the listing.
    EXPECT_EQ(exportFiles().size(), 6u);
    // The tick after progress 1000 exits the process with code 0; EXPECT_EXIT runs it in a child
    // process, so the test program survives.
    EXPECT_EXIT(screenTick(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ExportPng, AFolderThatCannotBeMadeIsReportedAndCancelStillLeads)
{
    pkgTestWrite(exportDir(), {'x'});  // a file where the folder belongs
    openStartScreen();
    pal_TestSendEvent({203, 0, 2, 88});
    ASSERT_EQ(gpal_CurrentEventHandler, exportDemoHandler);
    // The screen opens even on failure, but without its OK button, so Cancel is the way out.
    EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"Unknown Error\tCannot create new directory for Export"});
    EXPECT_EQ(screenHit(380, 550), "");
    screenPress(500, 550);
    EXPECT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
}

// Every failure of the worker ends the editor with its code; no frame file
// is left behind for a frame that could not be made.
TEST_F(ExportPng, WorkerFailuresAreFatalWithTheirCode)
{
    struct Case {
        const char* what;
        // A plain function pointer cannot capture the fixture, so it is passed as an argument.
        void (*damage)(ExportPng*);
        const char* alert;
    };
    const Case cases[] = {
        {"no export folder", [](ExportPng*) {}, "Fatal Export Error\tErr Exp002"},
        {"recording cut short",
         [](ExportPng* t) {
             ASSERT_EQ(pal_FindOrCreateDirectory(t->exportDir().c_str()), 1);
             Bytes dmr = pkgTestRead(t->d.dmr);
             // Record 0 stays whole and record 1 ends after ten bytes, so frame 1 is the first
             // that cannot be rebuilt.
             dmr.resize((size_t)t->d.rec.offsets[1] + 10);
             pkgTestWrite(t->d.dmr, dmr);
         },
         "Fatal Export Error\tErr Exp003 - Frame #1 cannot be rebuilt from the recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no folder, a whole recording and a new alert log, since the damage
        // and the alert of the case before are on disk. The first case needs no damage beyond
        // this.
        fs::remove_all(exportDir());
        ASSERT_TRUE(recgenWriteFile(d.rec, d.dmr));
        pkgTestUseAlertLog(dir);
        c.damage(this);
        EXPECT_EXIT(doExportDemo(), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{c.alert});
        // The case without a folder has nothing to list, and exportFiles would throw there.
        if (fs::is_directory(exportDir())) {
            for (const std::string& f : exportFiles()) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
            EXPECT_FALSE(pkgTestExists(exportDir() + "/000001.png"));
            EXPECT_FALSE(pkgTestExists(exportDir() + "/+DemoData.txt"));
        }
    }
}

}  // namespace
