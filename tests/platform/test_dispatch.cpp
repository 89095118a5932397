// The loop's dispatch without a window: what handlers receive, the
// secondary-click rule, text-field routing, the answers 11 and 99, screen
// changes, alerts holding input, and window placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"

namespace {

// Sends made-up events through the pal_Test entry points and checks what reaches a handler, with
// no real window or waiting. The fixture attaches recordingHandler, which copies each delivery
// into gSeen and returns gAnswer, so a test steers the dispatch by setting gAnswer and reads the
// outcome from gSeen, the gpal_ state and the value send returns. Attaching already delivers the
// init event, so gSeen holds one entry when a test body starts and counts go on from there. The
// placement and path tests at the end skip the fixture and call their functions directly with
// tables of cases.
struct Seen {
    PalEvent ev;
    std::string name;
};
std::vector<Seen> gSeen;
int gAnswer = 0;      // what the recording handler answers
// SetUp does not reset this, so a test that answers 99 sets it as well.
int gLeaveCode = 0;   // code it leaves when it answers 99

int recordingHandler(PalEvent* ev, char* name) {
    // Recorded before the code is overwritten below, so gSeen keeps the code as it was delivered.
    // The name is copied into a string and stays valid after the call.
    gSeen.push_back({*ev, name});
    if (gAnswer == 99) ev->code = gLeaveCode;
    return gAnswer;
}

int gOtherInits = 0;
int otherHandler(PalEvent* ev, char* name) {
    if (ev->code == 1) gOtherInits++;
    gSeen.push_back({*ev, name});
    return 0;
}

// Test time moves only when a test adds to gNow, so a timer of 450 falls due at once after gNow +=
// 450.
int64_t gNow = 0;
int64_t testClock() { return gNow; }

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        alertLogStart();
        gNow = 5000;
        // Set before pal_InitPAL and before a test starts a timer, so due times are counted from
        // gNow's 5000 and not from real time.
        pal_TimerSetClock(testClock);
        pal_InitPAL();
        // Must come before the attach below, whose init event the tests expect as gSeen[0].
        gSeen.clear();
        gAnswer = 0;
        pal_TestAttachHandler(300, 200, recordingHandler);
    }
    void TearDown() override {
        pal_TestDetach();
        // Cleared here too, so an alert flag set by one test cannot swallow the input of the next.
        gpal_AlertShowing = 0;
        pal_TimerSetClock(nullptr);
        alertLogStop();
    }
    static int send(int code, int x = 0, int y = 0, int z = 0) {
        return pal_TestSendEvent(PalEvent{code, x, y, z});
    }
    static void markField(const char* name, int x, int y, int w, int h) {
        PalRect r = {x, y, w, h};
        // ASSERT_GE needs a void function and leaves only this helper, so after a failure here the
        // calling test still runs on.
        ASSERT_GE(pal_MarkTextEditRect(name, &r, "text", 99, 0xFFFFFF), 0);
    }
};

TEST_F(Dispatch, InitCarriesContentSizeAndIsNotClosedBy99) {
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].ev.code, 1);
    EXPECT_EQ(gSeen[0].ev.x, 300);
    EXPECT_EQ(gSeen[0].ev.y, 200);
    EXPECT_EQ(gSeen[0].name, "");

    pal_TestDetach();
    // The handler now answers 99 to the init event itself; window and buffer 0 must survive that,
    // while the same answer to a press closes them in AnswersLeaveTheWindow.
    gAnswer = 99;
    gLeaveCode = 0;
    pal_TestAttachHandler(300, 200, recordingHandler);
    EXPECT_NE(gpal_WinID, 0);
    EXPECT_NE(gpal_ImageBuffBits[0], nullptr);
}

TEST_F(Dispatch, PressCarriesHitNameAndControlMakesSecondaryClick) {
    pal_MarkClickableRect("First", 10, 10, 50, 20);
    pal_MarkClickableRect("Overlap", 40, 10, 50, 20);
    // First spans x 10 to 60 and y 10 to 30, Overlap x 40 to 90. So 90,30 is Overlap's far corner
    // and x 91 misses both.
    struct {
        int x, y, held;
        int code;
        const char* name;
    } cases[] = {
        {10, 10, 0, 101, "First"},
        {60, 30, 0, 101, "First"},     // right and bottom edges belong to it
        {45, 15, 0, 101, "First"},     // overlap: the first one marked
        {90, 30, 0, 101, "Overlap"},
        {91, 15, 0, 101, ""},
        {20, 15, 1, 121, "First"},
        {200, 150, 1, 121, ""},
    };
    for (const auto& c : cases) {
        gSeen.clear();
        pal_TestSetModifierHeld(c.held);
        EXPECT_EQ(send(101, c.x, c.y), 0);
        ASSERT_EQ(gSeen.size(), 1u);
        EXPECT_EQ(gSeen[0].ev.code, c.code) << c.x << "," << c.y;
        EXPECT_EQ(gSeen[0].ev.x, c.x);
        EXPECT_EQ(gSeen[0].ev.y, c.y);
        EXPECT_EQ(gSeen[0].name, c.name) << c.x << "," << c.y;
    }
    // Only presses carry a name.
    gSeen.clear();
    // The last case left the modifier held, so these also show that it turns only the press into
    // another code: 102 and 115 stay as sent.
    send(102, 20, 15);
    send(115, 20, 15);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].ev.code, 102);
    EXPECT_EQ(gSeen[0].name, "");
    EXPECT_EQ(gSeen[1].ev.code, 115);
}

