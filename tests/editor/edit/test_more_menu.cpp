// The editor's More menu and its crop screen, driven by events on the
// editor window: jumps to frames and steps, the home frame and the window's
// corners in the header words, saving a copy that the editor goes on with,
// and a changed crop that is saved before the program ends.
#include "editor/demo_file.h"
#include "editor/edit/frame_table_edits.h"
#include "editor/edit/more_menu.h"
#include "editor/library/library_files.h"
#include "editor_fixture.h"
#include "engine/frame_rebuild.h"
#include "support/demo_checker.h"
#include "support/recgen.h"
#include "support/screen_drive.h"

using namespace edfix;

namespace {

class MoreMenu : public EditorWindow {
protected:
    void openMenu() {
        start();
        ASSERT_EQ(press("More >"), 1);
        ASSERT_EQ(gpal_CurrentEventHandler, moreMenuHandler);
    }
    // Types into a menu field and presses its button; true when the editor
    // came back.
    bool menuCommand(const char* fieldName, const std::string& text, const char* button) {
        if (fieldName) setField(fieldName, text);
        press(button);
        return gpal_CurrentEventHandler == editDemoHandler;
    }
    std::string demoPath(const std::string& name, const char* ext) {
        return dir + "/Demos/" + name + "/" + name + ext;
    }
    // Loads a demo's data file into the tables and answers its header words.
    std::vector<int> savedHeader(const std::string& name) {
        if (demoLoadDataFile(demoPath(name, ".DMD").c_str()) != 1) return {};
        return std::vector<int>(gHeaderData, gHeaderData + gHeaderCount);
    }
};

TEST_F(MoreMenu, OpensFromTheEditorAndCancelReturnsToIt) {
    openMenu();
    EXPECT_EQ(field("JumpToFrameEditBox"), "");
    EXPECT_EQ(field("DemoCopyEditBox"), "Edit");
    EXPECT_EQ(field("HomeFrameEditBox"), "0");
    // The corner in use (square in this demo) carries the dot.
    EXPECT_EQ(rgbAt(0, 501, 501), 0x004444);
    EXPECT_NE(rgbAt(0, 591, 501), 0x004444);
    EXPECT_TRUE(menuCommand(nullptr, "", "Cancel"));
    EXPECT_GE(findRect("More >"), 0);   // the editor drawn again
    EXPECT_EQ(gPendingSave, 0);
}

TEST_F(MoreMenu, GoToFrameLandsOnTheNearestShownFrame) {
    const int numbers[8] = {0, 2, 4, 6, 10, 11, 12, 20};
    for (int i = 0; i < 8; i++) gFrameData[i].frameNumber = numbers[i];
    struct Case {
        const char* typed;
        int frame;
    } cases[] = {
        {"4", 2},  {"5", 2},   // halfway: the earlier
        {"8", 3},  {"9", 4},  {"11", 5}, {"20", 7}, {"25", 7}, {"-3", 0},
        {"", 0},   {"abc", 0}, {" 12", 6},
    };
    for (const Case& c : cases) {
        openMenu();
        EXPECT_TRUE(menuCommand("JumpToFrameEditBox", c.typed, "Go to Frame")) << c.typed;
        EXPECT_EQ(gCurrEditFrame, c.frame) << c.typed;
        pal_TestDetach();
    }
}

TEST_F(MoreMenu, GoToStepLandsOnTheStepEndingFrame) {
    // Steps end at frames 1, 3, 6 and 7.
    struct Case {
        const char* typed;
        int frame;
    } cases[] = {
        {"1", 1}, {"2", 3}, {"3", 6}, {"4", 7}, {"9", 7}, {"0", 0}, {"", 0}, {"-2", 0},
    };
    for (const Case& c : cases) {
        openMenu();
        EXPECT_TRUE(menuCommand("JumpToStepEditBox", c.typed, "Go to Step")) << c.typed;
        EXPECT_EQ(gCurrEditFrame, c.frame) << c.typed;
        pal_TestDetach();
    }
    // Without a click at all the last frame ends the only step.
    setTable({instr(0, 'T', -1, 500), instr(5, 'M', -1, 1, 1, 9, 9), instr(5, 'L', -1, 1, 1, 9, 9)});
    EXPECT_EQ(moreMenuFrameForStep(1), 7);
}

TEST_F(MoreMenu, HomeFrameAndCornersSetTheHeaderWords) {
    hideFrameAndRemoveInstructions(4, -1);   // frame number 4 is hidden now
    openMenu();
    EXPECT_FALSE(menuCommand("HomeFrameEditBox", "4", "Set Number"));
    EXPECT_FALSE(menuCommand("HomeFrameEditBox", "99", "Set Number"));
    EXPECT_EQ(alertCount("Hidden Home Frame"), 2);
    EXPECT_NE(alertLogText().find("Hidden Home Frame\tThe Home frame is set to a hidden frame.  "
                                  "Please choose a frame that is not hidden."),
              std::string::npos);
    EXPECT_EQ(gHeaderData[2], 0);
    EXPECT_EQ(gPendingSave, 0);
    EXPECT_TRUE(menuCommand("HomeFrameEditBox", "6", "Set Number"));
    EXPECT_EQ(gHeaderData[2], 6);

    ASSERT_EQ(press("More >"), 1);
    EXPECT_EQ(field("HomeFrameEditBox"), "6");
    EXPECT_TRUE(menuCommand(nullptr, "", "wrRounded"));
    EXPECT_EQ(gHeaderData[3], 1);
    EXPECT_EQ(gPendingSave, 2);
    ASSERT_EQ(press("Save"), PAL_REDRAW);
    int cropSlot = gHeaderData[0];
    EXPECT_EQ(savedHeader("Edit"), (std::vector<int>{cropSlot, 0, 6, 1}));

    ASSERT_EQ(press("More >"), 1);
    EXPECT_EQ(rgbAt(0, 591, 501), 0x004444);
    EXPECT_TRUE(menuCommand(nullptr, "", "wrSquare"));
    EXPECT_EQ(gHeaderData[3], 0);
    EXPECT_EQ(gPendingSave, 1);
}

TEST_F(MoreMenu, SaveACopyGoesOnEditingTheCopyWithTheUnsavedEdits) {
    openMenu();
    ASSERT_TRUE(menuCommand(nullptr, "", "wrRounded"));   // an edit left unsaved
    ASSERT_EQ(gPendingSave, 1);

    ASSERT_EQ(press("More >"), 1);
    EXPECT_FALSE(menuCommand("DemoCopyEditBox", "Edit", "Save"));
    EXPECT_EQ(alertCount("Demo Exists"), 1);
    EXPECT_FALSE(menuCommand("DemoCopyEditBox", "Edit: copy", "Save"));
    EXPECT_EQ(alertCount("Bad Demo Name"), 1);
    EXPECT_FALSE(libPathExists((dir + "/Demos/Edit: copy").c_str()));

    setField("DemoCopyEditBox", "Edit Copy");
    ASSERT_EQ(press("Save"), 1);
    // Until the timer sees the worker done, presses do nothing.
    EXPECT_EQ(click(450, 563), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, moreMenuHandler);
    ASSERT_TRUE(screenTickUntil(editDemoHandler, kScreenDeadlineMs));

    EXPECT_STREQ(gCurrDemoName, "Edit Copy");
    EXPECT_EQ(gPendingSave, 0);
    EXPECT_EQ(demoCheckFolder(dir, "Edit Copy"), std::vector<std::string>{});
    EXPECT_EQ(recgenReadFile(demoPath("Edit Copy", ".DMR")), recgenReadFile(demoPath("Edit", ".DMR")));
    EXPECT_EQ(recgenReadFile(demoPath("Edit Copy", ".DMW")), recgenReadFile(demoPath("Edit", ".DMW")));
    EXPECT_EQ(savedHeader("Edit Copy")[3], 1);
    EXPECT_EQ(savedHeader("Edit")[3], 0);   // the source keeps what was last saved
    EXPECT_FALSE(libPathExists((dir + "/Demos/Edit Copy.part").c_str()));
}

TEST_F(MoreMenu, CropTextChecks) {
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"8,6,64,48", 0},
        {"16,12,64,48", 0},          // touching the right and bottom edges
        {" 8, 6 ,64,48", 0},
        {"8,6,64,48,99", 0},
        {"8,6,31,48", 12},
        {"8,6,64,31", 12},
        {"8,6,64", 12},              // the missing height is -1
        {"", 12},
        {"8,13,64,48", 11},
        {"8,-1,64,48", 11},
        {"17,6,64,48", 10},          // one pixel past the right edge
        {"-1,6,64,48", 10},
        {"5,5,2147483647,40", 10},   // a sum past the integers' range is still too wide
        {"5,5,40,2147483647", 11},
        {"8,6,99999999999,48", 10},
    };
    for (const Case& c : cases) {
        int crop[4] = {-7, -7, -7, -7};
        EXPECT_EQ(moreMenuCheckCropText(c.text, kW, kH, crop), c.code) << c.text;
    }
    int crop[4];
    ASSERT_EQ(moreMenuCheckCropText(" 16,12, 64,48", kW, kH, crop), 0);
    EXPECT_EQ(std::vector<int>(crop, crop + 4), (std::vector<int>{16, 12, 64, 48}));
}

