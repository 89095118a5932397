// The editor's help screen: which page each part of the left panel shows on
// either tab, where the page and its close mark sit for narrow and wide
// frames, the way back to the editor, and the heading that sums up the
// shown frame's instructions.
#include "editor_fixture.h"

#include "editor/edit/editor_help.h"

namespace {

using namespace edfix;

typedef std::vector<unsigned char> Bytes;

// Returns a copy of buffer 0, four bytes per pixel, so a later draw cannot alter a picture taken
// earlier.
Bytes window()
{
    const size_t n = (size_t)gpal_ImageBuffSize[0][0] * gpal_ImageBuffSize[0][1] * 4;
    return Bytes(gpal_ImageBuffBits[0], gpal_ImageBuffBits[0] + n);
}

class EditorHelp : public EditorWindow {
protected:
    // start() comes first because the help is opened over a running editor. A failed ASSERT here
    // leaves this helper but not the calling test.
    void openHelp()
    {
        start();
        pal_SetNewEventHandler(editHelpHandler);
        ASSERT_EQ(gpal_CurrentEventHandler, editHelpHandler);
    }
    // The page on the window is `page` when drawing that page again over it
    // changes nothing.
    bool showing(int page)
    {
        // The snapshot must precede the redraw. A false answer leaves `page` on the window, so the
        // call is not read-only and a later one compares against that picture.
        Bytes now = window();
        drawEdHelp(page);
        Bytes after = window();
        return after == now;
    }
};

TEST_F(EditorHelp, EveryPageDrawsSomethingOfItsOwnAndStaysOnThePage)
{
    openHelp();
    const int pages[] = {1, 10, 20, 30, 40, 50, 60, 99};
    const int left = edHelpLeft(), width = gpal_ImageBuffSize[0][0];
    // Taken with page 1 already open, so it serves as reference just for the pixels beside the
    // page.
    const Bytes editor = window();
    for (int p : pages) {
        drawEdHelp(p);
        const Bytes now = window();
        for (int y = 0; y < gpal_ImageBuffSize[0][1]; y++)
            for (int x = 0; x < width; x++) {
                // The page owns 620 columns over the full height. With the fixture's 64 pixel
                // crop, left is 122 and columns 122 to 741 are skipped.
                if (x >= left && x < left + 620) continue;
                const size_t k = ((size_t)y * width + x) * 4;
                // Three bytes are compared; the fourth byte of a pixel may differ.
                ASSERT_EQ(memcmp(&now[k], &editor[k], 3), 0) << "page " << p << " at " << x << "," << y;
            }
    }
    for (int p : pages)
        for (int q : pages) {
            if (p == q) continue;
            // p is drawn again for each q, because the showing(q) before it left another page on
            // the window.
            drawEdHelp(p);
            EXPECT_FALSE(showing(q)) << p << " then " << q;
        }
}

struct Hover {
    int x, y;
    int page;
};

TEST_F(EditorHelp, HoverShowsThePageOfThePanelPartUnderTheMouse)
{
    // The y values sit on both sides of each border: 156 and 157, 294 and 295. The button at
    // 200,260 lies in the y range of page 20 yet must give page 50.
    const Hover standard[] = {
        {200, 60, 1},                     // the Help button itself
        {50, 100, 10}, {399, 156, 10},
        {10, 157, 20}, {10, 294, 20},
        {10, 295, 30}, {390, 640, 30},
        {200, 260, 50}, {200, 480, 50},   // ExportPNG, ImportPNG
        {350, 650, 60},                   // "More >"
        {10, 660, 1}, {900, 300, 1},      // outside every area
    };
    openHelp();
    EXPECT_TRUE(showing(1)) << "page 1 first";
    for (const Hover& h : standard) {
        EXPECT_EQ(pal_TestSendEvent({115, h.x, h.y, 0}), PAL_REDRAW);
        EXPECT_TRUE(showing(h.page)) << h.x << "," << h.y << " page " << h.page;
    }
}

TEST_F(EditorHelp, OnTheAdvancedTabThePanelIsOnePage)
{
    // The points that gave pages 20, 30 and 50 on the other tab must all give page 40 here.
    const Hover advanced[] = {
        {10, 156, 10}, {10, 157, 40}, {390, 637, 40}, {200, 260, 40}, {200, 480, 40},
        {200, 60, 1}, {350, 650, 60}, {10, 660, 1},
    };
    // Set before the help opens, so that its areas are registered for this tab.
    gEditorTabToShow = 2;
    openHelp();
    for (const Hover& h : advanced) {
        pal_TestSendEvent({115, h.x, h.y, 0});
        EXPECT_TRUE(showing(h.page)) << h.x << "," << h.y << " page " << h.page;
    }
    // -1 means the area is not registered at all, rather than hidden behind another one.
    EXPECT_EQ(findRect("e20"), -1);
    EXPECT_EQ(findRect("e50a"), -1);
}

TEST_F(EditorHelp, ThePageIsCentredOverTheFrameAndItsCloseMarkFollows)
{
    // The fixture's crop shows 64 pixels wide: the page reaches far into
    // the left panel.
    openHelp();
    // 400 + (64 - 620) / 2 = 122: the page is wider than the crop and overhangs it by 278 pixels
    // on each side.
    EXPECT_EQ(edHelpLeft(), 400 + (64 - 620) / 2);
    int i = findRect("ExitHelp");
    ASSERT_EQ(i, 0) << "registered first";
    EXPECT_EQ(gpal_ClickableRectList[i].x, edHelpLeft() + 604);
    EXPECT_EQ(gpal_ClickableRectList[i].y, 8);
    // The order matters where areas overlap: e50a and e50b stand before e20 and e30, in whose y
    // ranges the two PNG buttons lie.
    const char* order[] = {"ExitHelp", "e1", "e10", "e50a", "e50b", "e20", "e30", "e60"};
    for (int k = 0; k < 8; k++) EXPECT_STREQ(gpal_ClickableRectNames[k], order[k]);
    pal_TestDetach();

    // A 900 pixel frame is wider than the page: 400 + (900 - 620) / 2 = 540, and the close mark is
    // at 540 + 604 = 1144.
    gEdSizes[2] = 900;
    gEdSizes[3] = 675;
    gEdSizes[6] = 1300;
    openHelp();
    EXPECT_EQ(edHelpLeft(), 540);
    EXPECT_EQ(gpal_ClickableRectList[findRect("ExitHelp")].x, 1144);
}

TEST_F(EditorHelp, TheCloseMarkOrEscGoBackToTheEditor)
{
    openHelp();
    // Copied by value, since the rectangle list is filled anew once the editor draws itself again.
    const PalRect x = gpal_ClickableRectList[findRect("ExitHelp")];
    EXPECT_EQ(click(200, 60), 1) << "other clicks do nothing";
    EXPECT_EQ(key('A'), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editHelpHandler);
    EXPECT_EQ(click(x.x + 9, x.y + 11), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_GE(findRect("Help"), 0) << "the editor drew itself again";

    // The editor is already running again, so the handler is set directly instead of through
    // openHelp().
    pal_SetNewEventHandler(editHelpHandler);
    EXPECT_EQ(key(27), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
}

TEST_F(EditorHelp, TheKindHeadingSumsUpTheShownFramesInstructions)
{
    // One kind of instruction gives its own heading. A mix of kinds, even with a click in it,
    // counts as edited, and so does a frame without instructions.
    const struct {
        std::vector<InstrRecord> list;
        const char* heading;
    } cases[] = {
        {{box(0, 'L', -1)}, "This frame has Instructions for a Click sequence"},
        {{box(0, 'M', 1), box(0, 'E', 2), box(0, 'R', -1), box(0, 'U', -1)},
         "This frame has Instructions for a Click sequence"},
        {{instr(0, 'K', -1, 0), instr(0, 'K', -1, 65)}, "This frame has Instructions for a Typing sequence"},
        {{instr(0, 'T', -1, 300)}, "This frame has Instructions for an Animation sequence"},
        {{box(0, 'L', -1), instr(0, 'T', -1, 300)}, "This frame's Instructions have been edited"},
        {{instr(0, 'K', -1, 0), instr(0, 'T', -1, 300)}, "This frame's Instructions have been edited"},
        {{instr(1, 'T', -1, 300)}, "This frame's Instructions have been edited"},   // none of its own
    };
    // The last case has its instruction on frame 1, which must not count for frame 0.
    gCurrEditFrame = 0;
    for (const auto& c : cases) {
        setTable(c.list);
        EXPECT_STREQ(edHelpKindHeading(), c.heading);
    }
}

}  // namespace