TEST_F(Dispatch, FieldPressEditsTheFieldAndReachesNoScreen) {
    markField("Name", 20, 100, 200, 36);
    pal_TestSetModifierHeld(1);   // even with Control held
    EXPECT_EQ(send(101, 30, 110), PAL_TEST_NOT_DELIVERED);
    EXPECT_TRUE(gSeen.size() == 1u);   // init only
    EXPECT_EQ(gpal_TextEditCurrSlot, 0);
    // Timer 5 drives the blink: its first entry is 2 while a field is edited and 0 once editing
    // ends, the second is the interval.
    EXPECT_EQ(gpal_TimerStat[5][0], 2);
    EXPECT_EQ(gpal_TimerStat[5][1], 450);

    // Release, moves, keys and blink ticks go to the field.
    EXPECT_EQ(send(102, 30, 110), PAL_TEST_NOT_DELIVERED);
    EXPECT_EQ(send(115, 35, 110), PAL_TEST_NOT_DELIVERED);
    EXPECT_EQ(send(203, 'x', 0, 88), PAL_TEST_NOT_DELIVERED);
    EXPECT_EQ(send(203, 0, 0, 27), PAL_TEST_NOT_DELIVERED);   // Esc too
    gNow += 450;
    // One timer fires, yet gSeen does not grow: the tick was used up by the field.
    EXPECT_EQ(pal_TestFireDueTimers(), 1);
    EXPECT_EQ(gSeen.size(), 1u);

    // A press outside every field ends editing and is delivered as a press.
    pal_MarkClickableRect("OK", 250, 10, 40, 20);
    pal_TestSetModifierHeld(0);
    send(101, 260, 15);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[1].ev.code, 101);
    EXPECT_EQ(gSeen[1].name, "OK");
    EXPECT_EQ(gpal_TextEditCurrSlot, -1);
    EXPECT_EQ(gpal_TimerStat[5][0], 0);
    EXPECT_EQ(gpal_TextEditCursOn, -1);
}

TEST_F(Dispatch, TabLeavesTheFieldAs209) {
    markField("A", 10, 10, 100, 18);
    markField("B", 10, 40, 100, 18);
    send(101, 20, 45);   // edit slot 1
    ASSERT_EQ(gpal_TextEditCurrSlot, 1);
    // Sent with x 0 but delivered with x 1, the slot being left; y and z pass unchanged. Slot 1 is
    // edited so that the two x values differ.
    EXPECT_EQ(send(203, 0, 1, 9), 0);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[1].ev.code, 209);
    EXPECT_EQ(gSeen[1].ev.x, 1);
    EXPECT_EQ(gSeen[1].ev.y, 1);
    EXPECT_EQ(gSeen[1].ev.z, 9);
    EXPECT_EQ(gpal_TextEditCurrSlot, -1);
    // With no field current Tab is an ordinary key.
    send(203, 0, 0, 9);
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[2].ev.code, 203);
    EXPECT_EQ(gSeen[2].ev.z, 9);
}

TEST_F(Dispatch, KeysAndCodeZeroReachTheHandler) {
    send(203, 'a', 0, 65);
    send(0, 0, 0, 0);
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[1].ev.code, 203);
    EXPECT_EQ(gSeen[1].ev.x, 'a');
    EXPECT_EQ(gSeen[2].ev.code, 0);
}

TEST_F(Dispatch, AnswersLeaveTheWindow) {
    gAnswer = 11;
    EXPECT_EQ(send(101, 5, 5), 11);
    EXPECT_NE(gpal_WinID, 0);

    gAnswer = 99;
    gLeaveCode = 0;
    EXPECT_EQ(send(101, 5, 5), 99);
    EXPECT_EQ(gpal_WinID, 0);
    EXPECT_EQ(gpal_ImageBuffBits[0], nullptr);
    // The last event holds the code the handler wrote back, 0, not the 101 that was sent.
    EXPECT_EQ(pal_TestLastEvent().code, 0);
}

TEST_F(Dispatch, NegativeLeaveCodeEndsTheProgram) {
    gAnswer = 99;
    gLeaveCode = -5;
    // EXPECT_EXIT runs the send in a child process, so the exit does not end the test program and
    // the window here stays for TearDown to detach.
    EXPECT_EXIT(send(101, 5, 5), ::testing::ExitedWithCode(0), "");
}

