// The editor window driven by events: moving through frames and steps by
// keys, buttons and the list; edits that raise the count of unsaved edits;
// the Advanced text check that holds every command while the text is
// wrong; saving; leaving with and without unsaved edits; the messages an
// image-click screen leaves behind.
#include "editor_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "editor/demo_file.h"
#include "editor/screen_loop.h"
#include "editor/edit/editor_help.h"
#include "editor/edit/image_clicks_screen.h"
#include "editor/edit/image_import.h"
#include "editor/edit/instruction_text.h"
#include "editor/edit/more_menu.h"
#include "support/demo_checker.h"

namespace {

using namespace edfix;

enum { LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40, SHIFT = 1 };

struct Move {
    int key, modifier;
    int frame;    // the frame shown afterwards
    int answer;
};

TEST_F(EditorWindow, ArrowKeysWalkFramesAndSteps) {
    start();
    const Move moves[] = {
        {RIGHT, 0, 3, 11},      // shown frame ends its step: the next step's end
        {RIGHT, 0, 6, 11},
        {RIGHT, 0, 7, 11},
        {RIGHT, 0, 7, 11},      // last step: stays on the last frame
        {LEFT, 0, 6, 11},       // the previous step's end
        {LEFT, 0, 3, 11},
        {UP, 0, 2, 11},
        {RIGHT, 0, 3, 11},      // not on its step's end: to that end
        {UP, 0, 2, 11},
        {LEFT, 0, 1, 11},
        {LEFT, 0, 1, 1},        // first step: nothing happens
        {UP, 0, 0, 11},
        {UP, 0, 0, 11},
        {DOWN, 0, 1, 11},
        {RIGHT, SHIFT, 7, 11},
        {DOWN, 0, 7, 11},
        {LEFT, SHIFT, 0, 11},
        {RIGHT, 0, 1, 11},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(key(m.key, m.modifier), m.answer) << m.key << " to " << m.frame;
        EXPECT_EQ(gCurrEditFrame, m.frame) << m.key;
    }
    EXPECT_EQ(gCurrEditStep, 1);
    key(DOWN);
    key(DOWN);
    EXPECT_EQ(gCurrEditStep, 2) << "each redraw sets the step";
}

TEST_F(EditorWindow, StepButtonsMoveAndTheThirdUseRemindsOfTheArrowsOnce) {
    start();
    const struct {
        const char* button;
        int frame, answer, reminders;
    } presses[] = {
        {">", 3, 11, 0}, {">", 6, 11, 0}, {">", 7, 11, 1}, {">", 7, 1, 1},
        {"<", 6, 11, 1}, {"<", 3, 11, 1}, {"<", 1, 11, 1}, {"<", 1, 1, 1},
    };
    for (const auto& p : presses) {
        EXPECT_EQ(press(p.button), p.answer) << p.button << " to " << p.frame;
        EXPECT_EQ(gCurrEditFrame, p.frame);
        EXPECT_EQ(alertCount("Reminder..."), p.reminders) << p.button << " to " << p.frame;
    }
    EXPECT_EQ(gFirstEditorSession, 0);
}

// A step move that does nothing must leave the shown frame's instructions
// listed: "Set", "-", "+" and the Advanced text act on that list.
TEST_F(EditorWindow, AStepMoveThatGoesNowhereKeepsTheShownFramesInstructions) {
    const struct {
        int frame;
        const char* button;   // null: the Left key
    } moves[] = {{0, "<"}, {0, nullptr}, {7, ">"}};
    start();
    for (const auto& m : moves) {
        gCurrEditFrame = m.frame;
        drawEditor(m.frame, 0);
        EXPECT_EQ(m.button ? press(m.button) : key(LEFT), 1) << m.frame;
        ASSERT_EQ(gCurrEditFrame, m.frame);
        ASSERT_NE(gCurrInstrList[0], -1);
        for (int i = 0; gCurrInstrList[i] != -1; i++)
            EXPECT_EQ(gInstrData[gCurrInstrList[i]].frame, m.frame) << (m.button ? m.button : "Left");
    }
    gCurrEditFrame = 0;
    drawEditor(0, 0);
    press("<");
    EXPECT_EQ(press("+"), 11);
    EXPECT_EQ(gInstrData[0].left, 400) << "frame 0's 500 ms wait, one class faster";
    EXPECT_EQ(gInstrData[1].type, 'L') << "frame 1's click untouched";
}

TEST_F(EditorWindow, AListRowShowsItsFrame) {
    start();
    key(RIGHT);
    key(RIGHT);   // step 3: frames 4, 5, 6 in the list
    ASSERT_EQ(gCurrEditFrame, 6);
    EXPECT_EQ(click(40, 31 + 22 + 3), 11);
    EXPECT_EQ(gCurrEditFrame, 5);
    EXPECT_EQ(click(40, 31 + 22 * 5), 11) << "below the rows: the same frame again";
    EXPECT_EQ(gCurrEditFrame, 5);
}

struct SpeedCase {
    int ms;
    const char* button;
    int after;
};

TEST_F(EditorWindow, SpeedButtonsSetTheWaitOfATimedFrame) {
    start();
    const SpeedCase cases[] = {
        {150, "-", 400}, {700, "+", 400}, {120, "+", 75}, {50, "-", 150},
        {300, "+", 150}, {300, "-", 700}, {600, "+", 400},
    };
    int edits = 0;
    for (const SpeedCase& c : cases) {
        gInstrData[5].left = c.ms;   // frame 4's wait
        gCurrEditFrame = 4;
        drawEditor(4, 0);
        EXPECT_EQ(press(c.button), 11) << c.ms << c.button;
        EXPECT_EQ(gInstrData[5].left, c.after) << c.ms << c.button;
        EXPECT_EQ(gPendingSave, ++edits);
    }
    gInstrData[5].left = 700;
    drawEditor(4, 0);
    EXPECT_LT(findRect("-"), 0) << "no slower than Slowest";
    EXPECT_GE(findRect("Save"), 0);
}

struct KeyCodeCase {
    const char* text;
    int stored;   // -1: refused
};

TEST_F(EditorWindow, SetStoresAValidKeyCodeAndRefusesOthers) {
    start();
    const KeyCodeCase cases[] = {
        {"65", 65}, {"abc", 0}, {"300", -1}, {"13", 13}, {"9", 9}, {"57", 57},
        {"-5", -1}, {"91", -1}, {"0", 0},
    };
    for (const KeyCodeCase& c : cases) {
        gInstrData[6].left = 42;   // frame 5's key
        gCurrEditFrame = 5;
        drawEditor(5, 0);
        int before = gPendingSave;
        int alerts = alertCount("Bad Keypress Code");
        setField("KeypressEditBox", c.text);
        int answer = press("Set");
        if (c.stored < 0) {
            EXPECT_EQ(answer, 1) << c.text;
            EXPECT_EQ(gInstrData[6].left, 42) << c.text;
            EXPECT_EQ(gPendingSave, before) << c.text;
            EXPECT_EQ(alertCount("Bad Keypress Code"), alerts + 1) << c.text;
        } else {
            EXPECT_EQ(answer, 11) << c.text;
            EXPECT_EQ(gInstrData[6].left, c.stored) << c.text;
            EXPECT_EQ(gPendingSave, before + 1) << c.text;
        }
    }
    EXPECT_NE(alertLogText().find("or 9 (TAB key) or 13 (ENTER key) or 0 (any key)."),
              std::string::npos);
}

TEST_F(EditorWindow, HidingMovesBackFromTheEndAndKeepsOneFrame) {
    start();
    key(RIGHT, SHIFT);
    EXPECT_EQ(key('H'), 11);
    EXPECT_EQ(gFrameCount, 7);
    EXPECT_EQ(gCurrEditFrame, 6) << "the new last frame";
    EXPECT_EQ(gPendingSave, 1);
    key(UP);
    ASSERT_EQ(gCurrEditFrame, 5);
    EXPECT_EQ(press("Hide"), 11);
    EXPECT_EQ(gFrameCount, 6);
    EXPECT_EQ(gCurrEditFrame, 4) << "the second-to-last frame moves back as well";
    EXPECT_EQ(gPendingSave, 2);

    while (gFrameCount > 1) key('H');
    EXPECT_EQ(gCurrEditFrame, 0);
    int edits = gPendingSave;
    EXPECT_EQ(key('H'), 11);
    EXPECT_EQ(gFrameCount, 1) << "a demo keeps one frame";
    EXPECT_EQ(gPendingSave, edits);
}

TEST_F(EditorWindow, HideAllAndShowAllReportTheirCounts) {
    start();
    setField("FromFrameEditBox", "4");
    setField("ToFrameEditBox", "5");
    EXPECT_EQ(press("Hide All"), 11);
    EXPECT_EQ(gFrameCount, 6);
    EXPECT_EQ(gPendingSave, 1);
    EXPECT_EQ(rgbAt(0, 433, 57), 0x444444) << "the message box";
    EXPECT_EQ(field("FromFrameEditBox"), "") << "the range is emptied";
    setField("FromFrameEditBox", "4");
    setField("ToFrameEditBox", "4");
    EXPECT_EQ(press("Show All"), 11);
    EXPECT_EQ(gFrameCount, 7);
    EXPECT_EQ(gPendingSave, 2);
    EXPECT_EQ(press("Show All"), 11) << "nothing typed: an alert, zero shown";
    EXPECT_EQ(gPendingSave, 2);
}

TEST_F(EditorWindow, AdvancedTextErrorsHoldEveryCommandUntilFixedOrUndone) {
    start();
    key(RIGHT);   // frame 3: L, then E back to 2
    EXPECT_EQ(press("Advanced"), 11);
    ASSERT_EQ(gEditorTabToShow, 2);
    EXPECT_EQ(field("AdvancedTextEditBox"), "20,16,40,30 L\n20,16,40,30 E >2");

    setField("AdvancedTextEditBox", "20,16,40,30 L\n20,16,40 E >2");
    EXPECT_EQ(press("Standard"), 11);
    EXPECT_EQ(gEditorTabToShow, 2) << "the report, not the tab";
    EXPECT_GE(findRect("Fixed?"), 0);
    EXPECT_EQ(key(DOWN), 11);
    EXPECT_EQ(gCurrEditFrame, 3);
    EXPECT_EQ(pal_TestSendEvent({209, 0, 0, 0}), 11);
    EXPECT_EQ(gCurrEditFrame, 3);
    EXPECT_EQ(gPendingSave, 0);

    EXPECT_EQ(press("Undo Edits"), 11);
    EXPECT_EQ(field("AdvancedTextEditBox"), "20,16,40,30 L\n20,16,40,30 E >2");
    EXPECT_LT(findRect("Fixed?"), 0);

    setField("AdvancedTextEditBox", "20,16,40,30 L\n10,16,40,30 E >2");
    EXPECT_EQ(pal_TestSendEvent({209, 0, 0, 0}), 1) << "Tab out applies a good text";
    EXPECT_EQ(gInstrData[4].left, 10);
    EXPECT_EQ(gPendingSave, 1);

    setField("AdvancedTextEditBox", "T 5 >2 ms");
    EXPECT_EQ(press("TestRun"), 11);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    setField("AdvancedTextEditBox", "T 5 >2");
    EXPECT_EQ(press("Fixed?"), 11);
    EXPECT_EQ(gPendingSave, 2);
    EXPECT_EQ(field("AdvancedTextEditBox"), "T 5 >2");
    EXPECT_EQ(key(DOWN), 11);
    EXPECT_EQ(gCurrEditFrame, 4);
}

TEST_F(EditorWindow, AnUntouchedAdvancedTextNeverHoldsTheAuthor) {
    // More lines than the field shows: its wrap joins the last ones, which
    // would read back as errors that the author never typed.
    std::vector<InstrRecord> all;
    for (int k = 0; k < gInstrCount; k++)
        if (gInstrData[k].frame != 1) all.push_back(gInstrData[k]);
    for (int k = 0; k < 30; k++) all.push_back(instr(1, 'L', -1, 10 + k, 10, 40 + k, 30));
    setTable(all);
    gEditorTabToShow = 2;
    start();
    std::string drawn = field("AdvancedTextEditBox");
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\n'), 26);
    EXPECT_EQ(press("Standard"), 11);
    EXPECT_EQ(gEditorTabToShow, 1);
    EXPECT_EQ(gPendingSave, 0);
    EXPECT_EQ(gInstrCount, (int)all.size());

    // An empty text is still an error when drawn so.
    gEditorTabToShow = 2;
    setTable({});
    drawEditor(gCurrEditFrame, 0);
    EXPECT_EQ(press("Standard"), 11);
    EXPECT_EQ(gEditorTabToShow, 2);
    EXPECT_GE(findRect("Undo Edits"), 0);
}

TEST_F(EditorWindow, SaveWritesASoundDataFile) {
    start();
    key(RIGHT);
    key(RIGHT);
    key(UP);
    key(UP);   // frame 4, the 300 ms wait
    ASSERT_EQ(gCurrEditFrame, 4);
    EXPECT_EQ(press("-"), 11);
    EXPECT_EQ(press("Save"), 11);
    EXPECT_EQ(gPendingSave, 0);
    EXPECT_GE(findRect(" Save "), 0);
    EXPECT_EQ(press(" Save "), 1) << "nothing to save: nothing happens";
    EXPECT_EQ(demoCheckFolder(dir, "Edit"), std::vector<std::string>{});
    gInstrData[5].left = 1;
    ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
    EXPECT_EQ(gInstrData[5].left, 700);
    EXPECT_EQ(gInstrCount, 9);
}

TEST_F(EditorWindow, ExitLeavesAtOnceWithoutUnsavedEdits) {
    start();
    EXPECT_EQ(press("Exit"), 99);
    EXPECT_EQ(pal_TestLastEvent().code, 35);
    EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
}

TEST_F(EditorWindow, ExitWithUnsavedEditsAsksFirst) {
    start();
    key(RIGHT);
    key('H');   // frame 3 hidden
    ASSERT_EQ(gPendingSave, 1);
    gEditorTabToShow = 2;
    drawEditor(gCurrEditFrame, 0);
    int frame = gCurrEditFrame;

    EXPECT_EQ(press("Exit"), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, exitWithPendingSaveHandler);
    EXPECT_LT(findRect("TestRun"), 0);
    EXPECT_EQ(press("Do Not Exit"), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_EQ(gCurrEditFrame, frame);
    EXPECT_EQ(gEditorTabToShow, 2);
    EXPECT_GE(findRect("Standard"), 0);

    press("Exit");
    EXPECT_EQ(press("Exit with NO SAVE"), 99);
    EXPECT_EQ(pal_TestLastEvent().code, 35);
    EXPECT_EQ(gPendingSave, 1);
    EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
    int frames = gFrameCount;
    ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
    EXPECT_EQ(gFrameCount, frames + 1) << "nothing was saved";
}

TEST_F(EditorWindow, SaveAndExitSavesThenLeaves) {
    start();
    key(RIGHT);
    key('H');
    press("Exit");
    EXPECT_EQ(press("Save and Exit"), 99);
    EXPECT_EQ(pal_TestLastEvent().code, 35);
    EXPECT_EQ(demoCheckFolder(dir, "Edit"), std::vector<std::string>{});
    ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
    EXPECT_EQ(gFrameCount, 7);
}

// The close box asks about unsaved edits as "Exit" does, in the editor and
// in the note and frame-name screens, whose typed text counts as an edit.
TEST_F(EditorWindow, CloseBoxWithUnsavedEditsAsksAsExitDoes) {
    start();
    key(RIGHT);
    key('H');   // frame 3 hidden
    ASSERT_EQ(gPendingSave, 1);
    const int frame = gCurrEditFrame;

    EXPECT_EQ(pal_TestSendEvent({-1, 0, 0, 0}), PAL_STAY_OPEN);
    EXPECT_NE(gpal_WinID, 0);
    EXPECT_EQ(gpal_CurrentEventHandler, exitWithPendingSaveHandler);
    EXPECT_GE(findRect("Exit with NO SAVE"), 0);
    EXPECT_EQ(pal_TestSendEvent({-1, 0, 0, 0}), PAL_STAY_OPEN) << "the question waits for its answer";
    EXPECT_EQ(gpal_CurrentEventHandler, exitWithPendingSaveHandler);
    EXPECT_EQ(press("Do Not Exit"), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_EQ(gCurrEditFrame, frame);

    pal_TestSendEvent({-1, 0, 0, 0});
    EXPECT_EQ(press("Save and Exit"), 99);
    EXPECT_EQ(pal_TestLastEvent().code, 0) << "the program ends, as the close box asked";
    ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
    EXPECT_EQ(gFrameCount, 7);
}

// The question's Exit answers go where the author was heading: after the
// close box the program ends (code 0), after "Exit" the demo start screen
// opens (code 35). A close box while the question is up makes it a close
// request; "Do Not Exit" drops it. "Save and Exit" saves either way.
TEST_F(EditorWindow, ExitAnswersEndTheProgramAfterTheCloseBoxAndGoBackAfterExit) {
    const struct {
        std::vector<const char*> asking;   // "close" is the close box, others are presses
        const char* answer;
        int code;
    } cases[] = {
        {{"close"}, "Exit with NO SAVE", 0},
        {{"close"}, "Save and Exit", 0},
        {{"Exit", "close"}, "Exit with NO SAVE", 0},
        {{"Exit", "close"}, "Save and Exit", 0},
        {{"Exit"}, "Exit with NO SAVE", 35},
        {{"Exit"}, "Save and Exit", 35},
        {{"close", "Do Not Exit", "Exit"}, "Exit with NO SAVE", 35},
        {{"close", "Do Not Exit", "Exit"}, "Save and Exit", 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.asking[0]) + " " + std::to_string(c.asking.size()) + " " + c.answer);
        ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
        const int saved = gFrameCount;
        gPendingSave = 0;
        if (!gpal_ImageBuffBits[1]) pal_InitWinBuf(1, kCropW, kCropH);
        gCurrEditFrame = 1;
        start();
        key('H');
        ASSERT_EQ(gPendingSave, 1);
        for (const char* step : c.asking) {
            if (strcmp(step, "close") == 0)
                EXPECT_EQ(pal_TestSendEvent({-1, 0, 0, 0}), PAL_STAY_OPEN);
            else
                press(step);
        }
        ASSERT_EQ(gpal_CurrentEventHandler, exitWithPendingSaveHandler);
        EXPECT_EQ(press(c.answer), 99);
        EXPECT_EQ(pal_TestLastEvent().code, c.code);
        EXPECT_EQ(gpal_ImageBuffBits[1], nullptr);
        pal_TestDetach();
        ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
        EXPECT_EQ(gFrameCount, strcmp(c.answer, "Save and Exit") == 0 ? saved - 1 : saved);
    }
}

// The whole way: the screen loop opens the editor, the close box asks, and
// "Exit with NO SAVE" ends the loop; no other window opens after it.
std::vector<ScreenHandler> gOpened;
int closeTheEditor(int, int, int, int width, int height, const char*, ScreenHandler handler) {
    gOpened.push_back(handler);
    if (handler != editDemoHandler) return 0;
    pal_TestAttachHandler(width, height, handler);
    pal_TestSendEvent({203, 0, 0, 'H'});
    pal_TestSendEvent({-1, 0, 0, 0});
    const int i = findRect("Exit with NO SAVE");
    EXPECT_GE(i, 0) << "the question is up";
    if (i < 0) return 0;
    const PalRect r = gpal_ClickableRectList[i];
    EXPECT_EQ(pal_TestSendEvent({101, r.x + r.w / 2, r.y + r.h / 2, 0}), 99);
    const int code = pal_TestLastEvent().code;
    pal_TestDetach();
    return code;
}

TEST_F(EditorWindow, TheScreenLoopEndsAfterTheCloseBoxAndExitWithNoSave) {
    pal_DestroyWinBuff(1);
    gOpened.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(editorScreenLoop(50, closeTheEditor), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gOpened, std::vector<ScreenHandler>({editDemoHandler}));
    EXPECT_EQ(alertLogText(), "");
}

TEST_F(EditorWindow, CloseBoxInTheNoteAndNameScreensKeepsWhatWasTyped) {
    const struct {
        const char* open;     // the editor's button
        const char* field;
        const char* typed;
    } cases[] = {
        {"Edit Note", "SpeakerNoteEditBox", "Typed, not yet taken"},
        {"Set Name", "FrameNameEditBox", "Renamed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        gPendingSave = 0;
        if (!gpal_ImageBuffBits[1]) pal_InitWinBuf(1, kCropW, kCropH);
        gCurrEditFrame = 1;
        start();
        press(c.open);
        ASSERT_NE(gpal_CurrentEventHandler, editDemoHandler);
        setField(c.field, c.typed);
        EXPECT_EQ(pal_TestSendEvent({-1, 0, 0, 0}), PAL_STAY_OPEN);
        EXPECT_EQ(gpal_CurrentEventHandler, exitWithPendingSaveHandler);
        EXPECT_EQ(press("Save and Exit"), 99);
        EXPECT_EQ(pal_TestLastEvent().code, 0);
        ASSERT_EQ(syncFileAndMem(SFAM_LOAD), 1);
        char text[DEMO_TEXT_BYTES] = "";
        const int64_t slot = strcmp(c.open, "Edit Note") == 0 ? gFrameData[1].noteText : gFrameData[1].nameText;
        ASSERT_EQ(demoGetTextValue((int)slot, text), 0);
        EXPECT_STREQ(text, c.typed);
        pal_TestDetach();
    }
}

// Nothing unsaved: the close box ends the program at once, as always; on
// the Advanced tab a wrong text keeps the window with its report, as a
// press on "Exit" would.
TEST_F(EditorWindow, CloseBoxWithNothingUnsavedEndsTheProgram) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    start();
    EXPECT_EXIT(pal_TestSendEvent({-1, 0, 0, 0}), ::testing::ExitedWithCode(0), "");
    press("Edit Note");
    EXPECT_EXIT(pal_TestSendEvent({-1, 0, 0, 0}), ::testing::ExitedWithCode(0), "");

    pal_SetNewEventHandler(editDemoHandler);
    key(RIGHT);
    press("Advanced");
    setField("AdvancedTextEditBox", "20,16,40,30 L\n20,16,40 E >2");
    EXPECT_EQ(pal_TestSendEvent({-1, 0, 0, 0}), PAL_STAY_OPEN);
    EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
    EXPECT_GE(findRect("Fixed?"), 0);
}

// Every screen the editor opens inside its window answers the close box as
// the editor does: with unsaved edits the question comes up, nothing is
// saved and the window stays; without, the program ends. A note dragged and
// not yet let go is an unsaved edit. While the copy worker has the demo the
// program ends at once, edits or not.
TEST_F(EditorWindow, CloseBoxOnTheEditorsScreensAsksAboutUnsavedEdits) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::string folder = std::string(gDemoFilePath) + gCurrDemoName + "/";
    // Frame 0's picture as frame 1's import file: the import finds a
    // difference and stays on its warning.
    gCurrEditFrame = 0;
    start();
    ASSERT_EQ(press("ExportPNG"), 11);
    pal_TestDetach();
    ASSERT_EQ(rename((folder + "0.png").c_str(), (folder + "1.png").c_str()), 0);
    // A save replaces the data file (written beside it, then renamed).
    auto dataFileId = [&] {
        struct stat st;
        const std::string path = folder + gCurrDemoName + ".DMD";
        return stat(path.c_str(), &st) == 0 ? (long long)st.st_ino : -1LL;
    };
    auto copyRunning = [&](const char* name) {
        press("More >");
        setField("DemoCopyEditBox", name);
        pal_TestFailThreadStarts(1);   // the worker runs in the press; its tick is still to come
        press("Save");
        EXPECT_LT(findRect("Cancel"), 0) << "the copy has begun";
    };
    const struct {
        const char* screen;
        std::function<void()> open;   // from the editor on frame 2
        ScreenHandler handler;
        bool asksWithEdits, asksWithout;
    } cases[] = {
        {"help", [&] { press("Help"); }, editHelpHandler, true, false},
        {"image press", [&] { click(450, 40); }, imageClickHandler, true, false},
        {"note dragged",
         [&] {
             click(399 + gNoteRect[0] + 2, gNoteRect[1] + 2);
             pal_TestSendEvent({115, 399 + gNoteRect[0] + 12, gNoteRect[1] + 2, 0});
         },
         imageClickHandler, true, true},
        {"test run", [&] { press("TestRun"); }, editTestRunHandler, true, false},
        {"more menu", [&] { press("More >"); }, moreMenuHandler, true, false},
        {"crop", [&] { press("More >"); key(67, 2); }, changeCropHandler, true, false},
        {"import warning",
         [&] {
             setField("FromFrameEditBox", "1");
             press("ImportPNG");
         },
         importImagehandler, true, false},
        {"copy running", [&] { copyRunning(gPendingSave ? "Copy A" : "Copy B"); }, moreMenuHandler,
         false, false},
    };
    for (const auto& c : cases) {
        for (int edits : {1, 0}) {
            SCOPED_TRACE(std::string(c.screen) + (edits ? " with edits" : " without"));
            gPendingSave = edits;
            gCurrEditFrame = 2;
            start();
            c.open();
            ASSERT_EQ(gpal_CurrentEventHandler, c.handler);
            if (edits ? c.asksWithEdits : c.asksWithout) {
                const long long data = dataFileId();
                EXPECT_EQ(pal_TestSendEvent({-1, 0, 0, 0}), PAL_STAY_OPEN);
                EXPECT_EQ(gpal_CurrentEventHandler, exitWithPendingSaveHandler);
                EXPECT_GE(findRect("Exit with NO SAVE"), 0);
                EXPECT_NE(gpal_WinID, 0);
                EXPECT_EQ(dataFileId(), data) << "nothing saved";
            } else {
                EXPECT_EXIT(pal_TestSendEvent({-1, 0, 0, 0}), ::testing::ExitedWithCode(0), "");
            }
            pal_TestDetach();
        }
    }
}

TEST_F(EditorWindow, InitShowsTheMessageAnImageClickLeft) {
    struct Case {
        int request, x, y;   // word 8 and the click in crop pixels
        bool box;
    };
    const Case cases[] = {
        {1, 0, 0, true},
        {3, 0, 0, true},
        {-1, kBoxL - kCropX + 2, kBoxT - kCropY + 2, true},
        {-1, 1, 1, false},
        {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        gEditorClickPt[8] = c.request;
        gEditorClickPt[0] = c.x;
        gEditorClickPt[1] = c.y;
        start();
        EXPECT_EQ(rgbAt(0, 433, 57) == 0x444444, c.box) << c.request << " " << c.x;
        EXPECT_EQ(gEditorClickPt[8], 0);
        pal_TestDetach();
    }
}

TEST_F(EditorWindow, AMissingRecordingEndsTheProgram) {
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", "NoSuchDemo");
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "");
    EXPECT_NE(alertLogText().find("Fatal Editor Error\tErr E42"), std::string::npos);
}



// The buttons and Control keys that lead to the help, import and export
// screens, and the diagnostics that draw over the editor without a redraw.
TEST_F(EditorWindow, HelpImportExportAndDiagnosticsAreReachedByTheirButtonsAndKeys) {
    start();
    EXPECT_EQ(press("Help"), 1);
    EXPECT_EQ(gpal_CurrentEventHandler, editHelpHandler);
    pal_TestDetach();

    // The import screen checks the range first: with empty range fields it
    // says so and hands back to the editor, which shows it was reached.
    const int importKeys[] = {0, 'I'};   // 0: the "ImportPNG" button
    for (int k : importKeys) {
        alertLogStart();
        start();
        EXPECT_EQ(k ? key(k, 2) : press("ImportPNG"), 1);
        EXPECT_NE(alertLogText().find("No 'From Frame#'"), std::string::npos) << alertLogText();
        pal_TestDetach();
    }

    const int exportKeys[] = {0, 'E'};   // 0: the "ExportPNG" button
    for (int k : exportKeys) {
        start();
        std::string png = std::string(gDemoFilePath) + gCurrDemoName + "/" +
                          std::to_string(gFrameData[gCurrEditFrame].frameNumber) + ".png";
        remove(png.c_str());
        EXPECT_EQ(k ? key(k, 2) : press("ExportPNG"), 11);
        EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler);
        FILE* f = fopen(png.c_str(), "rb");
        EXPECT_NE(f, nullptr) << png;
        if (f) fclose(f);
        pal_TestDetach();
    }

    const int drawOnlyKeys[] = {'D', 'M'};
    for (int k : drawOnlyKeys) {
        start();
        EXPECT_EQ(key(k, 2), 11) << (char)k;
        EXPECT_EQ(gpal_CurrentEventHandler, editDemoHandler) << (char)k;
        pal_TestDetach();
    }
}

}  // namespace
