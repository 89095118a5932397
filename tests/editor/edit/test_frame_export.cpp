// The shown frame's tools: its PNG named by frame number in the demo folder
// (the file an import reads back), the recorded pointer's cross-hairs, and
// the difference from the frame before it, on frames with known changes.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/diagnostics.h"
#include "editor/edit/frame_export.h"
#include "editor/edit/image_import.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"
#include "support/io_faults.h"
#include "support/recgen.h"

namespace {

typedef std::vector<unsigned char> Bytes;

const int kW = 120, kH = 90;
const int kCropX = 10, kCropY = 5, kCropW = 100, kCropH = 80;

RecGenStep fill(int kind, int x, int y, int w, int h, int colour, int mx, int my)
{
    RecGenStep s;
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.colour = colour;
    s.mouseX = mx;
    s.mouseY = my;
    return s;
}

int idle(PalEvent*, char*) { return 1; }

int rgb(int buffer, int x, int y)
{
    int c[3];
    pal_GetBufferPixelRGB(buffer, x, y, c);
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

// Frames: 0 grey background; 1 a 40 x 30 block (crop 20,15 to 59,44);
// 2 the same block again; 3 a red strip 3 wide, 60 high (crop 40,5 to
// 42,64); 4 a full record of another colour.
class FrameTools : public ::testing::Test {
protected:
    std::string dir, folder;
    GenRecording rec;

    void SetUp() override
    {
        alertLogStart();
        pal_InitPAL();
        dir = demoTestDir("frame_export");
        folder = dir + "/Demos/Shot/";
        std::filesystem::create_directories(folder);
        rec = recgenBuild(kW, kH,
                          {fill(RECGEN_CHANGE, 30, 20, 40, 30, 0x808080, 60, 40),
                           fill(RECGEN_CHANGE, 30, 20, 40, 30, 0x808080, 5, 50),
                           fill(RECGEN_CHANGE, 50, 10, 3, 60, 0xFF0000, 200, 300),
                           fill(RECGEN_FULL, 0, 0, 0, 0, 0x0000FF, 20, -4)},
                          true, 1, 0x202020);
        ASSERT_TRUE(recgenWriteFile(rec, folder + "Shot.DMR"));
        demoFillTablesCropped(rec, kCropX, kCropY, kCropW, kCropH);
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", dir.c_str());
        snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Shot");
        gEdSizes[0] = 400;
        gEdSizes[1] = 0;
        gEdSizes[2] = kCropW;
        gEdSizes[3] = kCropH;
        pal_TestAttachHandler(1020, 710, idle);
        pal_InitWinBuf(1, kCropW, kCropH);
    }
    void TearDown() override
    {
        pal_TestDetach();
        pal_DestroyWinBuff(1);
        alertLogStop();
    }

    // The editor's picture of frame index in buffer 1.
    void show(int index)
    {
        gCurrEditFrame = index;
        const FrameRecord& f = gFrameData[index];
        ASSERT_GE(demoRecFrameCroppedToPALbuff((folder + "Shot.DMR").c_str(), f.baseOffset, f.recordOffset, 1), 0);
    }

    // The crop of record n, R, G, B, 255.
    Bytes expectedRgba(int n)
    {
        Bytes out;
        const Bytes& pic = rec.pictures[(size_t)n];
        for (int y = kCropY; y < kCropY + kCropH; y++)
            for (int x = kCropX; x < kCropX + kCropW; x++) {
                const unsigned char* p = &pic[((size_t)y * kW + x) * 3];
                out.insert(out.end(), {p[2], p[1], p[0], 255});
            }
        return out;
    }

    // True when the message box in buffer 0 is as wide as text needs.
    bool boxFits(const std::string& text)
    {
        const int w = pal_GetTextWidth(text.c_str(), 2) + 20;
        return rgb(0, 430 + w - 4, 45) == 0x444444 && rgb(0, 430 + w + 2, 45) != 0x444444;
    }
};

TEST_F(FrameTools, ExportWritesAnOpaquePngNamedByTheFrameNumber)
{
    // A frame known by a number far from its index, as after hiding.
    gFrameData[3].frameNumber = 472;
    exportPNGfile(3);
    unsigned char* px = nullptr;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng_decode32_file(&px, &w, &h, (folder + "472.png").c_str()), 0u);
    ASSERT_EQ(w, (unsigned)kCropW);
    ASSERT_EQ(h, (unsigned)kCropH);
    Bytes got(px, px + (size_t)w * h * 4);
    free(px);
    EXPECT_TRUE(got == expectedRgba(3));
    // Written as RGBA with 8 bits a channel (IHDR bit depth 8, colour type 6).
    const Bytes file = recgenReadFile(folder + "472.png");
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(file[24], 8);
    EXPECT_EQ(file[25], 6);
    EXPECT_TRUE(boxFits("Frame Image was output to 'Demos/Shot/472.png'"));
    EXPECT_FALSE(std::filesystem::exists(folder + "3.png"));

    // Read back by the import as it stands: nothing to import.
    ASSERT_TRUE(importImageBuffers());
    int rect[4];
    EXPECT_EQ(loadAndComparePNGandCurrimage(472, gImportImage, gImportFrameImage, rect),
              IMPORT_NO_DIFFERENCE);
    EXPECT_EQ(alertLogText(), "No difference\t'472.png' already matches frame 472\n");
}

TEST_F(FrameTools, ExportFailuresSayWhichFrame)
{
    // A folder where the file should go, then a recording that is gone.
    std::filesystem::create_directories(folder + "2.png");
    exportPNGfile(2);
    EXPECT_TRUE(boxFits("Error exporting PNG for frame: 2"));
    std::filesystem::remove(folder + "Shot.DMR");
    exportPNGfile(1);
    EXPECT_TRUE(boxFits("Error exporting PNG for frame: 1"));
    EXPECT_FALSE(std::filesystem::exists(folder + "1.png"));
}

// Every file call of an export fails or ends the program in turn: the
// message says whether the file was written, a file the author had under
// that name stays as it was unless a whole new picture replaced it, and the
// recording is only read.
TEST_F(FrameTools, EveryFailedCallOfAnExportIsReportedAndKeepsTheAuthorsFile)
{
    const std::string png = folder + "2.png", dmr = folder + "Shot.DMR";
    const Bytes authors = {'e', 'd', 'i', 't', 'e', 'd'};
    auto op = [&] {
        exportPNGfile(2);
        return boxFits("Frame Image was output to 'Demos/Shot/2.png'") ? 1
               : boxFits("Error exporting PNG for frame: 2")           ? 0
                                                                        : -1;
    };
    auto restart = [&] {
        std::error_code ec;
        std::filesystem::remove(png + ".part", ec);
        std::ofstream(png, std::ios::binary | std::ios::trunc).write((const char*)authors.data(), authors.size());
    };
    restart();
    IoFaultRun clean = ioFaultRunClean(op);
    ASSERT_TRUE(clean.returned && clean.result == 1);
    const Bytes whole = recgenReadFile(png);
    unsigned char* px = nullptr;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng_decode32_file(&px, &w, &h, png.c_str()), 0u);
    EXPECT_TRUE(Bytes(px, px + (size_t)w * h * 4) == expectedRgba(2));
    free(px);

