// Image import driven through its screen: a PNG or BMP named by a frame
// number changes the frames of the range and nothing else, and every file
// or range the import must refuse is refused with its alert and nothing
// changed on disk or in the tables.
#include "image_import_fixture.h"

#include <set>

#include "editor/edit/frame_table_edits.h"
#include "engine/pkg/row_pool.h"
#include "support/screen_drive.h"

namespace {

using namespace impfix;

// Adds the steps the import tests share: open the screen on a range, press its import button and
// wait, then compare the files on disk with the tables in memory.
class ImageImport : public ImportTest {
protected:
    // Every frame index rebuilt from the tables and the recording.
    std::vector<Bytes> allFrames() const
    {
        // Position i is an index into gFrameData, not a frame number. The two differ as soon as a
        // frame is hidden.
        std::vector<Bytes> out;
        for (int i = 0; i < gFrameCount; i++) out.push_back(rebuilt(i));
        return out;
    }

    // Opens the screen on the typed range; true when it stayed on its
    // warning page.
    bool openImport(const std::string& from, const std::string& to)
    {
        // The range has to be typed in the editor before the handler is switched. A refused range
        // or file has already put editDemoHandler back when the switch returns, so comparing the
        // handlers tells the outcome.
        openEditor(from, to);
        pal_SetNewEventHandler(importImagehandler);
        return gpal_CurrentEventHandler == importImagehandler;
    }

    // The caller passes the full button text, so a press also proves which file kind the screen
    // picked. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void runImport(const char* yes)
    {
        ASSERT_TRUE(hasButton(yes));
        EXPECT_EQ(pressNamed(yes), PAL_REDRAW);
        EXPECT_FALSE(hasButton("No, Cancel Import")) << "nothing answers while the worker runs";
        ASSERT_TRUE(screenTickUntil(editDemoHandler, kScreenDeadlineMs));
        EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    }

