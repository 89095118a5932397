// Pasting a section of one demo into another as a new demo: the list offers
// only demos of the same crop size, the worker's phases end at 99, the new
// demo holds the target's head, the section and the target's tail, each
// frame rebuilding to the crop of its source frame, and the temporary demos
// are gone. Bad frame numbers and names stop the worker with their codes and
// alerts before anything is written; the target and the source never change.
#include <set>

#include "editor/edit/frame_table_edits.h"
#include "editor/home/demo_list.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "editor/screens.h"
#include "library_fixture.h"
#include "support/screen_drive.h"

using namespace libtest;

namespace {

const int W = 64, H = 48;  // default crop: 8, 6, 48 x 36

struct SourceFrame {
    char demo;       // 'T' or 'S'
    int64_t number;  // its frame number there
};

class Paste : public LibraryTest {
protected:
    WrittenDemo t, s;

    // T: 6 frames with frame 4 hidden; S: 5 frames; both of one crop size.
    void makeDemos()
    {
        t = makeDemo("Target", 6, W, H, 41);
        ASSERT_EQ(hideFrameAndRemoveInstructions(-1, 4).index, 4);
        ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
        s = makeDemo("Source", 5, W, H, 42);
    }

    // On the paste screen opened over Target: Source, its frames from..to
    // pasted after the target's frame at, as a new demo of that name, OK.
    void pasteOnScreen(const char* from, const char* to, const char* at, const char* name)
    {
        screenPress(450, 130);
        screenType(330, 208, from);
        screenType(505, 208, to);
        screenType(360, 348, at);
        screenType(600, 431, name);
        screenPress(450, 536);
    }

    void fillForm(const std::string& source, int from, int to, int after, const std::string& name)
    {
        pal_UnmarkAllClickableRects();
        markField("FromFromFrameEditBox", std::to_string(from));
        markField("FromToFrameEditBox", std::to_string(to));
        markField("ToFollowFrameEditBox", std::to_string(after));
        markField("NewDemoNameEditBox", name);
        markField("PasteFromDemoStoreBox", source);
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Target");
    }

    std::set<std::string> demosEntries()
    {
        std::set<std::string> out;
        for (auto& e : fs::directory_iterator(dir + "/Demos")) out.insert(e.path().filename().string());
        return out;
    }

