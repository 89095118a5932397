// The demo guide: one step per annotated frame (not for frames that only
// wait, nor for the hover frame after a mouseover), notes as the author's own HTML,
// pictures that decode to the frame with its red boxes, the screens from
// the demo start screen to the home screen, and a guide that cannot be
// written ending the editor.
#include <gtest/gtest.h>

#include <lodepng.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/home/home_screen.h"
#include "editor/package/guide_screens.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/package_screen_test.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"

namespace fs = std::filesystem;

namespace {

// Builds demo guides from a six-frame demo and checks the HTML text, the embedded pictures and the
// screens that lead to a guide. makeDemo fills the global frame, note and instruction tables so
// that three frames become steps; runGuide then sets the global package name and notes, calls
// doCreateGuide on the test's own thread and returns the page. The helpers pull the base64
// pictures out of that page and decode them to pixels for comparison with the recording. Failure
// tests run the same call in a child process and check that an earlier guide survives.
typedef std::vector<unsigned char> Bytes;

// Collects six bits per character and emits a byte whenever eight are ready. For "TQ==", T is 19
// and Q is 16: v is 1232 with 12 bits, and 1232 >> 4 gives 77, the letter M. The first character
// outside the alphabet, such as '=' padding, ends the input, and leftover bits are dropped.
Bytes base64Decode(const std::string& s)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    Bytes out;
    unsigned v = 0;
    int bits = 0;
    for (char c : s) {
        int x = value(c);
        if (x < 0) break;
        v = v << 6 | (unsigned)x;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Bits already emitted remain in v above the new byte; the cast cuts them off, and
            // unsigned shifts let the oldest ones fall out harmlessly.
            out.push_back((unsigned char)(v >> bits));
        }
    }
    return out;
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count as well: "aa"
    // is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The pictures of the guide in order, decoded to RGBA.
std::vector<Bytes> pictures(const std::string& html, unsigned* w, unsigned* h)
{
    // w and h end up with the size of the last picture, so a caller may use them for picture 0
    // only because one guide's pictures share the crop size.
    std::vector<Bytes> out;
    const std::string mark = "<IMG SRC=\"data:image/png;base64,";
    for (size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at + 1)) {
        const size_t from = at + mark.size();
        // The base64 text runs from the end of the mark to the closing quote of the attribute.
        Bytes png = base64Decode(html.substr(from, html.find('"', from) - from));
        unsigned char* px = nullptr;
        const unsigned error = lodepng_decode32(&px, w, h, png.data(), png.size());
        EXPECT_EQ(error, 0u) << "picture " << out.size();
        // A picture that does not decode has no pixels to read.
        if (error != 0 || px == nullptr) {
            // An empty entry holds the place, so picture i still belongs to step i + 1.
            out.emplace_back();
        } else {
            out.emplace_back(px, px + (size_t)*w * *h * 4);
        }
        free(px);
    }
    return out;
}

class Guide : public ::testing::Test {
public:
    std::string dir;
    WrittenDemo d;

    void SetUp() override
    {
        dir = packageTestFolder("guide");
        fs::create_directories(dir + "/Demo_Guides");
    }
    void TearDown() override
    {
        // A test that stopped early may leave the worker running; it gets until the deadline to
        // finish before the screen and timers go.
        screenWaitFor([] { return gProgressDecaPercent == 1000; }, kScreenDeadlineMs);
        pal_TestDetach();
        pal_DisableAllTimers();
    }

    void makeDemo(int cutCorners)
    {
        DemoWriterOptions opt;
        opt.frames = 6;
        opt.width = 48;
        opt.height = 32;
        opt.cutCorners = cutCorners;
        ASSERT_TRUE(demoWrite(dir, "Tour", opt, &d));
        // Steps: frame 0 (a click), frame 2 (a wait, then a click) and frame
        // 5 (a note slot not in use). Frame 1 only waits; frame 4 is the
        // hover frame after frame 3's mouseover.
        for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
        gFrameData[0].noteText = demoStoreNewTextValue("Press <b>Save</b> & \"go\"\nthen wait");
        gFrameData[1].noteText = demoStoreNewTextValue("Only waits");
        gFrameData[2].noteText = demoStoreNewTextValue("Wait, then click");
        gFrameData[4].noteText = demoStoreNewTextValue("Hover state");
        // A slot number other than 0 makes frame 5 a step even though no text is stored there; its
        // note comes out empty.
        gFrameData[5].noteText = 40000;
        gInstrCount = 0;
        gInstrData[gInstrCount++] = {0, -1, 'L', 12, 8, 20, 14};
        gInstrData[gInstrCount++] = {1, -1, 'T', 300, 0, 0, 0};
        gInstrData[gInstrCount++] = {2, -1, 'T', 300, 0, 0, 0};
        gInstrData[gInstrCount++] = {2, -1, 'L', 12, 8, 20, 14};
        // Frame 3 has no note and so gives no step, but its mouseover makes the next frame a hover
        // frame, which is why the note on frame 4 must not appear.
        gInstrData[gInstrCount++] = {3, -1, 'M', 12, 8, 20, 14};
        gInstrData[gInstrCount++] = {4, -1, 'L', 12, 8, 20, 14};
        gInstrData[gInstrCount++] = {5, 0, 'L', 12, 8, 20, 14};
        ASSERT_EQ(demoSaveDataFile(d.dmd.c_str()), 1);
    }