    // Call this after the import has finished. It replaces the tables with what the data file
    // holds, so the frames' offsets in memory must match those the import saved.
    void expectSavedAndSound()
    {
        EXPECT_EQ(importLeft(dir + "/Demos/", "Imp"), std::vector<std::string>{});
        EXPECT_EQ(gPendingSave, 0);
        // Copied before SFAM_LOAD, which refills gFrameData. Without the copy the loop below would
        // compare the loaded table with itself.
        std::vector<FrameRecord> mem(gFrameData, gFrameData + gFrameCount);
        EXPECT_EQ(demoCheckFolder(dir, "Imp"), std::vector<std::string>{});
        ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
        ASSERT_EQ(gFrameCount, (int)mem.size());
        for (int i = 0; i < gFrameCount; i++) {
            EXPECT_EQ(gFrameData[i].baseOffset, mem[(size_t)i].baseOffset) << i;
            EXPECT_EQ(gFrameData[i].recordOffset, mem[(size_t)i].recordOffset) << i;
        }
    }
};

TEST_F(ImageImport, PngIntoOneChangeFrameRewritesItAndTheNextAsCropRecords)
{
    // Taken before the import, because rebuilt() reads the recording that the import rewrites.
    const std::vector<Bytes> before = allFrames();
    const Bytes image = painted(1, 20, 20, 30, 25);
    ASSERT_TRUE(writeBytes(file(1, ".png"), makePng(image, kCropW, kCropH)));

    // An empty 'To' limits the import to the 'From' frame, so frame 2 must keep its old picture.
    ASSERT_TRUE(openImport("1", ""));
    EXPECT_EQ(gImportDeltaRect[0], 20);
    EXPECT_EQ(gImportDeltaRect[1], 20);
    EXPECT_EQ(gImportDeltaRect[2], 30);
    EXPECT_EQ(gImportDeltaRect[3], 25);
    EXPECT_FALSE(hasButton("Yes, Import BMP"));
    // A count other than 0 beforehand makes the gPendingSave check in expectSavedAndSound prove
    // that the import's own save cleared it.
    gPendingSave = 3;
    runImport("Yes, Import PNG");

    // Frame 2 is the telling one. A change record draws over the frame before it, so record 2 must
    // now bring back the old pixels under the painted rectangle.
    for (int i = 0; i < gFrameCount; i++)
        EXPECT_TRUE(rebuilt(i) == (i == 1 ? image : before[(size_t)i])) << "frame " << i;

    // Records 1 and 2 were change records that did not cover the rectangle:
    // both now cover the crop, and everything behind them moved by the bytes
    // they grew.
    FILE* f = fopen(dmr.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[REC_LINE_MAX + 1];
    for (int i : {1, 2}) {
        CaptureRecord r;
        // Seeking with the table's offset also checks the table: a stale offset for record 2 would
        // not land on a header.
        ASSERT_EQ(fseeko(f, gFrameData[i].recordOffset, SEEK_SET), 0);
        ASSERT_EQ(recReadHeader(f, &r, line), REC_OK);
        EXPECT_EQ(r.x, kCropX);
        EXPECT_EQ(r.y, kCropY);
        EXPECT_EQ(r.w, kCropW);
        EXPECT_EQ(r.h, kCropH);
        EXPECT_EQ(r.timeMs, rec.records[(size_t)i].timeMs) << "time and click stay";
        EXPECT_EQ(r.mouseX, rec.records[(size_t)i].mouseX);
    }
    fclose(f);
    // Pixels take 3 bytes. Record 1 grows from 20 x 10 to the 64 x 48 crop: (3072 - 200) * 3 =
    // 8616 bytes.
    const int64_t grow1 = (int64_t)(kCropW * kCropH - 20 * 10) * 3;
    EXPECT_EQ(gFrameData[0].recordOffset, rec.offsets[0]);
    // Record 1 grows but still starts where it did. Only records behind a grown one move.
    EXPECT_EQ(gFrameData[1].recordOffset, rec.offsets[1]);
    // Record 2 grows from 10 x 10 to the crop: (3072 - 100) * 3 = 8916 bytes.
    const int64_t grow2 = (int64_t)(kCropW * kCropH - 10 * 10) * 3;
    // The header lines change by their rectangle texts alone.
    const int64_t headers = 2 * (int64_t)strlen("8,6,64,48") - (int64_t)strlen("10,10,20,10") -
                            (int64_t)strlen("40,30,10,10");
    // The two new rectangle texts have 9 characters each and the old ones 11, so the headers
    // shrink by 4. The file grows by 8616 + 8916 - 4 = 17528 bytes.
    EXPECT_EQ((int64_t)readBytes(dmr).size(), (int64_t)rec.bytes.size() + grow1 + grow2 + headers);
    EXPECT_EQ(gFrameData[7].recordOffset, rec.offsets[7] + grow1 + grow2 + headers);
    expectSavedAndSound();
}

TEST_F(ImageImport, BmpIntoARangeReachesItsHiddenFramesAndStopsAtItsEnd)
{
    // With frame 4 hidden, index 4 holds frame 5. From here on, index and frame number must be
    // kept apart.
    HiddenFrame h = hideFrameAndRemoveInstructions(-1, 4);
    ASSERT_EQ(h.index, 4);
    ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
    // Indexed by frame number, so hidden frame 4 has an expected picture too.
    std::vector<Bytes> pictures;
    for (int n = 0; n < 8; n++) pictures.push_back(cropOf(n));

    // Frame 2's picture with a rectangle that records 3 (full), 4 and 5
    // also cover in part.
    const Bytes image = painted(2, 4, 6, 40, 30);
    ASSERT_TRUE(writeBytes(file(2, ".bmp"), makeBmp(image, kCropW, kCropH)));
    ASSERT_TRUE(openImport("2", "5"));
    EXPECT_FALSE(hasButton("Yes, Import PNG"));
    runImport("Yes, Import BMP");

    // Frames 2 to 5 show the imported pixels wherever the image differed
    // from frame 2; the others are as they were.
    const Bytes& original2 = pictures[2];
    // Builds the expected picture pixel by pixel, 3 bytes at a time. A pixel the image left as in
    // frame 2 keeps frame n's own colour, so later changes in frames 3 to 5 survive outside the
    // painted area.
    auto expected = [&](int n) {
        Bytes e = pictures[(size_t)n];
        if (n < 2 || n > 5) return e;
        for (size_t k = 0; k < e.size(); k += 3)
            if (memcmp(&image[k], &original2[k], 3) != 0) memcpy(&e[k], &image[k], 3);
        return e;
    };
    // Collects the visited frame numbers to show that the loop could not check frame 4, which is
    // why it is shown again and compared below.
    std::set<int> seen;
    for (int i = 0; i < gFrameCount; i++) {
        int n = (int)gFrameData[i].frameNumber;
        seen.insert(n);
        EXPECT_TRUE(rebuilt(i) == expected(n)) << "frame " << n;
    }
    EXPECT_EQ(seen.count(4), 0u);
    expectSavedAndSound();

    ASSERT_EQ(showFrameAndAddInstruction(4), 4);
    EXPECT_TRUE(rebuilt(4) == expected(4)) << "the hidden frame shows the change when shown again";
}

TEST_F(ImageImport, FullRecordsThatCoverTheRectangleArePatchedInPlace)
{
    // Record 3 is full; record 4's rectangle holds the painted one.
    const std::vector<Bytes> before = allFrames();
    const Bytes image = painted(3, 10, 10, 20, 15);
    ASSERT_TRUE(writeBytes(file(3, ".png"), makePng(image, kCropW, kCropH)));
    ASSERT_TRUE(openImport("3", "3"));
    runImport("Yes, Import PNG");
    // Equal size and unchanged offsets show that no record grew. Record 4 can restore frame 4's
    // old pixels within the rectangle it already has.
    EXPECT_EQ(readBytes(dmr).size(), rec.bytes.size());
    for (int i = 0; i < gFrameCount; i++) {
        EXPECT_EQ(gFrameData[i].recordOffset, rec.offsets[(size_t)i]);
        EXPECT_TRUE(rebuilt(i) == (i == 3 ? image : before[(size_t)i])) << "frame " << i;
    }
    expectSavedAndSound();
}

TEST_F(ImageImport, TheLastRecordedFrameHasNoRecordBehindItToRewrite)
{
    const std::vector<Bytes> before = allFrames();
    const Bytes image = painted(7, 0, 0, 5, 5);
    ASSERT_TRUE(writeBytes(file(7, ".png"), makePng(image, kCropW, kCropH)));
    ASSERT_TRUE(openImport("7", ""));
    runImport("Yes, Import PNG");
    for (int i = 0; i < gFrameCount; i++)
        EXPECT_TRUE(rebuilt(i) == (i == 7 ? image : before[(size_t)i])) << "frame " << i;
    // Record 7 alone accounts for the growth, as there is no later frame whose pixels need
    // restoring.
    EXPECT_GT(readBytes(dmr).size(), rec.bytes.size());
    expectSavedAndSound();
}

TEST_F(ImageImport, AnExportedFrameImportedUnchangedIsNoDifference)
{
    // The file holds exactly the pixels of frame 5, so the screen goes back to the editor without
    // offering an import button.
    ASSERT_TRUE(writeBytes(file(5, ".png"), makePng(cropOf(5), kCropW, kCropH)));
    EXPECT_FALSE(openImport("5", ""));
    EXPECT_EQ(alertLogText(), "No difference\t'5.png' already matches frame 5\n");
}

// What the screen must refuse: each case leaves the recording, the data
// file and the tables as they were and goes back to the editor.
struct Refusal {
    // Also becomes the test's name, so it must be unique within its suite and use only letters,
    // digits and underscores.
    const char* what;
    const char* from;
    const char* to;
    // An empty kind writes no file of that type.
    const char* pngKind;    // "", "good", "small", "garbage", "cut"
    const char* bmpKind;    // "", "good", "small", "topdown", "info12", "info296", "bpp32", "rle", "cut", "noBM"
    // Title and text are joined by a tab. The test adds the newline that ends the log entry, so a
    // second alert would fail the comparison.
    const char* alert;
};

class ImportRefusal : public ImageImport, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ImportRefusal, ChangesNothing)
{
    const Refusal& c = GetParam();
    // Frame 4 is hidden for every case, which gives the range cases a number that exists but is
    // not visible. It is saved first so that the files and tables agree before the snapshots.
    HiddenFrame h = hideFrameAndRemoveInstructions(-1, 4);
    ASSERT_EQ(h.index, 4);
    ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
    const Bytes image = painted(2, 4, 4, 9, 9);
    const std::string png(c.pngKind), bmp(c.bmpKind);
    if (png == "good") writeBytes(file(2, ".png"), makePng(image, kCropW, kCropH));
    if (png == "small") writeBytes(file(2, ".png"), makePng(Bytes(63 * 48 * 3, 9), 63, 48));
    if (png == "garbage") writeBytes(file(2, ".png"), Bytes(300, 0x5A));
    if (png == "cut") {
        Bytes b = makePng(image, kCropW, kCropH);
        b.resize(b.size() / 2);
        writeBytes(file(2, ".png"), b);
    }
    // The default layout is a valid BMP. Each kind below spoils one property, so the alert can
    // only come from that one.
    BmpLayout layout;
    if (bmp == "info12") layout.infoSize = 12;
    // 296 is 0x128 and its low byte is 0x28, or 40, the usual header size. A reader that looked at
    // one byte only would accept it.
    if (bmp == "info296") layout.infoSize = 296;
    if (bmp == "bpp32") layout.bitsPerPixel = 32;
    if (bmp == "rle") layout.compression = 1;
    // A top-down BMP stores its height as a negative number, which is why this case expects the
    // wrong-size alert and not the corrupted one.
    if (bmp == "topdown") layout.topDown = true;
    if (bmp == "cut") layout.cutBytes = 7;
    if (bmp == "small")
        writeBytes(file(2, ".bmp"), makeBmp(Bytes(64 * 47 * 3, 9), 64, 47));
    else if (bmp == "noBM") {
        // Breaks the 'BM' signature and leaves the rest of the file valid.
        Bytes b = makeBmp(image, kCropW, kCropH);
        b[0] = 'P';
        writeBytes(file(2, ".bmp"), b);
    } else if (!bmp.empty())
        writeBytes(file(2, ".bmp"), makeBmp(image, kCropW, kCropH, layout));

