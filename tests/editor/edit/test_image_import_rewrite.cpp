// The image import's work on the frame recording: finding records by frame
// number, deciding which end records must be rewritten, and keeping the old
// recording whenever the rewrite or the worker fails.
#include "image_import_fixture.h"

#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "editor/edit/frame_table_edits.h"
#include "editor/edit/image_import_internal.h"
#include "engine/pkg/row_pool.h"

namespace {

using namespace impfix;

// The death tests fork: the child works on this test's own folder and alert
// log, which the parent then examines.
class ImportRewrite : public ImportTest {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "fast");
        ImportTest::SetUp();
    }
};

TEST_F(ImportRewrite, FindFrameStartByteFindsVisibleAndHiddenRecords)
{
    ASSERT_EQ(hideFrameAndRemoveInstructions(-1, 4).index, 4);
    ASSERT_EQ(hideFrameAndRemoveInstructions(-1, 5).index, 4);
    for (int n = 0; n < 8; n++) EXPECT_EQ(findFrameStartByte(n), rec.offsets[(size_t)n]) << n;
    EXPECT_EQ(findFrameStartByte(8), -9) << "no record behind the last";
    EXPECT_EQ(findFrameStartByte(-1), -9);
    EXPECT_EQ(alertLogText(), "");

    std::filesystem::remove(dmr);
    EXPECT_EQ(findFrameStartByte(5), -1);
    EXPECT_EQ(alertLogText(), "FFSB Fail\tFFSBFail Err0024\n");
    EXPECT_EQ(findFrameStartByte(3), rec.offsets[3]) << "a visible frame needs no file";
}