    std::string guidePath(const std::string& name)
    {
        // The name is used twice, for the guide's folder and for the file in it.
        return dir + "/Demo_Guides/" + name + "/" + name + ".html";
    }

    std::string runGuide(const char* name, const char* notes)
    {
        snprintf(gPackageName, sizeof gPackageName, "%s", name);
        snprintf(gPackageNotes, sizeof gPackageNotes, "%s", notes);
        // doCreateGuide does not make this folder and ends the editor when it is missing.
        fs::create_directories(dir + "/Demo_Guides/" + name);
        doCreateGuide();
        EXPECT_EQ(gProgressDecaPercent.load(), 1000);
        Bytes b = pkgTestRead(guidePath(name));
        return std::string(b.begin(), b.end());
    }
};

TEST_F(Guide, OneSectionAndPictureForEveryAnnotatedStep)
{
    makeDemo(0);
    ::testing::internal::CaptureStdout();
    // Every traced note stands between two plus signs, so the empty third note adds "++" and the
    // trace ends in three of them.
    const std::string html = runGuide("Tour Guide", "First line\nSecond <line>\nThird");
    // Each step's note is traced as converted: its line feeds as "<BR>".
    EXPECT_NE(::testing::internal::GetCapturedStdout().find(
                  "+Press <b>Save</b> & \"go\"<BR>then wait++Wait, then click+++"),
              std::string::npos);

    // Position 0, not merely found: the page must begin with these lines.
    EXPECT_EQ(html.find("<!DOCTYPE HTML>\r\n<HEAD>\r\n<META CHARSET=\"UTF-8\">\r\n"), 0u);
    EXPECT_NE(html.find("<TITLE>Tour Guide - Vantorile Demo Guide</TITLE>"), std::string::npos);
    EXPECT_NE(html.find("<H2>Tour Guide - Vantorile Demo Guide</H2>"), std::string::npos);
    // Notes are the author's HTML: only their line feeds change.
    EXPECT_NE(html.find("<BR><BR><BR><CENTER><H3>First line<BR>Second <line><BR>Third</H3></CENTER>"
                        "<BR><BR><BR>"),
              std::string::npos);
    // Six frames give three steps: 0, 2 and 5.
    EXPECT_EQ(countOf(html, "page-break-before:always;\">Step "), 3u);
    EXPECT_NE(html.find("Step 3</H3>"), std::string::npos);
    EXPECT_EQ(countOf(html, "<IMG SRC=\"data:image/png;base64,"), 3u);
    EXPECT_NE(html.find("Press <b>Save</b> & \"go\"<BR>then wait<BR><BR>"), std::string::npos);
    // Neither entity may appear, which shows that the note's tags and its bare ampersand went
    // through unescaped.
    EXPECT_EQ(html.find("&lt;"), std::string::npos);
    EXPECT_EQ(html.find("&amp;"), std::string::npos);
    EXPECT_NE(html.find("Wait, then click<BR><BR>"), std::string::npos);
    EXPECT_EQ(html.find("Only waits"), std::string::npos);
    EXPECT_EQ(html.find("Hover state"), std::string::npos);
    EXPECT_FALSE(pkgTestExists(guidePath("Tour Guide") + ".part"));

    // Step 1's picture: frame 0 inside the crop, its one (solid) red box.
    unsigned w = 0, h = 0;
    std::vector<Bytes> pics = pictures(html, &w, &h);
    ASSERT_EQ(pics.size(), 3u);
    ASSERT_EQ(w, (unsigned)gCropSize[2]);
    ASSERT_EQ(h, (unsigned)gCropSize[3]);
    // The click's corner in picture coordinates; with a crop starting at 6, 4 the point 12, 8
    // becomes 6, 4.
    const int bx = 12 - gCropSize[0], by = 8 - gCropSize[1];
    const Bytes& pic = d.rec.pictures[0];
    int differing = 0;
    for (unsigned y = 0; y < h; y++) {
        for (unsigned x = 0; x < w; x++) {
            const unsigned char* got = &pics[0][((size_t)y * w + x) * 4];
            // The recording covers the whole screen, so the crop offset is added back; its pixels
            // are B, G, R against the picture's RGBA.
            const unsigned char* want = &pic[((size_t)(y + gCropSize[1]) * d.rec.width + x + gCropSize[0]) * 3];
            EXPECT_EQ(got[3], 255);
            // The click measures 8 by 6, but the drawn box may cover 10 by 8 pixels from its
            // corner. These are left out of the comparison with the recording, though their alpha
            // is still checked.
            const bool onBox = (int)x >= bx && (int)x <= bx + 9 && (int)y >= by && (int)y <= by + 7;
            if (onBox) continue;
            if (got[0] != want[2] || got[1] != want[1] || got[2] != want[0]) differing++;
        }
    }
    EXPECT_EQ(differing, 0);
    const unsigned char* corner = &pics[0][((size_t)by * w + bx) * 4];
    EXPECT_EQ((corner[0] << 16) | (corner[1] << 8) | corner[2], 0xFF0000);
}