TEST_F(MoreMenu, CropScreenRefusesBadCropsAndCancelsToTheEditor) {
    openMenu();
    ASSERT_EQ(key(67, 2), 1);
    ASSERT_EQ(gpal_CurrentEventHandler, changeCropHandler);
    EXPECT_EQ(field("NewCropEditBox"), "8,6,64,48");
    int slot = gHeaderData[0];
    for (const char* bad : {"8,6,31,48", "8,13,64,48", "17,6,64,48"}) {
        setField("NewCropEditBox", bad);
        EXPECT_EQ(press("Set Crop"), 1);
        EXPECT_EQ(gpal_CurrentEventHandler, changeCropHandler);
    }
    EXPECT_NE(alertLogText().find("Error\tErr SCR-12 \n"), std::string::npos);
    EXPECT_NE(alertLogText().find("Error\tErr SCR-11 \n"), std::string::npos);
    EXPECT_NE(alertLogText().find("Error\tErr SCR-10 \n"), std::string::npos);
    EXPECT_EQ(gHeaderData[0], slot);
    EXPECT_EQ(gPendingSave, 0);
    press("Cancel");
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
}

// The crop text is stored with its line end in a text slot of 998
// characters: a text that fills the slot is set, one character more is
// refused and the demo stays as it was.
TEST_F(MoreMenu, CropTextUpToWhatItsSlotHoldsIsSet) {
    openMenu();
    ASSERT_EQ(key(67, 2), 1);
    const int oldSlot = gHeaderData[0];
    const std::string crop = "16,12,64,48";
    const struct {
        size_t length;
        bool set;
    } cases[] = {// the refusal first, while the demo on disk is the one in the tables
                 {DEMO_TEXT_MAXLEN - 1, false},
                 {DEMO_TEXT_MAXLEN - 2, true},
                 {DEMO_TEXT_MAXLEN - 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Blanks before the first number are read over.
        const std::string text = std::string(c.length - crop.size(), ' ') + crop;
        setField("NewCropEditBox", text);
        if (!c.set) {
            EXPECT_EQ(press("Set Crop"), 1);
            EXPECT_EQ(gpal_CurrentEventHandler, changeCropHandler);
            EXPECT_NE(alertLogText().find("Error\tThe new crop cannot be stored in this demo.\n"),
                      std::string::npos);
            EXPECT_EQ(gHeaderData[0], oldSlot);
            continue;
        }
        EXPECT_EXIT(press("Set Crop"), ::testing::ExitedWithCode(0), "");
        ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
        char stored[DEMO_TEXT_BYTES];
        ASSERT_EQ(demoGetTextValue(gHeaderData[0], stored), 0);
        EXPECT_EQ(std::string(stored), text + "\r\n");
        int read[4];
        libReadCrop(read);
        EXPECT_EQ(std::vector<int>(read, read + 4), (std::vector<int>{16, 12, 64, 48}));
    }
}

TEST_F(MoreMenu, ASetCropIsSavedWithTheDemoAndTheProgramEnds) {
    openMenu();
    ASSERT_TRUE(menuCommand("HomeFrameEditBox", "3", "Set Number"));   // unsaved
    ASSERT_EQ(press("More >"), 1);
    ASSERT_EQ(key(67, 2), 1);
    int oldSlot = gHeaderData[0];
    setField("NewCropEditBox", "16,12,64,48");
    EXPECT_EXIT(press("Set Crop"), ::testing::ExitedWithCode(0), "");
    EXPECT_NE(alertLogText().find("Shutdown\tVantorile has changed the crop of this demo and must "
                                  "now shutdown.  You may re-start Vantorile at any time."),
              std::string::npos);

    EXPECT_EQ(demoCheckFolder(dir, "Edit"), std::vector<std::string>{});
    ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
    EXPECT_EQ(gHeaderData[2], 3);
    EXPECT_NE(gHeaderData[0], oldSlot);
    char old[DEMO_TEXT_BYTES];
    ASSERT_EQ(demoGetTextValue(oldSlot, old), 0);   // the previous crop text keeps its slot
    EXPECT_STREQ(old, "8,6,64,48\r\n");
    int crop[4];
    libReadCrop(crop);
    ASSERT_EQ(std::vector<int>(crop, crop + 4), (std::vector<int>{16, 12, 64, 48}));

    // Every frame rebuilds at the new crop.
    for (int k = 0; k < 4; k++) gCropSize[k] = crop[k];
    pal_InitWinBuf(1, crop[2], crop[3]);
    for (int i = 0; i < gFrameCount; i++) {
        ASSERT_GE(demoRecFrameCroppedToPALbuff(demo.dmr.c_str(), gFrameData[i].baseOffset,
                                               gFrameData[i].recordOffset, 1),
                  0);
        EXPECT_TRUE(recgenBufferMatches(demo.rec.pictures[gFrameData[i].frameNumber], kW, 1, 16,
                                        12, 64, 48))
            << i;
    }
}

}  // namespace