    IoFaultLoop loop;
    loop.reset = restart;
    loop.op = op;
    // Forked for every run: the message the export leaves on the screen
    // would otherwise still be there for the next run to read.
    loop.limit = 200;
    loop.judge = [&](const IoFaultRun& r) {
        const std::string at = ioFaultDescribe(r);
        const Bytes got = recgenReadFile(png);
        EXPECT_TRUE(recgenReadFile(dmr) == rec.bytes) << at;
        if (!r.fired) {
            EXPECT_TRUE(r.returned && r.result == 1 && got == whole) << at;
        } else if (r.plan.kind == IO_FAULT_END) {
            EXPECT_TRUE(r.killed) << at;
            EXPECT_TRUE(got == authors || got == whole) << at;
        } else {
            EXPECT_TRUE(r.returned) << at;
            EXPECT_EQ(r.leakedDescriptors, 0) << at;
            EXPECT_TRUE(r.result == 1 ? got == whole : r.result == 0 && got == authors) << at;
            // A picture cut short is never left, not even under another name
            // while the calls work.
            if (r.plan.kind == IO_FAULT_FAIL) {
                EXPECT_FALSE(std::filesystem::exists(png + ".part")) << at;
            }
        }
        return !HasFailure();
    };
    for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON, IO_FAULT_END}) ioFaultEveryCall(kind, loop);
}