    const Bytes dmrBefore = readBytes(dmr), dmdBefore = readBytes(dmd);
    std::vector<FrameRecord> tables(gFrameData, gFrameData + gFrameCount);
    EXPECT_FALSE(openImport(c.from, c.to));
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_EQ(alertLogText(), std::string(c.alert) + "\n");
    EXPECT_TRUE(readBytes(dmr) == dmrBefore);
    EXPECT_TRUE(readBytes(dmd) == dmdBefore);
    EXPECT_EQ(importLeft(dir + "/Demos/", "Imp"), std::vector<std::string>{});
    ASSERT_EQ(gFrameCount, (int)tables.size());
    // Compares whole records byte by byte, so a change in a field this test does not name is
    // caught as well.
    for (int i = 0; i < gFrameCount; i++)
        EXPECT_EQ(memcmp(&gFrameData[i], &tables[(size_t)i], sizeof(FrameRecord)), 0) << i;
}

// Also the alert for a damaged PNG when there is no BMP to fall back on.
const char kMissing[] =
    "Import file missing or corrupt\tCould not load 'Demos/Imp/2.png' or 'Demos/Imp/2.bmp'";
const char kPngSize[] = "Bad import file size\t'Imp/2.png' is the wrong size - it must be 64 wide and 48 tall";
const char kBmpSize[] = "Bad import file size\t'Imp/2.bmp' is the wrong size - it must be 64 wide and 48 tall";
const char kBmpBad[] = "Cannot import\t'Imp/2.bmp' appears to be corrupted";

// PngWrongSize has a good BMP beside it and is still refused: a readable PNG of the wrong size
// ends the search. A damaged PNG does not, and the last case shows it by getting the BMP's size
// alert.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportRefusal,
    ::testing::Values(
        Refusal{"NoFile", "2", "", "", "", kMissing},
        Refusal{"DamagedPng", "2", "", "garbage", "", kMissing},
        Refusal{"TruncatedPng", "2", "", "cut", "", kMissing},
        Refusal{"PngWrongSize", "2", "", "small", "good", kPngSize},
        Refusal{"BmpWrongSize", "2", "", "", "small", kBmpSize},
        Refusal{"TopDownBmp", "2", "", "", "topdown", kBmpSize},
        Refusal{"BmpInfoHeader12", "2", "", "", "info12", kBmpBad},
        Refusal{"BmpInfoHeaderLowByte40", "2", "", "", "info296", kBmpBad},
        Refusal{"Bmp32Bits", "2", "", "", "bpp32", kBmpBad},
        Refusal{"BmpCompressed", "2", "", "", "rle", kBmpBad},
        Refusal{"TruncatedBmp", "2", "", "", "cut", kBmpBad},
        Refusal{"NotABmp", "2", "", "", "noBM", kBmpBad},
        Refusal{"DamagedPngFallsBackToBmp", "2", "", "garbage", "small", kBmpSize}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.what); });

