// The HTML5 page written from a generated demo: its frames, composed from
// the run table and the PNG strips as the page script does, are the rebuilt
// frames; the head, settings, sections and body elements are in place; the
// behaviour table wires each frame; texts of the demo cannot break out of
// the script or the title; failures leave no page behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/package/html5_data.h"
#include "editor/package/html5_page.h"
#include "editor/package/html5_settings.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "html5_page_reader.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace fs = std::filesystem;

namespace {

using namespace html5test;

// Takes events and does nothing with them. It is there so that markNameField has a handler to
// attach.
int idleHandler(PalEvent*, char*)
{
    return 1;
}

// The page writer takes its input from globals, so a test works in steps: makeDemo fills the demo,
// the test edits gFrameData, gInstrData, gPackageNotes or gHtml5Settings,
// buildStackAndLinePointerFiles makes the row data, and writePage writes the page and reads it
// back. The tests that expect a failure call writeHTML5v3File themselves, since it ends the
// process then.
class Html5Page : public ::testing::Test {
protected:
    std::string dir;
    WrittenDemo d;

    void SetUp() override
    {
        pal_InitPAL();
        dir = demoTestDir("html5_page");
        pkgTestMakeSystemFiles(dir);
        pkgTestUseAlertLog(dir);
        // Globals outlive a test when several run in one process, so notes and settings are put
        // back here. EmptySplashNotesGiveNoLines counts on the empty notes, and
        // WithoutAPropertyThePageHasNoAnalytics on the default settings.
        gPackageNotes[0] = 0;
        html5SettingsDefaults(&gHtml5Settings);
    }
    void TearDown() override { pal_TestDetach(); }

    // The recording is 48 by 32 pixels, while the page shows the cropped 36 by 24: with the crop
    // at left 6 and top 4, 6 columns also go on the right and 4 rows at the bottom. The expected
    // box positions and frame sizes depend on these numbers.
    void makeDemo(int frames = 6)
    {
        DemoWriterOptions opt;
        opt.frames = frames;
        opt.width = 48;
        opt.height = 32;
        opt.seed = 3;
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_TRUE(demoWrite(dir, "Tour", opt, &d));
    }

    // The package name serves twice, as the folder and as the file name, so "Tour" gives
    // Demo_Packages/Tour/Tour.html.
    std::string pagePath(const std::string& name) { return dir + "/Demo_Packages/" + name + "/" + name + ".html"; }

    // The name reaches the writer through gPackageName, not as an argument. It sets the path and
    // the name in the script, while the title comes from the field set by markNameField.
    std::string writePage(const char* name)
    {
        snprintf(gPackageName, sizeof gPackageName, "%s", name);
        writeHTML5v3File();
        return readText(pagePath(name));
    }

    // The title comes from the name field of the packaging screen.
    void markNameField(const char* text)
    {
        pal_TestAttachHandler(900, 600, idleHandler);
        PalRect r = {320, 179, 345, 18};
        pal_MarkTextEditRect("PackageNameEditBox", &r, text, 49, 0xFFFFFF);
    }

    // Gives the expected pixels of frame n, rebuilt straight from the recording with the offsets
    // the demo writer noted, so the page's own data plays no part. The buffer holds three bytes
    // per pixel: 36 * 24 * 3 = 2592 for the demos made here.
    std::vector<unsigned char> rebuilt(int n)
    {
        PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
        std::vector<unsigned char> rgb((size_t)crop.w * crop.h * 3);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_GE(demoRecframeCroppedToMembuff(d.dmr.c_str(), d.rec.lastFull[(size_t)n], d.rec.offsets[(size_t)n],
                                               &crop, rgb.data(), 3, 0),
                  0);
        return rgb;
    }