TEST_F(Guide, RoundedCornersLeaveSixteenTransparentPixels)
{
    makeDemo(1);
    unsigned w = 0, h = 0;
    std::vector<Bytes> pics = pictures(runGuide("Corners", ""), &w, &h);
    ASSERT_EQ(pics.size(), 3u);
    int clear = 0, clearOutsideCorners = 0;
    for (unsigned y = 0; y < h; y++) {
        for (unsigned x = 0; x < w; x++) {
            const unsigned char* p = &pics[0][((size_t)y * w + x) * 4];
            if (p[3] == 255) continue;
            EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
            clear++;
            // Distance from the nearer side edge, which folds the right half onto the left: in a
            // picture 36 wide, x = 35 gives 0.
            const unsigned fromEdge = x < w / 2 ? x : w - 1 - x;
            // Pixels cut from each end of the top four rows: 4 + 2 + 1 + 1 is 8 per corner, 16 for
            // the two top corners. The bottom corners stay square.
            const unsigned cut[4] = {4, 2, 1, 1};
            // The row test comes first because cut has entries for rows 0 to 3 only.
            if (y > 3 || fromEdge >= cut[y]) clearOutsideCorners++;
        }
    }
    EXPECT_EQ(clear, 16);
    EXPECT_EQ(clearOutsideCorners, 0);
}

TEST_F(Guide, PicturesAreShownAtMostTenTwentyFourWide)
{
    const struct {
        int cropWidth;
        // The expected width follows the crop at 36 and still at 1280, and becomes 1024 at 1440.
        const char* style;
    } cases[] = {{36, "width: 36px;"}, {1280, "width: 1280px;"}, {1440, "width: 1024px;"}};
    snprintf(gPackageName, sizeof gPackageName, "G");
    gPackageNotes[0] = 0;
    for (const auto& c : cases) {
        gCropSize[2] = c.cropWidth;
        // The temporary file is open for both writing and reading, and closing it deletes it.
        FILE* f = tmpfile();
        ASSERT_NE(f, nullptr);
        writeGuideSection(1, f);
        writeGuideSection(2, f);  // nothing
        // After the writes the file position equals the number of bytes written; the rewind then
        // moves back to the start and permits the switch to reading.
        std::string text((size_t)ftell(f), 0);
        rewind(f);
        ASSERT_EQ(fread(&text[0], 1, text.size(), f), text.size());
        fclose(f);
        EXPECT_NE(text.find(c.style), std::string::npos) << c.cropWidth;
        EXPECT_EQ(text.find("Step"), std::string::npos);
    }
}

TEST_F(Guide, ADemoWithoutNotesGivesTheTitlePageOnly)
{
    makeDemo(0);
    // Cleared in memory only and not saved: doCreateGuide takes the notes from the tables, not
    // from the demo file.
    for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
    const std::string html = runGuide("Plain", "");
    EXPECT_NE(html.find("<CENTER><H3></H3></CENTER>"), std::string::npos);
    EXPECT_EQ(html.find("Step"), std::string::npos);
    EXPECT_EQ(html.find("<IMG"), std::string::npos);
}