// Record 7 is the last record and covers capture x 20..49, y 20..39, that
// is crop x 12..41, y 14..33: a difference rectangle inside it leaves the
// recording alone; one pixel outside on any side rewrites the record.
TEST_F(ImportRewrite, OnlyARectangleInsideTheRecordCountsAsCovered)
{
    const struct {
        int rect[4];
        bool rewritten;
    } cases[] = {
        {{12, 14, 41, 33}, false},
        {{20, 20, 30, 30}, false},
        {{12, 14, 42, 33}, true},   // one column past the record's right edge
        {{11, 14, 41, 33}, true},
        {{12, 13, 41, 33}, true},
        {{12, 14, 41, 34}, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(recgenWriteFile(rec, dmr));
        demoFillTables(rec, DemoWriterOptions{});
        gCropSize[0] = kCropX;
        gCropSize[1] = kCropY;
        gCropSize[2] = kCropW;
        gCropSize[3] = kCropH;
        EXPECT_EQ(expandAsNeededForImport(7, 7, c.rect), 1);
        // The new recording is written beside the old one, which stays as
        // it was until the worker has finished with the new one.
        EXPECT_TRUE(readBytes(dmr) == rec.bytes);
        const std::vector<std::string> made = importMade(dir + "/Demos/", "Imp", MADE_RECORDING);
        ASSERT_EQ(made.size(), 1u);
        const std::string tmp = made[0];
        const bool changed = readBytes(tmp) != rec.bytes;
        EXPECT_EQ(changed, c.rewritten) << c.rect[0] << "," << c.rect[1] << " " << c.rect[2] << ","
                                        << c.rect[3];
        if (changed) {
            FILE* f = fopen(tmp.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(fseeko(f, rec.offsets[7], SEEK_SET), 0);
            CaptureRecord r;
            char line[REC_LINE_MAX + 1];
            ASSERT_EQ(recReadHeader(f, &r, line), REC_OK);
            fclose(f);
            // The crop, widened to keep what the record held outside it.
            EXPECT_EQ(r.x, kCropX);
            EXPECT_EQ(r.y, kCropY);
            EXPECT_EQ(r.w, kCropW);
            EXPECT_EQ(r.h, kCropH);
        }
        importAbandonNewRecording();
        EXPECT_FALSE(std::filesystem::exists(tmp));
        EXPECT_TRUE(readBytes(dmr) == rec.bytes);
    }
}

TEST_F(ImportRewrite, ARecordReachingOutsideTheCropKeepsItsOuterPixels)
{
    // Record 5 covers capture x 50..69, y 40..54; its last row lies below
    // the crop (rows 6..53), and a later change of crop would show it.
    const int rect[4] = {0, 0, 3, 3};
    EXPECT_EQ(expandAsNeededForImport(5, 5, rect), 1);
    importCommitRecording();
    // Every record still rebuilds, on the whole screen, to what it showed.
    for (int n = 0; n < 8; n++) {
        Bytes pic((size_t)kW * kH * 3);
        const PalRect all = {0, 0, kW, kH};
        int64_t off = findFrameStartByte(n);
        ASSERT_GE(demoRecframeCroppedToMembuff(dmr.c_str(), 0, off, &all, pic.data(), 3, 1), 0);
        EXPECT_TRUE(pic == rec.pictures[(size_t)n]) << "record " << n;
    }
}

TEST_F(ImportRewrite, TheOldWorkingNamesAreTheAuthorsAndLeftAlone)
{
    std::filesystem::create_directories(folder + "Imp.tmp/keep");
    ASSERT_TRUE(writeBytes(folder + "Imp.DMD.new", Bytes{'n', 'o', 't', 'e', 's'}));
    const int rect[4] = {20, 20, 30, 25};
    EXPECT_EQ(expandAsNeededForImport(1, 1, rect), 1);
    importCommitRecording();
    EXPECT_EQ(alertLogText(), "");
    EXPECT_TRUE(readBytes(dmr) != rec.bytes) << "imported";
    EXPECT_TRUE(std::filesystem::is_directory(folder + "Imp.tmp/keep"));
    EXPECT_TRUE(readBytes(folder + "Imp.DMD.new") == (Bytes{'n', 'o', 't', 'e', 's'}));
    EXPECT_EQ(importLeft(dir + "/Demos/", "Imp"), std::vector<std::string>{});
}

TEST_F(ImportRewrite, AFailedWriteOfTheNewRecordingKeepsTheOldOne)
{
    const int rect[4] = {20, 20, 30, 25};
    auto run = [&] {
        // The new recording cannot grow past this size.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = (rlim_t)rec.offsets[2];
        setrlimit(RLIMIT_FSIZE, &limit);
        expandAsNeededForImport(1, 1, rect);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(alertLogText(), "Import Fail\tImportFail Err EAS048\n");
    EXPECT_TRUE(readBytes(dmr) == rec.bytes);
    EXPECT_EQ(importLeft(dir + "/Demos/", "Imp"), std::vector<std::string>{}) << "the record last";
}

TEST_F(ImportRewrite, TheWorkerEndsTheProgramWhenTheFileChangedMeanwhile)
{
    ASSERT_TRUE(importImageBuffers());
    gImportFrom = gImportTo = 1;
    const Bytes dmdBefore = readBytes(dmd);
    auto run = [] {
        gProgressDecaPercent = IMPORT_KIND_PNG;
        doImportPNGorBMP();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(alertLogText(),
              "Import file missing or corrupt\tCould not load 'Demos/Imp/1.png' or 'Demos/Imp/1.bmp'\n");

    std::ofstream(getenv("VT_ALERT_LOG"), std::ios::trunc);
    ASSERT_TRUE(writeBytes(file(1, ".png"), makePng(cropOf(1), kCropW, kCropH)));
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(alertLogText(), "No difference\t'1.png' already matches frame 1\n");
    EXPECT_TRUE(readBytes(dmr) == rec.bytes);
    EXPECT_TRUE(readBytes(dmd) == dmdBefore);
}

TEST_F(ImportRewrite, TheWorkerPublishesItsProgressToTheEnd)
{
    const Bytes image = painted(2, 30, 30, 40, 40);
    ASSERT_TRUE(writeBytes(file(2, ".bmp"), makeBmp(image, kCropW, kCropH)));
    ASSERT_TRUE(importImageBuffers());
    gImportFrom = 2;
    gImportTo = 6;
    gProgressDecaPercent = IMPORT_KIND_BMP;
    doImportPNGorBMP();
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    EXPECT_EQ(demoCheckFolder(dir, "Imp"), std::vector<std::string>{});
    EXPECT_TRUE(rebuilt(2) == image);
}

TEST_F(ImportRewrite, ARecordLargerThanTheCropThatMissesTheRectangleIsRewrittenToo)
{
    // Record 1 covers the top 40 rows of the screen, more pixels than the
    // crop holds, but not the crop rows 34 and below (capture rows 40 on).
    rec = recgenBuild(kW, kH, {change(0, 0, 80, 40, 21), change(5, 5, 3, 3, 22)}, true, 1);
    ASSERT_TRUE(recgenWriteFile(rec, dmr));
    demoFillTablesCropped(rec, kCropX, kCropY, kCropW, kCropH);
    ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);

    const Bytes image = painted(1, 10, 30, 20, 40);
    ASSERT_TRUE(writeBytes(file(1, ".png"), makePng(image, kCropW, kCropH)));
    ASSERT_TRUE(importImageBuffers());
    gImportFrom = gImportTo = 1;
    gProgressDecaPercent = IMPORT_KIND_PNG;
    doImportPNGorBMP();
    EXPECT_TRUE(rebuilt(0) == cropOf(0));
    EXPECT_TRUE(rebuilt(1) == image);
    EXPECT_TRUE(rebuilt(2) == cropOf(2));
    EXPECT_EQ(demoCheckFolder(dir, "Imp"), std::vector<std::string>{});
}

}  // namespace