// The only file is 2.png, yet the cases starting at 4 and 8 expect range alerts, so a bad range is
// reported ahead of a missing file. Frames run from 0 to 7, which makes 8 the first number past
// the end.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ImportRefusal,
    ::testing::Values(
        Refusal{"NoFrom", "", "3", "good", "", "No 'From Frame#'\tPlease Enter a frame number in 'From frame#'"},
        Refusal{"HiddenFrom", "4", "5", "good", "",
                "Bad 'From Frame#'\t'From frame#' must be a visible frame"},
        Refusal{"FromPastTheEnd", "8", "", "good", "",
                "Bad 'From Frame#'\t'From frame#' must be a visible frame"},
        Refusal{"HiddenTo", "2", "4", "good", "", "Bad 'To Frame#'\t'To frame#' must be a visible frame"},
        Refusal{"ToBeforeFrom", "2", "1", "good", "",
                "Bad Frame#s\t'To frame#' must be equal to or greater than 'From frame#'"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.what); });

TEST_F(ImageImport, CancelLeavesEverythingAsItWas)
{
    ASSERT_TRUE(writeBytes(file(1, ".png"), makePng(painted(1, 1, 1, 2, 2), kCropW, kCropH)));
    const Bytes dmrBefore = readBytes(dmr);
    ASSERT_TRUE(openImport("1", ""));
    EXPECT_EQ(pressNamed("No, Cancel Import"), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_TRUE(readBytes(dmr) == dmrBefore);
    EXPECT_EQ(alertLogText(), "");
}

TEST_F(ImageImport, TheWorkingPageShowsProgressUntilDone)
{
    // The import button is never pressed here, so no worker runs and the test alone sets the
    // progress value.
    ASSERT_TRUE(writeBytes(file(1, ".png"), makePng(painted(1, 1, 1, 2, 2), kCropW, kCropH)));
    ASSERT_TRUE(openImport("1", ""));
    // A tick while the worker has not finished redraws the panel; one at
    // 1000 goes back to the editor.
    gProgressDecaPercent = 420;
    EXPECT_EQ(screenTick(), PAL_REDRAW);
    EXPECT_EQ(gpal_CurrentEventHandler, importImagehandler);
    gProgressDecaPercent = 1000;
    EXPECT_EQ(screenTick(), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
}

TEST_F(ImageImport, AnImportWithoutAWorkerThreadRunsOnTheWindowsThread)
{
    const Bytes image = painted(1, 20, 20, 30, 25);
    ASSERT_TRUE(writeBytes(file(1, ".png"), makePng(image, kCropW, kCropH)));
    ASSERT_TRUE(openImport("1", ""));
    // Makes the thread start fail, so the import has to run inside the button press itself.
    pal_TestFailThreadStarts(1);
    EXPECT_EQ(pressNamed("Yes, Import PNG"), PAL_REDRAW);
    // Switched back before the checks so that later thread starts work again.
    pal_TestFailThreadStarts(0);
    // Done before the first tick, which goes back to the editor.
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    EXPECT_EQ(screenTick(), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_TRUE(rebuilt(1) == image);
    expectSavedAndSound();
}

}  // namespace
