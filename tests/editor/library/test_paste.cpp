// Pasting a section of one demo into another as a new demo: the list offers
// only demos of the same crop size, the worker's phases end at 99, the new
// demo holds the target's head, the section and the target's tail, each
// frame rebuilding to the crop of its source frame, and the temporary demos
// are gone. Bad frame numbers and names stop the worker with their codes and
// alerts before anything is written; the target and the source never change.
#include <set>

#include "editor/edit/frame_table_edits.h"
#include "editor/library/library.h"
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
        for (const std::string& e : demosEntries()) EXPECT_EQ(e.rfind("tmp_", 0), std::string::npos) << e;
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

    screenPress(450, 130);
    screenType(330, 208, "1");
    screenType(505, 208, "3");
    screenType(360, 348, "2");
    screenType(600, 431, "Pasted Demo");
    gPcropCombineProgress[0] = -100;
    screenPress(450, 536);
    ASSERT_TRUE(screenWaitFor([] { return gPcropCombineProgress[0] == 99; }, 60000));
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
    screenPress(450, 130);
    screenType(330, 208, "1");
    screenType(505, 208, "3");
    screenType(360, 348, "9");
    screenType(600, 431, "Never");
    screenPress(450, 536);
    ASSERT_TRUE(screenWaitFor([] { return gPcropCombineProgress[0] < 0; }, 30000));
    screenTick();
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    EXPECT_EQ(alertLogText(), "Unknown\tunknown: 9\n");
    EXPECT_FALSE(exists(demoDir("Never")));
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

}  // namespace