TEST_F(Dispatch, ClosedWindowEndsTheProgramWhateverTheAnswer) {
    gAnswer = 0;
    EXPECT_EXIT(send(-1), ::testing::ExitedWithCode(0), "");
}

TEST_F(Dispatch, NewHandlerClearsMarksAndGetsInit) {
    pal_MarkClickableRect("Old", 0, 0, 100, 100);
    markField("F", 150, 10, 100, 18);
    // Editing is under way at the switch, so the new handler must find slot -1 and no longer lose
    // presses to the field.
    send(101, 160, 15);   // editing: blink timer running
    ASSERT_EQ(gpal_TextEditCurrSlot, 0);
    gOtherInits = 0;
    pal_SetNewEventHandler(otherHandler);
    EXPECT_EQ(gOtherInits, 1);
    EXPECT_EQ(gSeen.back().ev.x, 300);
    EXPECT_EQ(gSeen.back().ev.y, 200);
    EXPECT_EQ(gpal_TextEditCurrSlot, -1);

    gSeen.clear();
    send(101, 10, 10);
    send(101, 160, 15);   // the old field is gone too
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].name, "");
    EXPECT_EQ(gSeen[1].ev.code, 101);

    // The blink timer goes on ticking into the new screen.
    gSeen.clear();
    gNow += 450;
    pal_TestFireDueTimers();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].ev.code, 32);
    // With no field current the tick is delivered as code 32, with the timer's number in x.
    EXPECT_EQ(gSeen[0].ev.x, 5);
}

TEST_F(Dispatch, AlertShowingLosesInput) {
    pal_MarkClickableRect("B", 0, 0, 100, 100);
    pal_SetTimer(1, 100, 1);
    gpal_AlertShowing = 1;
    EXPECT_EQ(send(101, 10, 10), PAL_TEST_NOT_DELIVERED);
    EXPECT_EQ(send(203, 'a', 0, 65), PAL_TEST_NOT_DELIVERED);
    gNow += 100;
    pal_TestFireDueTimers();
    EXPECT_EQ(gSeen.size(), 1u);
    gpal_AlertShowing = 0;
    // Only this press is added, so the press, key and tick lost during the alert are dropped, not
    // queued for later.
    send(101, 10, 10);
    EXPECT_EQ(gSeen.size(), 2u);
}

TEST(Placement, MacTitleBarAllowanceAndCentring) {
    // Left, top, right, bottom: 900 - 25 gives the usable height of 875. In the cases, -1 centres
    // one axis on its own: the last one centres x, (1440 - 101) / 2 = 669, and keeps y, 40 + 22 =
    // 62.
    const PalBounds area = {0, 25, 1440, 900};   // usable 1440 x 875
    struct {
        int mode, x, y, w, h;
        int left, top;
    } cases[] = {
        {1, 100, 50, 400, 300, 100, 72},     // content 22 below the given y
        {15, 0, 0, 400, 300, 0, 22},
        {1, -1, -1, 900, 600, 270, 126},     // (1440-900)/2, (875-600-22)/2
        {15, -1, -1, 1440, 875, 0, 25},      // raised to the area top
        {1, -1, -1, 1440, 875, 0, 47},       // raised to the area top + 22
        {10, -1, -1, 1440, 875, 0, -11},     // mode 10 is not raised
        {16, -1, 40, 101, 50, 669, 62},      // odd widths truncate
    };
    for (const auto& c : cases) {
        int left = 0, top = 0;
        pal_PlaceWindow(c.mode, c.x, c.y, c.w, c.h, &area, &left, &top);
        EXPECT_EQ(left, c.left) << "mode " << c.mode << " x " << c.x;
        EXPECT_EQ(top, c.top) << "mode " << c.mode << " y " << c.y;
    }
}

TEST(ProgramPaths, BareProgramAndBundle) {
    // Flag 25 needs the program inside Contents/MacOS of an .app folder; a folder merely named
    // .app, as in the last case, stays 20. For a bundle the program path is the folder that holds
    // it. "/./" and "//" vanish from the program path, while gpal_ExePath keeps the text as given.
    struct {
        const char* exe;
        int flag;
        const char* prog;
        const char* app;
    } cases[] = {
        {"/work/build/Vantorile/Vantorile", 20, "/work/build/Vantorile", ""},
        {"/home/a/Demo.app/Contents/MacOS/KRY", 25, "/home/a", "/home/a/Demo.app/"},
        {"/home/a/./prog", 20, "/home/a", ""},
        {"/home/a//prog", 20, "/home/a", ""},
        {"/x/Odd.app/prog", 20, "/x/Odd.app", ""},
    };
    for (const auto& c : cases) {
        pal_SetProgramPaths(c.exe);
        EXPECT_EQ(gpal_PlatformFlag, c.flag) << c.exe;
        EXPECT_STREQ(gpal_ExePath, c.exe);
        EXPECT_STREQ(gpal_ProgPath, c.prog) << c.exe;
        EXPECT_STREQ(gpal_AppPath, c.app) << c.exe;
    }
}

}  // namespace