    // Writes the behaviour table alone, without a page around it, so that it can be compared
    // whole. No row pool files are needed for it.
    std::string behaviourText()
    {
        std::string path = dir + "/behaviour.txt";
        // Binary mode keeps the line ends as written; text mode on Windows would turn "\r\n" into
        // "\r\r\n".
        FILE* f = fopen(path.c_str(), "wb");
        writeFrameBehavior(f);
        // Closing flushes the buffered text, so it has to come before the file is read back.
        fclose(f);
        return readText(path);
    }
};

TEST_F(Html5Page, FramesComposeToTheRebuiltFrames)
{
    makeDemo(8);
    // The page writer reads the files made here; without them it ends with an alert, as
    // FailedPageLeavesTheEarlierPageWhole shows.
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    const std::string page = writePage("Tour Page");
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    // The page is written under the ".part" name and takes its real name when finished, so none
    // may be left over after a success.
    EXPECT_FALSE(pkgTestExists(pagePath("Tour Page") + ".part"));

    // The page's own strips, and the same data cut into strips of 5 rows so
    // that runs cross strip boundaries.
    std::string small = dir + "/small.txt";
    FILE* f = fopen(small.c_str(), "wb");
    // Both calls need the same strip height: the run table refers to rows inside the strips, and a
    // table cut for another height would point at the wrong ones.
    outputImageLinesData(f, 5);
    outputImagePngData(f, 5);
    fclose(f);
    const std::string smallText = readText(small);

    for (const std::string* text : {&page, &smallText}) {
        const std::vector<std::string> table = runTable(*text);
        const auto images = strips(*text);
        // The table holds one entry per frame. A wrong size stops the test before the loop uses
        // it.
        ASSERT_EQ((int)table.size(), gFrameCount);
        for (int n = 0; n < gFrameCount; n++) {
            std::vector<unsigned char> got;
            ASSERT_TRUE(composeFrame(table, images, (size_t)n, gCropSize[2], &got)) << "frame " << n;
            // Comparing inside EXPECT_TRUE keeps pixel bytes out of the failure message, which
            // names the frame instead.
            EXPECT_TRUE(got == rebuilt(n)) << "frame " << n;
        }
    }
    // Makes sure that the second pass really had boundaries to cross: three strips of at most 5
    // rows mean at least 11 rows.
    EXPECT_GT(strips(smallText).size(), 2u);
}

TEST_F(Html5Page, HeadSettingsSectionsAndBody)
{
    makeDemo(5);
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    markNameField("Tour Page");
    // A property identifier is what brings the analytics tag into the page; the counts at the end
    // of this test depend on it.
    snprintf(gHtml5Settings.propertyId, sizeof gHtml5Settings.propertyId, "UA-12345678-1");
    const std::string page = writePage("Tour Page");

    for (size_t k = 0; k < page.size(); k++) {
        if (page[k] != '\n') continue;
        // The k > 0 test comes first so that a line end at the very start does not read before the
        // text. ASSERT stops at the first bad line instead of reporting every one.
        ASSERT_TRUE(k > 0 && page[k - 1] == '\r') << "a line ends LF alone at " << k;
    }

    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // page begins with this text.
    EXPECT_EQ(page.rfind("<!DOCTYPE HTML>\r\n<HEAD>\r\n<META CHARSET=\"UTF-8\">\r\n"
                         "<TITLE>Tour Page - Vantorile</TITLE>\r\n",
                         0),
              0u);
    const char* settings[] = {
        "var gNoteSizeMultFactor = 0.80 ; // scales the speaker notes def=0.80",
        "var gSpeakerNoteOpacity = 0.85 ; // value between 0.0 (transparent) and 1.0 (solid)",
        "var gWindowPad = 4 ; // leave at least 4 pixels on each side of the canvas",
        "var gHintTopHeight = 50 ; // number of pixels at top where click will give a hint",
        "var gDemoFont = \"Trebuchet MS\" ; // font for splash and help",
        "var gSplashBackground = \"#000000\" ; // background color for splash screen",
        "var gSplashFontColor = \"#FFFFFF\" ; // font color for splash screen",
        "var gSplashLinkColor = \"#DADF11\" ; // font color for splash screen link",
        "var gHideSplashPage = 0 ; // 1=start demo without showing splash page",
        "var gHideMode = 0 ; // 0 (cover image), 1 (tab on image) show 2=well below image (present mode)",
        "var gLockDemoMode = 0 ; // 0 (no lock), 1 (lock to Tablet) 2=(lock to Desktop)",
        "var gScaleMode = 1 ; // 0=fully responsive, 1=desktop has 1.0 scale affinity, 2=desktop always 1.0",
        "var gDisableClickHints = 0 ; // 1 disables hints, any other value enables",
        "var gLoadAttemptTimeout = 10 ; // approx # of seconds to wait until fatal 'slow load' message",
        "var gEnoughImgLoadNum = 0 ; // png # that must be loaded before user can proceed",
    };
    size_t at = page.find("<SCRIPT>\r\n");
    ASSERT_NE(at, std::string::npos);
    for (const char* s : settings) {
        // The line ends on both sides make the whole line match, its trailing comment included.
        // Each search starts at the top of the page, so neighbouring settings can share a line
        // end.
        size_t p = page.find(std::string("\r\n") + s + "\r\n");
        EXPECT_NE(p, std::string::npos) << s;
        // If a setting is missing, p is npos, which passes this check but then becomes the mark
        // that later settings cannot exceed. Look at the first failure; those after it may only
        // follow from it.
        EXPECT_GT(p, at) << "settings in order, inside the first script: " << s;
        at = p;
    }

    // The sections in their order, the strips last.
    const char* order[] = {
        ".hotSpot { position:absolute ; z-index:9 ; border:2px dotted #FF0000 ; display:none ; cursor:pointer ; }",
        "function setFrameBehavior(fnum",
        "function checkBrowserOkay()",
        "function loadFrame(prevfnum, fnum)",
        "function drawSplashOnCanvas(sType)",
        "</SCRIPT>\r\n</HEAD>\r\n<BODY onkeydown=\"handleKeypress(event) ;\">\r\n<SCRIPT>\r\n",
        "ga(\"send\", \"event\", \"Tour Page\", \"Load\") ;",
        "<DIV ID='DefStart'><H2> &nbsp; Loading...</H2></DIV>",
        "<CANVAS ID='imgCan'",
        "<CANVAS ID='bufCan'",
        "<DIV ID='spkrNotesTab' CLASS='spkrNotes'><DIV ID='sntt'",
        "<DIV ID='spkrNotes' CLASS='spkrNotes'></DIV>",
        "-webkit-tap-hightlight-color:rgba(0,0,0,0);",
        "<DIV ID='hs1' CLASS='hotSpot'></DIV>\r\n<DIV ID='iLookup' style=\"display:none;\">",
        "</DIV>\r\n<SCRIPT>\r\n",
        "function startInit()",
        "var gFrameSizeX = 36 ;\r\nvar gFrameSizeY = 24 ;\r\nvar gMaxHScount = 2 ;\r\n",
        ("setTimeout(\"startInit()\", 500) ;\r\n</SCRIPT>\r\n<DIV ID='pngDat' style=\"display:none;\">\r\n<IMG ID='pAA' "
         "SRC=\"data:image/png;base64,"),
    };
    at = 0;
    for (const char* s : order) {
        // The search goes on from the last match. A missing section leaves that position alone, so
        // one miss does not make the later sections fail too.
        size_t p = page.find(s, at);
        EXPECT_NE(p, std::string::npos) << "missing or out of order: " << s;
        if (p != std::string::npos) at = p;
    }
    // The expected ending is 10 characters long: 6 for the closing tag and 4 for two line ends.
    EXPECT_EQ(page.substr(page.size() - 10), "</DIV>\r\n\r\n") << "the page ends with the strips";

    // The analytics tag: fetched over TLS, no cookies or storage, a page
    // view, "Load" once in the body and "Start" in loadFrame.
    EXPECT_NE(page.find("\"https://"), std::string::npos);
    EXPECT_EQ(page.find("\"http://"), std::string::npos);
    // The tag is in the page twice, in the body and in loadFrame, so its own statements count 2
    // while the "Start" event counts 1.
    EXPECT_EQ(count(page, "{ cookieDomain: \"none\", storage: \"none\" }"), 2);
    EXPECT_EQ(count(page, "ga(\"set\", \"checkProtocolTask\", function() {}) ;"), 2);
    EXPECT_EQ(count(page, "ga(\"send\", \"pageview\") ;"), 2);
    EXPECT_EQ(count(page, "ga(\"send\", \"event\", \"Tour Page\", \"Start\") ;"), 1);
}

// No property identifier (the default): no analytics tag, no analytics
// statement in loadFrame, nothing for the viewer's browser to fetch.
TEST_F(Html5Page, WithoutAPropertyThePageHasNoAnalytics)
{
    makeDemo(3);
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    const std::string page = writePage("Quiet");

    for (const char* s : {"ga(", "GoogleAnalyticsObject", "analytics", "https://", "http://", "UA-"})
        EXPECT_EQ(page.find(s), std::string::npos) << s;
    std::string lower = page;
    // Going through unsigned char matters because tolower is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)tolower(c); });
    EXPECT_EQ(count(lower, "</script"), 2) << "the head script and the fixed functions only";
    // With no analytics script between them, the first body element follows the BODY tag directly.
    EXPECT_NE(page.find("<BODY onkeydown=\"handleKeypress(event) ;\">\r\n<DIV ID='DefStart'>"), std::string::npos);
    // loadFrame still ends properly: its history push, then the function's end.
    EXPECT_NE(page.find("      gHistoryCount++ ;\r\n    }\r\n  }\r\n}\r\n"), std::string::npos);
    EXPECT_NE(page.find("  var splashFoot = \"Made with Vantorile\" ;"), std::string::npos);
}

// Values read from the settings file go into the page as they were read.
TEST_F(Html5Page, SettingsFromTheFileReachThePage)
{
    makeDemo(3);
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    // The first line has spaces around its equals sign and the others have none; the page must
    // show the identifier without them.
    ASSERT_TRUE(writeText(dir + "/zVantorileSystemFiles/html5.conf",
                          "analytics_property_id = UA-4242-7\n"
                          "analytics_script_url=https://stats.example.org/a.js\n"
                          "splash_footer=From the Tours team\n"));
    // Has to run after the file is written and before the page is made, as it replaces the
    // defaults from SetUp.
    html5LoadSettings();
    const std::string page = writePage("Told");
    EXPECT_EQ(count(page, "  })(window, document, \"https://stats.example.org/a.js\", \"ga\") ;"), 2);
    EXPECT_EQ(count(page, "  ga(\"create\", \"UA-4242-7\", { cookieDomain: \"none\", storage: \"none\" }) ;"), 2);
    EXPECT_NE(page.find("  if (fnum == gHomeFrame) {\r\n  (function(w, d, src, name) {"), std::string::npos);
    EXPECT_NE(page.find("  var splashFoot = \"From the Tours team\" ;"), std::string::npos);
    EXPECT_TRUE(pkgTestAlerts().empty());
}

// Compares the whole table as one text, so statement order and spacing count too. A target of -1
// leads to the next frame: frame 0 loads 1, frame 2 loads 3.
TEST_F(Html5Page, BehaviourTableWiresEachFrame)
{
    makeDemo(5);
    for (int i = 0; i < 5; i++) {
        gFrameData[i].noteText = 0;
        // Numbers that differ from the index show which one is used where: the condition tests the
        // index 0, and the comment behind it shows 100.
        gFrameData[i].frameNumber = 100 + i;
    }
    // Two line breaks in a row become two BR tags, while the single one in frame 3's note becomes
    // a space.
    gFrameData[0].noteText = demoStoreNewTextValue("\"yes\"\n\nThen");
    gFrameData[1].nameText = demoStoreNewTextValue("Mouseover");
    gFrameData[3].noteText = demoStoreNewTextValue("a\nb");
    gInstrCount = 0;
    // Boxes are given as left, top, right and bottom in recording pixels, whereas the page wants
    // position and size inside the crop. For 16, 14, 26, 24 that is 16-6=10, 14-4=10, 26-16=10 and
    // 24-14=10.
    auto add = [](int frame, int target, int type, int l, int t, int r, int b) {
        gInstrData[gInstrCount++] = InstrRecord{frame, target, type, l, t, r, b};
    };
    // Crop left 6, top 4.
    add(0, 3, 'L', 16, 14, 26, 24);
    // A 'T' record carries its delay in the field that holds the left edge of a box, so 891 ends
    // up in setTimeout.
    add(0, -1, 'T', 891, 0, 0, 0);
    // A second click box on the same frame adds nothing to the expected text; the first one, with
    // target 3, is wired.
    add(0, -1, 'L', 16, 14, 26, 24);
    add(1, -1, 'M', 26, 8, 36, 16);
    add(2, -1, 'L', 26, 8, 36, 16);
    // Shares its box with the 'L' record before it, so the box is placed once, at 26-6=20 and
    // 8-4=4 with size 10 by 8. Leaving it loads the explicit target 1, while a click loads the
    // next frame.
    add(2, 1, 'E', 26, 8, 36, 16);
    add(3, -1, 'T', 500, 0, 0, 0);
    // A 'K' record places no box. In mode 1 a timer of 100 moves on; in mode 2 the target and
    // source frames are stored instead.
    add(3, -1, 'K', 0, 0, 0, 0);
    add(4, 0, 'L', 16, 14, 26, 24);
    // This box lies outside the crop (1-6=-5, 1-4=-3) and is also the second click box of its
    // frame; nothing of it appears in the expected text.
    add(4, -1, 'L', 1, 1, 2, 2);

    const std::string text = behaviourText();
    const std::string want =
        "\r\nfunction setFrameBehavior(fnum,hs1)\r\n{\r\n\r\n  var snText ;\r\n\r\n"
        "  if (fnum==0) { //100\r\n"
        "    snText=\"\\\"yes\\\"<BR><BR>Then\" ;\r\n"
        "    setSpeakerNotes(snText) ;\r\n"
        "    positionRedBox(hs1,10,10,10,10) ;\r\n"
        "    hs1.onclick=function() { loadFrame(0,3) ; } ;\r\n"
        "    setTimeout(\"loadFrame(0,1)\",891) ;\r\n"
        "    gSkipTo=3 ;\r\n"
        "  }\r\n"
        "  if (fnum==1) { //101\r\n"
        "    setSpeakerNotes(\"\") ;\r\n"
        "    positionRedBox(hs1,20,4,10,8) ;\r\n"
        "    if (gDemoMode==1) hs1.onclick=function() { loadFrame(1,2) ; } ;\r\n"
        "    if (gDemoMode==2) hs1.onmouseover=function() { loadFrame(1,2) ; } ;\r\n"
        "  }\r\n"
        "  if (fnum==2) { //102\r\n"
        "    setSpeakerNotes(\"\") ;\r\n"
        "    positionRedBox(hs1,20,4,10,8) ;\r\n"
        "    if (gDemoMode==1) setTimeout(\"loadFrame(2,3)\",400) ;\r\n"
        "    if (gDemoMode==2) hs1.onclick=function() { loadFrame(2,3) ; } ;\r\n"
        "    if (gDemoMode==2) hs1.onmouseleave=function() { loadFrame(2,1) ; } ;\r\n"
        "  }\r\n"
        "  if (fnum==3) { //103\r\n"
        "    snText=\"a b\" ;\r\n"
        "    setSpeakerNotes(snText) ;\r\n"
        "    setTimeout(\"loadFrame(3,4)\",500) ;\r\n"
        "    if (gDemoMode==1) setTimeout(\"loadFrame(3,4)\",100) ;\r\n"
        "    if (gDemoMode==2) { gKtypeTarget=4 ; gKtypeSource=3 ; }\r\n"
        "  }\r\n"
        "  if (fnum==4) { //104\r\n"
        "    snText=\"End of Demo\" ;\r\n"
        "    setSpeakerNotes(snText) ;\r\n"
        "    positionRedBox(hs1,10,10,10,10) ;\r\n"
        "    hs1.onclick=function() { loadFrame(4,0) ; } ;\r\n"
        "    gSkipTo=0 ;\r\n"
        "  }\r\n"
        "}\r\n\r\n";
    EXPECT_EQ(text, want);
}

TEST_F(Html5Page, DemoWithoutHotspotsStillHasTwoBoxesForTheSplash)
{
    makeDemo(3);
    for (int i = 0; i < 3; i++) gFrameData[i].noteText = 0;
    // Drops the generated instructions, so that the timer added next is the only one and no frame
    // has a box.
    gInstrCount = 0;
    gInstrData[gInstrCount++] = InstrRecord{0, -1, 'T', 300, 0, 0, 0};
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    const std::string page = writePage("Plain");
    // Without boxes the function loses its hs1 parameter, yet the page still declares two boxes
    // and creates hs2 and hs1.
    EXPECT_NE(page.find("function setFrameBehavior(fnum)\r\n"), std::string::npos);
    EXPECT_NE(page.find("var gMaxHScount = 2 ;"), std::string::npos);
    EXPECT_NE(page.find("<DIV ID='hs2' CLASS='hotSpot'></DIV>\r\n<DIV ID='hs1' CLASS='hotSpot'></DIV>\r\n"),
              std::string::npos);
    EXPECT_EQ(page.find("hs3"), std::string::npos);
    EXPECT_NE(page.find("  if (fnum==2) { //2\r\n    snText=\"End of Demo\" ;\r\n    setSpeakerNotes(snText) ;\r\n"
                        "    gSkipTo=-9 ;\r\n  }\r\n"),
              std::string::npos);
    EXPECT_NE(page.find("  if (fnum==1) { //1\r\n  }\r\n"), std::string::npos) << "nothing to do on frame 1";
}

TEST_F(Html5Page, TextsOfTheDemoCannotBreakTheScriptOrTheTitle)
{
    makeDemo(3);
    // The last three bytes are U+2028 in UTF-8, a line separator that older JavaScript does not
    // accept inside a string literal. The page must carry it as an escape, and the "\r\n" before
    // "next" as one space.
    gFrameData[0].noteText = demoStoreNewTextValue("Say \"hi\" \\ </script><!-- & <b>x</b>\r\nnext\xE2\x80\xA8");
    snprintf(gPackageNotes, sizeof gPackageNotes, "%s", "yes\n\nThen \"quoted\" \\ </SCRIPT>\r\n");
    markNameField("A<b>&\"'");
    snprintf(gHtml5Settings.propertyId, sizeof gHtml5Settings.propertyId, "UA-12345678-1");
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    const std::string page = writePage("It's");

    EXPECT_NE(page.find("<TITLE>A&lt;b&gt;&amp;&quot;&#39; - Vantorile</TITLE>"), std::string::npos);
    EXPECT_NE(page.find("    snText=\"Say \\\"hi\\\" \\\\ <\\/script><\\!-- & <b>x<\\/b> next\\u2028\" ;\r\n"),
              std::string::npos);
    // The notes split at each line break, and the "\r" is dropped. The break at the very end
    // leaves an empty fourth line, hence a count of 4.
    EXPECT_NE(page.find("    var noteLineCount=4 ; var nLines=[] ; var i ;\r\n"
                        "    nLines[0]=\"yes\" ;\r\n"
                        "    nLines[1]=\"\" ;\r\n"
                        "    nLines[2]=\"Then \\\"quoted\\\" \\\\ <\\/SCRIPT>\" ;\r\n"
                        "    nLines[3]=\"\" ;\r\n"),
              std::string::npos);
    EXPECT_NE(page.find("  var packageName = \"It\\'s\" ;"), std::string::npos);
    EXPECT_NE(page.find("ga(\"send\", \"event\", \"It\\'s\", \"Load\") ;"), std::string::npos);

    // Only the page's own script elements end: the closing head script, the
    // analytics tag and the fixed functions.
    std::string lower = page;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)tolower(c); });
    EXPECT_EQ(count(lower, "</script"), 3);
    // "<!--" inside a script can change where an HTML parser sees that script end, so the note's
    // copy has to appear with a backslash in it.
    EXPECT_EQ(count(lower, "<!--"), 0);
}