TEST_F(FrameTools, CrossHairsMarkTheRecordedPointerInsideTheCrop)
{
    const struct {
        int frame;
        int col, row;   // crop pixels of the lines, -1 when not drawn
    } cases[] = {
        {1, 50, 35},    // pointer 60, 40
        {2, -1, 45},    // pointer 5, 50: left of the crop
        {3, -1, -1},    // pointer 200, 300: off the crop both ways
        {4, 10, -1},    // pointer 20, -4: above it
    };
    for (const auto& c : cases) {
        show(c.frame);
        std::vector<int> before;
        for (int y = 0; y < kCropH; y++)
            for (int x = 0; x < kCropW; x++) before.push_back(rgb(1, x, y));
        drawMouseLocation();
        for (int y = 0; y < kCropH; y++)
            for (int x = 0; x < kCropW; x++) {
                int want = before[(size_t)y * kCropW + x];
                if (x == c.col) want = (y % 2) ? 0xFFFFFF : 0;
                if (y == c.row) want = (x % 2) ? 0xFFFFFF : 0;
                ASSERT_EQ(rgb(1, x, y), want) << "frame " << c.frame << " at " << x << "," << y;
                ASSERT_EQ(rgb(0, 400 + x, y), want) << "the window picture shows it";
            }
    }
    EXPECT_EQ(alertLogText(), "");
    std::filesystem::remove(folder + "Shot.DMR");
    drawMouseLocation();
    EXPECT_EQ(alertLogText(), "DrawMouse Fail\tDM Error 3\n");
}

TEST_F(FrameTools, FrameDeltaMasksAroundTheChangeAndNamesSmallOrFullOnes)
{
    const struct {
        int frame;
        const char* alert;          // "" none
        int rect[4];                // left unmasked, {-1} when nothing is painted
    } cases[] = {
        {0, "No prior frame\tThere is no prior frame to compare with", {-1}},
        {1, "", {20, 15, 59, 44}},
        {2, "Same as prior frame\tThere is no difference from the prior frame", {-1}},
        {3, "Difference is small...\tDifference is: 40,5 to 42,64", {40, 5, 42, 64}},
        {4, "Full frame\tEntire frame is different", {0, 0, kCropW - 1, kCropH - 1}},
    };
    for (const auto& c : cases) {
        std::ofstream(getenv("VT_ALERT_LOG"), std::ios::trunc);
        show(c.frame);
        std::vector<int> before;
        for (int y = 0; y < kCropH; y++)
            for (int x = 0; x < kCropW; x++) before.push_back(rgb(1, x, y));
        reportFrameDelta();
        EXPECT_EQ(alertLogText(), c.alert[0] ? std::string(c.alert) + "\n" : "") << c.frame;
        for (int y = 0; y < kCropH; y++)
            for (int x = 0; x < kCropW; x++) {
                const bool inside = c.rect[0] < 0 || (x >= c.rect[0] && x <= c.rect[2] && y >= c.rect[1] &&
                                                      y <= c.rect[3]);
                const int want = inside ? before[(size_t)y * kCropW + x] : 0x00FF00;
                ASSERT_EQ(rgb(1, x, y), want) << "frame " << c.frame << " at " << x << "," << y;
            }
    }
}

TEST(FrameDifference, BoundingRectangleOfDifferingPixels)
{
    const int w = 7, h = 5;
    const struct {
        std::vector<std::pair<int, int>> changed;   // (x, y), one byte each
        bool differs;
        int rect[4];
    } cases[] = {
        {{}, false, {0}},
        {{{0, 0}}, true, {0, 0, 0, 0}},
        {{{6, 4}}, true, {6, 4, 6, 4}},
        {{{3, 1}, {1, 3}}, true, {1, 1, 3, 3}},
        {{{0, 4}, {6, 0}}, true, {0, 0, 6, 4}},
    };
    for (int bpp : {3, 4}) {
        for (const auto& c : cases) {
            Bytes a((size_t)w * h * bpp, 7), b = a;
            for (auto p : c.changed) b[((size_t)p.second * w + p.first) * bpp + (size_t)bpp - 1] ^= 1;
            int r[4] = {-5, -5, -5, -5};
            EXPECT_EQ(frameDifferenceRect(a.data(), b.data(), w, h, bpp, r), c.differs);
            if (c.differs)
                for (int k = 0; k < 4; k++) EXPECT_EQ(r[k], c.rect[k]) << bpp << " " << k;
            else
                EXPECT_EQ(r[0], -5) << "rect untouched";
        }
    }
}

}  // namespace