    // The new demo's frames against the frames they came from.
    void expectPasted(const std::string& name, const std::vector<SourceFrame>& want)
    {
        ASSERT_TRUE(loadDemo(name));
        EXPECT_EQ(demoCheckFolder(dir, name), std::vector<std::string>{});
        ASSERT_EQ(gFrameCount, (int)want.size());
        const std::string dmr = demoFile(name, ".DMR");
        for (int i = 0; i < gFrameCount; i++) {
            const GenRecording& g = want[i].demo == 'T' ? t.rec : s.rec;
            EXPECT_EQ(rebuildFrame(dmr, i, 48, 36), cropOf(g.pictures[want[i].number], W, 8, 6, 48, 36))
                << "frame " << i << " from " << want[i].demo << want[i].number;
        }
        for (const std::string& e : demosEntries()) EXPECT_NE(e[0], '.') << "left by the paste: " << e;
    }
};

TEST_F(Paste, ListFormAndProgressLeadToTheNewDemo)
{
    makeDemos();
    makeDemo("Smaller", 3, 40, 30, 43);
    const auto target = snapshotFolder(demoDir("Target"));
    const auto source = snapshotFolder(demoDir("Source"));

    snprintf(gCurrDemoName, sizeof gCurrDemoName, "Target");
    pal_TestAttachHandler(900, 600, pasteDemoSectionHandler);
    EXPECT_EQ(screenHit(450, 130), "Source");  // the only demo of the target's size
    EXPECT_EQ(screenHit(450, 160), "");
    EXPECT_EQ(screenHit(450, 585), "<Quit>");

    gPcropCombineProgress[0] = -100;
    pasteOnScreen("1", "3", "2", "Pasted Demo");
    ASSERT_TRUE(screenWaitFor([] { return gPcropCombineProgress[0] == 99; }, kScreenDeadlineMs));
    EXPECT_EQ(screenTick(), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    EXPECT_EQ(alertLogText(), "");

    expectPasted("Pasted Demo", {{'T', 0}, {'T', 1}, {'T', 2}, {'S', 1}, {'S', 2}, {'S', 3},
                                 {'T', 3}, {'T', 5}});
    EXPECT_EQ(snapshotFolder(demoDir("Target")), target);
    EXPECT_EQ(snapshotFolder(demoDir("Source")), source);
}

TEST_F(Paste, AfterTheLastFrameAndOneFrameSections)
{
    makeDemos();
    struct {
        int from, to, after;
        const char* name;
        std::vector<SourceFrame> want;
    } cases[] = {
        {0, 4, 5, "At The End", {{'T', 0}, {'T', 1}, {'T', 2}, {'T', 3}, {'T', 5},
                                 {'S', 0}, {'S', 1}, {'S', 2}, {'S', 3}, {'S', 4}}},
        {2, 2, 0, "One Frame", {{'T', 0}, {'S', 2}, {'T', 1}, {'T', 2}, {'T', 3}, {'T', 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillForm("Source", c.from, c.to, c.after, c.name);
        doPasteDemoSection();
        EXPECT_EQ(gPcropCombineProgress[0], 99);
        expectPasted(c.name, c.want);
    }
    EXPECT_EQ(alertLogText(), "");
}

TEST_F(Paste, BadNumbersAndNamesStopTheWorkerBeforeAnythingIsWritten)
{
    makeDemos();
    const auto before = snapshotFolder(dir);
    const auto entries = demosEntries();
    struct {
        int from, to, after;
        const char* name;
        int code;
        const char* alert;
    } cases[] = {
        {1, 3, 4, "New", -1, "Unknown\tunknown: 4"},  // a hidden frame of the target
        {1, 3, 9, "New", -1, "Unknown\tunknown: 9"},
        {-1, 3, 2, "New", -4, "bad Frame#\tfrom Frame# must be between 0 and 4, inclusive"},
        {1, 5, 2, "New", -6, "bad Frame#\tto Frame# must be between 0 and 4, inclusive"},
        {3, 1, 2, "New", -8, "bad Frame#\tto Frame# must be equal to or greater than from Frame#"},
        {1, 3, 2, "../Out", -10, "Bad Demo Name\tName for Demo contains an illegal character"},
        {1, 3, 2, "", -10, "Bad Demo Name\tName for Demo is too short"},
        {1, 3, 2, "Source", -12, "bad name\tcannot create 'Source'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        size_t mark = alertLogText().size();
        fillForm("Source", c.from, c.to, c.after, c.name);
        gPcropCombineProgress[0] = 0;
        doPasteDemoSection();
        EXPECT_EQ(gPcropCombineProgress[0], c.code);
        EXPECT_EQ(alertLogText().substr(mark), std::string(c.alert) + "\n");
        EXPECT_EQ(demosEntries(), entries);
    }
    EXPECT_EQ(snapshotFolder(dir), before);
}

TEST_F(Paste, TheScreenGoesHomeWhenTheWorkerFails)
{
    makeDemos();
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "Target");
    pal_TestAttachHandler(900, 600, pasteDemoSectionHandler);
    pasteOnScreen("1", "3", "9", "Never");
    ASSERT_TRUE(screenWaitFor([] { return gPcropCombineProgress[0] < 0; }, kScreenDeadlineMs));
    screenTick();
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    EXPECT_EQ(alertLogText(), "Unknown\tunknown: 9\n");
    EXPECT_FALSE(exists(demoDir("Never")));
}

// A section end on a hidden frame of the source used to stop the program
// inside the cut, with the target's head already written under a temporary
// name. It is refused with the numbers before anything is written.
TEST_F(Paste, ASectionEndOnAHiddenFrameIsRefusedBeforeAnythingIsWritten)
{
    makeDemos();
    ASSERT_TRUE(loadDemo("Source"));
    ASSERT_EQ(hideFrameAndRemoveInstructions(-1, 2).index, 2);
    ASSERT_EQ(hideFrameAndRemoveInstructions(-1, 3).index, 2);
    ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
    const auto before = snapshotFolder(dir);
    const auto entries = demosEntries();
    struct {
        int from, to;
        const char* alert;
    } cases[] = {
        {2, 4, "bad Frame#\tfrom Frame# 2 is not a visible frame of 'Source'"},
        {0, 3, "bad Frame#\tto Frame# 3 is not a visible frame of 'Source'"},
        {2, 3, "bad Frame#\tfrom Frame# 2 and to Frame# 3 are not visible frames of 'Source'"},
        {3, 3, "bad Frame#\tfrom Frame# 3 is not a visible frame of 'Source'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        size_t mark = alertLogText().size();
        fillForm("Source", c.from, c.to, 2, "New");
        gPcropCombineProgress[0] = 0;
        doPasteDemoSection();
        EXPECT_EQ(gPcropCombineProgress[0], PASTE_ERR_HIDDEN_FRAME);
        EXPECT_EQ(alertLogText().substr(mark), std::string(c.alert) + "\n");
        EXPECT_EQ(demosEntries(), entries);
    }
    EXPECT_EQ(snapshotFolder(dir), before);

    // From the screen, as the author meets it: back home, nothing left.
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "Target");
    pal_TestAttachHandler(900, 600, pasteDemoSectionHandler);
    pasteOnScreen("2", "4", "1", "Slipped");
    ASSERT_TRUE(screenWaitFor([] { return gPcropCombineProgress[0] < 0; }, kScreenDeadlineMs));
    screenTick();
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    EXPECT_EQ(demosEntries(), entries);
    EXPECT_EQ(snapshotFolder(dir), before);
}

// A paste that stops part way (the section's recording ends early, which the
// cut finds fatal after the head is in place) takes back its temporary demos
// and its record before its fatal alert: nothing is left, and the start-up
// after it finds nothing to do. Demos of the author's named like temporary demos (tmp_<digits>_tmp,
// even of this very second) are listed, never touched by the paste or the
// clean-up, and load as they were.
TEST_F(Paste, AFailedPasteLeavesNothingAndNoDemoIsTouched)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    makeDemos();
    std::set<std::string> demos = {"Target", "Source", "tmp_1_tmp", "tmp__tmp", "tmp_x_tmp"};
    const long now = (long)time(nullptr);
    for (long k = 0; k < 8; k++) demos.insert("tmp_" + std::to_string(now + k) + "_tmp");
    uint32_t seed = 50;
    for (const std::string& name : demos)
        if (name != "Target" && name != "Source") makeDemo(name, 3, W, H, seed++);
    const std::string dmr = demoFile("Source", ".DMR");
    fs::resize_file(dmr, fs::file_size(dmr) - 10);
    const auto before = snapshotFolder(dir + "/Demos");
    ASSERT_EQ(demosEntries(), demos);

    fillForm("Source", 1, 4, 2, "Pasted");
    EXPECT_EXIT(doPasteDemoSection(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(alertLogText(), "Exiting...\tUnexpected pcgdnh02\n");
    std::set<std::string> left;
    for (const std::string& e : demosEntries())
        if (!demos.count(e)) left.insert(e);
    EXPECT_EQ(left, std::set<std::string>{}) << "taken back before the alert";

    static char rows[DEMO_LIST_CAPACITY][DEMO_LIST_ROW];
    std::set<std::string> listed;
    for (int k = 0, n = getDemoList(rows, DEMO_LIST_CAPACITY); k < n; k++) listed.insert(rows[k]);
    EXPECT_EQ(listed, demos);

    libRemoveLeftovers();
    EXPECT_EQ(demosEntries(), demos);
    EXPECT_EQ(snapshotFolder(dir + "/Demos"), before);
    for (const std::string& name : demos) EXPECT_TRUE(loadDemo(name)) << name;
    EXPECT_EQ(demoCheckFolder(dir, "tmp_1_tmp"), std::vector<std::string>{});
}

TEST_F(Paste, ADemoNamedPasteIsARowNotTheButton)
{
    makeDemos();
    makeDemo("Paste", 3, W, H, 44);
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "Target");
    pal_TestAttachHandler(900, 600, pasteDemoSectionHandler);
    gPcropCombineProgress[0] = -100;
    for (int y : {130, 160})
        if (screenHit(450, y) == "Paste") screenPress(450, y);
    char source[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded("PasteFromDemoStoreBox", source, sizeof source);
    EXPECT_STREQ(source, "Paste");       // the form for that demo is up
    EXPECT_EQ(gPcropCombineProgress[0], -100);  // and no worker ran
}

// The registered rectangles: none leaves the window, and none overlaps
// another (the rows, the page squares and "Quit" each take their own place).
void expectRectsApart(const char* page)
{
    SCOPED_TRACE(page);
    std::vector<std::pair<std::string, PalRect>> rects;
    for (int i = 0; i < PAL_CLICKRECTS; i++)
        if (gpal_ClickableRectNames[i][0])
            rects.push_back({gpal_ClickableRectNames[i], gpal_ClickableRectList[i]});
    for (size_t a = 0; a < rects.size(); a++) {
        const PalRect& r = rects[a].second;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 900 && r.y + r.h <= 600) << rects[a].first;
        for (size_t b = a + 1; b < rects.size(); b++) {
            const PalRect& q = rects[b].second;
            bool apart =
                r.x + r.w <= q.x || q.x + q.w <= r.x || r.y + r.h <= q.y || q.y + q.h <= r.y;
            EXPECT_TRUE(apart) << rects[a].first << " overlaps " << rects[b].first;
        }
    }
}

// The row names of the page shown, top to bottom, as far as rows go on.
std::vector<std::string> rowsShown()
{
    std::vector<std::string> out;
    for (int k = 0; k < 20; k++) {
        std::string hit = screenHit(200, 125 + 30 * k + 13);
        if (hit.empty()) break;
        out.push_back(hit);
    }
    return out;
}

TEST_F(Paste, MoreMatchingDemosThanAPageHoldsArePagedAndEachRowOpensItsForm)
{
    makeDemos();
    std::set<std::string> matching = {"Source"};
    for (int k = 1; k <= 19; k++) {
        char name[16];
        snprintf(name, sizeof name, "Match %02d", k);
        makeDemo(name, 2, W, H, 100 + k);
        matching.insert(name);
    }
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "Target");

    testing::internal::CaptureStdout();
    pal_TestAttachHandler(900, 600, pasteDemoSectionHandler);
    std::string trace = testing::internal::GetCapturedStdout();
    const std::vector<std::string> first = rowsShown();
    ASSERT_EQ(first.size(), 15u);
    EXPECT_EQ(screenHit(133, 138), "");  // no way back from the first page
    EXPECT_EQ(screenHit(768, 558), ":B");
    EXPECT_EQ(screenHit(450, 585), "<Quit>");
    expectRectsApart("first page");
    for (const std::string& name : first)
        EXPECT_NE(trace.find(" Mark:" + name + "_"), std::string::npos) << name;

    testing::internal::CaptureStdout();
    screenPress(768, 558);
    trace = testing::internal::GetCapturedStdout();
    const std::vector<std::string> second = rowsShown();
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(screenHit(133, 138), ":A");
    EXPECT_EQ(screenHit(768, 558), "");  // nothing after the last page
    EXPECT_EQ(screenHit(450, 585), "<Quit>");
    expectRectsApart("second page");
    EXPECT_EQ(trace, "_:B_ Mark:" + second[0] + "_ Mark:" + second[1] + "_ Mark:" + second[2] +
                         "_ Mark:" + second[3] + "_ Mark:" + second[4] + "_");

    // Every matching demo on exactly one page, the target on none.
    std::vector<std::string> all = first;
    all.insert(all.end(), second.begin(), second.end());
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), matching);
    EXPECT_EQ(all.size(), matching.size());

    screenPress(133, 138);
    EXPECT_EQ(rowsShown(), first);
    screenPress(768, 558);
    EXPECT_EQ(rowsShown(), second);

    gPcropCombineProgress[0] = -100;
    screenPress(200, 125 + 30 * 3 + 13);
    char source[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded("PasteFromDemoStoreBox", source, sizeof source);
    EXPECT_EQ(std::string(source), second[3]);
    EXPECT_EQ(screenHit(450, 536), "Paste");
    EXPECT_EQ(screenHit(768, 558), "");  // the form has no page squares
    EXPECT_EQ(gPcropCombineProgress[0], -100);
    EXPECT_EQ(alertLogText(), "");
}

}  // namespace