TEST_F(Html5Page, EmptySplashNotesGiveNoLines)
{
    makeDemo(2);
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    const std::string page = writePage("Quiet");
    // The next statement follows the count directly, which shows that no nLines entry is written.
    EXPECT_NE(page.find("    var noteLineCount=0 ; var nLines=[] ; var i ;\r\n  var can"), std::string::npos);
}

TEST_F(Html5Page, FailedPageLeavesTheEarlierPageWhole)
{
    makeDemo(2);
    fs::create_directories(dir + "/Demo_Packages/Tour");
    ASSERT_TRUE(writeText(pagePath("Tour"), "earlier page"));
    // No row pool files: the run table cannot be read.
    snprintf(gPackageName, sizeof gPackageName, "Tour");
    // EXPECT_EXIT runs the call in a child process, so the test survives the exit. What the child
    // did is visible only through files, such as the alert log and the page folder. The exit code
    // is 0 even though the page failed, so the alert is what tells the failure.
    EXPECT_EXIT(writeHTML5v3File(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(), std::vector<std::string>{"PNGstack Fail\tPs Error 002"});
    EXPECT_EQ(readText(pagePath("Tour")), "earlier page");
    EXPECT_FALSE(pkgTestExists(pagePath("Tour") + ".part"));
}

TEST_F(Html5Page, PageThatCannotBeOpenedEndsTheProgram)
{
    makeDemo(2);
    fs::create_directories(dir + "/Demo_Packages");
    // A plain file with the package's name keeps its folder from being made. The row pool files
    // are not built here either, but the alert is the one for opening the page, so that step fails
    // first.
    ASSERT_TRUE(writeText(dir + "/Demo_Packages/Blocked", "a file where the folder goes"));
    snprintf(gPackageName, sizeof gPackageName, "Blocked");
    EXPECT_EXIT(writeHTML5v3File(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(),
              std::vector<std::string>{"Exiting...\tUnexpected PH2-002 - '" + pagePath("Blocked") + "'"});
}

TEST_F(Html5Page, PageThatCannotTakeItsNameEndsTheProgram)
{
    makeDemo(2);
    // The row data has to be there so that writing gets as far as the final renaming, which the
    // folder of that name then stops.
    ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
    fs::create_directories(pagePath("Taken"));  // a folder where the page goes
    snprintf(gPackageName, sizeof gPackageName, "Taken");
    EXPECT_EXIT(writeHTML5v3File(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(pkgTestAlerts(),
              std::vector<std::string>{"Exiting...\tUnexpected PH2-003 - '" + pagePath("Taken") + "'"});
    // The finished text is removed as well when it cannot take its name.
    EXPECT_FALSE(pkgTestExists(pagePath("Taken") + ".part"));
}

}  // namespace