TEST_F(Guide, ScreensFromTheStartScreenToHome)
{
    makeDemo(0);
    // SetUp made this folder; removing it shows that opening the guide screen makes it again.
    fs::remove_all(dir + "/Demo_Guides");
    pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
    ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    screenPress(800, 550);  // "Demo Guide"
    ASSERT_EQ(gpal_CurrentEventHandler, demoGuideHandler);
    EXPECT_TRUE(fs::is_directory(dir + "/Demo_Guides"));

    // The dot makes the name unacceptable: one alert appears, and the screen stays open with its
    // OK button for another try.
    screenType(650, 135, "bad.name");
    screenPress(380, 550);  // "OK"
    EXPECT_EQ(gpal_CurrentEventHandler, demoGuideHandler);
    ASSERT_EQ(pkgTestAlerts().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the alert's title and
    // leaves its text open.
    EXPECT_EQ(pkgTestAlerts()[0].rfind("Bad Demo Name\t", 0), 0u);
    EXPECT_EQ(screenHit(380, 550), "OK");

    screenType(650, 135, "Quick Tour");
    screenType(700, 300, "Welcome");
    screenPress(380, 550);
    EXPECT_EQ(screenHit(380, 550), "");
    ASSERT_TRUE(screenTickUntil(demoGuideCompleteHandler, kScreenDeadlineMs));
    Bytes b = pkgTestRead(guidePath("Quick Tour"));
    const std::string html(b.begin(), b.end());
    EXPECT_NE(html.find("<CENTER><H3>Welcome</H3></CENTER>"), std::string::npos);
    EXPECT_EQ(countOf(html, "<IMG SRC="), 3u);

    screenPress(440, 540);  // "OK"
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    // Still just the alert for the refused name; the successful run added none.
    EXPECT_EQ(pkgTestAlerts().size(), 1u);
}

TEST_F(Guide, CancelGoesBackWithoutAGuide)
{
    makeDemo(0);
    pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
    screenPress(800, 550);
    ASSERT_EQ(gpal_CurrentEventHandler, demoGuideHandler);
    screenPress(500, 550);  // "Cancel"
    EXPECT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    // "Tour" is the demo's own name; opening the screen and cancelling must not leave a folder for
    // it.
    EXPECT_FALSE(fs::exists(dir + "/Demo_Guides/Tour"));
}

// A guide that cannot be written ends the editor with the path; an earlier
// guide of that name is left whole.
TEST_F(Guide, AGuideThatCannotBeWrittenEndsTheEditor)
{
    makeDemo(0);
    fs::create_directories(dir + "/Demo_Guides/Kept");
    pkgTestWrite(guidePath("Kept"), {'o', 'l', 'd'});
    // Without write permission on the folder no new file can be created in it, while the old guide
    // remains readable for the check below.
    fs::permissions(dir + "/Demo_Guides/Kept", fs::perms::owner_read | fs::perms::owner_exec);
    snprintf(gPackageName, sizeof gPackageName, "Kept");
    FILE* probe = fopen((dir + "/Demo_Guides/Kept/probe").c_str(), "wb");  // root ignores modes
    const bool writable = probe != nullptr;
    if (probe) fclose(probe);
    // Where the probe could be written the permissions have no effect, so this half is skipped and
    // the missing folder below still tests the failure.
    if (!writable) {
        EXPECT_EXIT(doCreateGuide(), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"Exiting...\tUnexpected PG2-002 - '" +
                                                            guidePath("Kept") + "'"});
        EXPECT_EQ(pkgTestRead(guidePath("Kept")), (Bytes{'o', 'l', 'd'}));
    }
    // Write permission is restored so that the folder can be emptied and removed later.
    fs::permissions(dir + "/Demo_Guides/Kept", fs::perms::owner_all);

    snprintf(gPackageName, sizeof gPackageName, "Missing");
    // The first half may have logged its own alert, and the comparison below expects exactly one.
    pkgTestUseAlertLog(dir);
    EXPECT_EXIT(doCreateGuide(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(),
              std::vector<std::string>{"Exiting...\tUnexpected PG2-002 - '" + guidePath("Missing") + "'"});
}

// A step whose frame the recording cannot give is no step of another
// frame's picture: the guide is not written and the alert names the frame.
TEST_F(Guide, AFrameThatCannotBeRebuiltStopsTheGuideAndIsNamed)
{
    makeDemo(0);
    pkgTestUseAlertLog(dir);
    fs::create_directories(dir + "/Demo_Guides/Kept");
    pkgTestWrite(guidePath("Kept"), {'o', 'l', 'd'});
    // The recording ends inside frame 2's record.
    fs::resize_file(d.dmr, (uintmax_t)gFrameData[2].recordOffset + 20);
    snprintf(gPackageName, sizeof gPackageName, "Kept");
    snprintf(gPackageNotes, sizeof gPackageNotes, "Notes");
    EXPECT_EXIT(doCreateGuide(), ::testing::ExitedWithCode(0), "");
    // The alert gives the frame's number from the table, which need not equal its index.
    const std::string want = "Damaged Recording\tFrame #" +
                             std::to_string(gFrameData[2].frameNumber) +
                             " cannot be rebuilt from the recording";
    EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{want});
    EXPECT_EQ(pkgTestRead(guidePath("Kept")), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(pkgTestExists(guidePath("Kept") + ".part"));
}

}  // namespace
