// Timer bookkeeping on a stepped clock: refusals, intervals, one tick owed
// at most, purging on disable and re-arm.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"

namespace {

int64_t gNow = 0;
int64_t testClock() { return gNow; }

std::vector<PalEvent> gSeen;
int recordingHandler(PalEvent* ev, char* name) {
    gSeen.push_back(*ev);
    return 0;
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        alertLogStart();
        gNow = 1000;
        pal_TimerSetClock(testClock);
        pal_InitPAL();
        pal_TestAttachHandler(200, 100, recordingHandler);
        gSeen.clear();
    }
    void TearDown() override {
        pal_TestDetach();
        pal_TimerSetClock(nullptr);
        alertLogStop();
    }
    // Advances the clock step by step and returns the ticks delivered, as timer numbers.
    std::vector<int> runUntil(int64_t end, int step = 1) {
        std::vector<int> ticks;
        while (gNow < end) {
            gNow += step;
            size_t before = gSeen.size();
            pal_TestFireDueTimers();
            for (size_t i = before; i < gSeen.size(); i++) {
                EXPECT_EQ(gSeen[i].code, 32);
                EXPECT_EQ(gSeen[i].y, 0);
                ticks.push_back(gSeen[i].x);
            }
        }
        return ticks;
    }
};

TEST_F(Timers, RefusesBadNumbersAndNoWindow) {
    EXPECT_EQ(pal_SetTimer(6, 100, 1), -1);
    EXPECT_EQ(pal_SetTimer(0, 100, 1), -1);
    EXPECT_EQ(alertLogText(),
              "Bad Timer Number\tTimer number must be 1 to 5\n"
              "Bad Timer Number\tTimer number must be 1 to 5\n");
    pal_TestDetach();
    EXPECT_EQ(pal_SetTimer(2, 100, 1), -1);
    EXPECT_NE(alertLogText().find("No Window\tCannot Set Timer with no Window Avaliable\n"),
              std::string::npos);
    for (int n = 1; n <= 5; n++) EXPECT_EQ(gpal_TimerStat[n][0], 0);
}

TEST_F(Timers, RepeatingTicksAtItsInterval) {
    ASSERT_EQ(pal_SetTimer(2, 100, 1), 1);
    EXPECT_EQ(gpal_TimerStat[2][0], 2);
    EXPECT_EQ(gpal_TimerStat[2][1], 100);
    EXPECT_EQ(pal_TimerMsToNextDeadline(), 100);
    EXPECT_TRUE(runUntil(1099).empty());
    EXPECT_EQ(runUntil(1100), std::vector<int>({2}));
    EXPECT_EQ(runUntil(1450), std::vector<int>({2, 2, 2}));
    EXPECT_EQ(pal_TimerMsToNextDeadline(), 50);
}

TEST_F(Timers, OneTickTimerFiresOnceAndStaysArmed) {
    ASSERT_EQ(pal_SetTimer(1, 50, 0), 1);
    EXPECT_EQ(gpal_TimerStat[1][0], 1);
    EXPECT_EQ(runUntil(2000, 10), std::vector<int>({1}));
    EXPECT_EQ(gpal_TimerStat[1][0], 1);
    EXPECT_EQ(pal_TimerMsToNextDeadline(), -1);
}

TEST_F(Timers, SlowLoopIsOwedOneTickAndKeepsTheRhythm) {
    pal_SetTimer(3, 100, 1);
    gNow = 1550;   // five intervals passed without the loop looking
    EXPECT_EQ(pal_TestFireDueTimers(), 1);
    EXPECT_EQ(pal_TimerMsToNextDeadline(), 50);
}

TEST_F(Timers, DisableAndRearmDropOwedTicks) {
    pal_SetTimer(2, 100, 1);
    pal_SetTimer(2, 100, 1);   // the same number twice is one timer
    gNow = 1100;
    EXPECT_EQ(pal_TimerCollectDue(), 1);
    pal_DisableTimer(2);       // owed tick dropped
    EXPECT_EQ(pal_TimerTakePendingTick(), 0);
    EXPECT_TRUE(runUntil(1600, 10).empty());
    EXPECT_EQ(gpal_TimerStat[2][0], 0);

    pal_SetTimer(4, 100, 1);
    gNow += 100;
    EXPECT_EQ(pal_TimerCollectDue(), 1);
    pal_SetTimer(4, 300, 1);   // re-armed: the owed tick goes, the new interval counts
    EXPECT_EQ(pal_TimerTakePendingTick(), 0);
    EXPECT_EQ(pal_TimerMsToNextDeadline(), 300);
}

// While a tick is owed the window's loop lets the input already queued go
// first, so every timer's owed tick must show until it is taken: a tick of
// timer 5, the caret blink, would otherwise go ahead of keys already typed.
TEST_F(Timers, EveryTimerOwesItsTickUntilTaken) {
    for (int n = 1; n <= 5; n++) {
        SCOPED_TRACE(n);
        pal_DisableAllTimers();
        ASSERT_EQ(pal_SetTimer(n, 100, 1), 1);
        EXPECT_EQ(pal_TimerHasPendingTick(), 0);
        gNow += 100;
        EXPECT_EQ(pal_TimerCollectDue(), 1);
        EXPECT_EQ(pal_TimerHasPendingTick(), 1);
        EXPECT_EQ(pal_TimerTakePendingTick(), n);
        EXPECT_EQ(pal_TimerHasPendingTick(), 0);
    }
}

TEST_F(Timers, DisableAllStopsEveryTimer) {
    for (int n = 1; n <= 5; n++) pal_SetTimer(n, 10 * n, 1);
    EXPECT_EQ(runUntil(1050, 5).size(), 5u + 2u + 1u + 1u + 1u);
    pal_DisableAllTimers();
    EXPECT_TRUE(runUntil(1500, 5).empty());
    EXPECT_EQ(pal_TimerMsToNextDeadline(), -1);
}

TEST_F(Timers, TimersOutliveScreenChanges) {
    pal_SetTimer(1, 100, 1);
    pal_SetNewEventHandler(recordingHandler);
    gSeen.clear();
    EXPECT_EQ(runUntil(1100), std::vector<int>({1}));
}

}  // namespace
