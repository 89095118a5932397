// The text store, the shown frame's instruction list and the line-field reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/demo_model.h"

namespace {

// The store is global, so every test starts it afresh; otherwise the slot numbers expected below
// would depend on which tests ran before.
class TextStore : public ::testing::Test {
protected:
    void SetUp() override { demoInitDatastores(); }
};

TEST_F(TextStore, FirstSlotIsNineAndFreedSlotsAreReusedFirst)
{
    // Despite its name the mark is one past the highest slot handed out: 9 for an empty store, 10
    // once slot 9 is taken, 11 after slot 10. Reusing the freed slot 9 leaves it at 11.
    EXPECT_EQ(gHighestUsedTextRec, 9);
    EXPECT_EQ(demoStoreNewTextValue("one"), 9);
    EXPECT_EQ(gHighestUsedTextRec, 10);
    EXPECT_EQ(demoStoreNewTextValue("two"), 10);
    EXPECT_EQ(demoDeleteTextValue(9), 9);
    EXPECT_EQ(demoStoreNewTextValue("three"), 9);
    EXPECT_EQ(gHighestUsedTextRec, 11);
    char out[DEMO_TEXT_BYTES];
    EXPECT_EQ(demoGetTextValue(9, out), 0);
    EXPECT_STREQ(out, "three");
    EXPECT_EQ(demoGetTextValue(10, out), 0);
    EXPECT_STREQ(out, "two");
}

TEST_F(TextStore, LengthLimitIs998Characters)
{
    // The two lengths sit on either side of the limit. A refused store must not move the mark,
    // which stays at 10 from the first text, and a refused update must leave the old text
    // readable.
    std::string ok(998, 'a'), tooLong(999, 'b');
    int slot = demoStoreNewTextValue(ok.c_str());
    ASSERT_EQ(slot, 9);
    EXPECT_EQ(demoStoreNewTextValue(tooLong.c_str()), -1);
    EXPECT_EQ(gHighestUsedTextRec, 10);
    EXPECT_EQ(demoUpdateTextValue(slot, tooLong.c_str()), -1);
    char out[DEMO_TEXT_BYTES];
    ASSERT_EQ(demoGetTextValue(slot, out), 0);
    EXPECT_EQ(std::string(out), ok);
}

TEST_F(TextStore, SlotsOutsideNineTo49998AreRefusedEverywhere)
{
    char out[DEMO_TEXT_BYTES];
    // Filled beforehand so that the first refused read shows that the output is emptied and not
    // merely left alone.
    strcpy(out, "junk");
    // A read tells two refusals apart: -1 for a slot outside the range, -2 for one inside it that
    // is not in use. The read comes before the update in the loop, so slots 9 and 49998 are still
    // free when it runs.
    struct { int slot; int get; } cases[] = {{-1, -1}, {0, -1}, {8, -1}, {9, -2}, {49998, -2}, {49999, -1}, {1 << 30, -1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(demoGetTextValue(c.slot, out), c.get);
        EXPECT_STREQ(out, "");
        bool inside = c.slot >= 9 && c.slot <= 49998;
        EXPECT_EQ(demoUpdateTextValue(c.slot, "x"), inside ? c.slot : -3);
        // Deleting gives the slot number back even when it is out of range, so its result cannot
        // tell whether anything was freed.
        EXPECT_EQ(demoDeleteTextValue(c.slot), c.slot);
    }
    // The last slot of the store can be written, marked and read like any other.
    gTxtRecData[49998][0] = 1;
    EXPECT_EQ(demoUpdateTextValue(49998, "last"), 49998);
    EXPECT_EQ(demoGetTextValue(49998, out), 0);
    EXPECT_STREQ(out, "last");
    demoDeleteTextValue(49998);
    EXPECT_EQ(gTxtRecData[49998][0], 0);
}

TEST_F(TextStore, FullStoreGivesMinusTwoAndChangesNothing)
{
    // Marks the slots by hand instead of storing 49989 texts; the mark is then set to 49998, one
    // past the last slot taken, to match.
    for (int i = 9; i <= 49997; i++) gTxtRecData[i][0] = 1;
    gHighestUsedTextRec = 49998;
    EXPECT_EQ(demoStoreNewTextValue("no room"), -2);
    EXPECT_EQ(gHighestUsedTextRec, 49998);
    EXPECT_EQ(gTxtRecData[49998][0], 0);  // the last slot is never handed out
    // A hole far below the mark must be found again even though the mark has reached its end.
    demoDeleteTextValue(20000);
    EXPECT_EQ(demoStoreNewTextValue("room"), 20000);
}

TEST_F(TextStore, UnterminatedBufferIsReadWithinItsBytes)
{
    gTxtRecData[9][0] = 1;
    // Neither this slot nor the next holds a terminator, so a read that ran on would pick up the
    // 'y' bytes. The 16 spare bytes of out take any excess, and the length shows it:
    // DEMO_TEXT_BYTES - 1 characters, then the terminator.
    memset(gTxtRecVals[9], 'z', DEMO_TEXT_BYTES);
    memset(gTxtRecVals[10], 'y', DEMO_TEXT_BYTES);
    char out[DEMO_TEXT_BYTES + 16];
    memset(out, 'q', sizeof out);
    ASSERT_EQ(demoGetTextValue(9, out), 0);
    EXPECT_EQ(strlen(out), (size_t)DEMO_TEXT_BYTES - 1);
}

TEST(InstrList, ListsTheFramesInstructionsInTableOrder)
{
    gInstrCount = 6;
    // Frame 2 owns table rows 0, 2 and 4, so the list becomes 0, 2, 4, -1. Frame 7 owns none, and
    // its -1 must replace the 0 left in the first entry.
    int frames[] = {2, 0, 2, 1, 2, 0};
    for (int i = 0; i < 6; i++) gInstrData[i] = InstrRecord{frames[i], -1, 'L', 0, 0, 1, 1};
    EXPECT_EQ(demoLoadFrameInstructionsToMemory(2), 3);
    EXPECT_EQ(gCurrInstrList[0], 0);
    EXPECT_EQ(gCurrInstrList[1], 2);
    EXPECT_EQ(gCurrInstrList[2], 4);
    EXPECT_EQ(gCurrInstrList[3], -1);
    EXPECT_EQ(demoLoadFrameInstructionsToMemory(7), 0);
    EXPECT_EQ(gCurrInstrList[0], -1);
}

TEST(InstrList, NeverHoldsMoreThanItsRoom)
{
    // All 600 rows match, more than the list can hold. The last entry is kept for the closing -1,
    // so one instruction fewer than DEMO_INSTR_LIST is listed.
    gInstrCount = 600;
    for (int i = 0; i < 600; i++) gInstrData[i] = InstrRecord{5, -1, 'K', 0, 0, 0, 0};
    gHistoryStack[0] = 12345;  // lies after the list in many layouts
    EXPECT_EQ(demoLoadFrameInstructionsToMemory(5), DEMO_INSTR_LIST - 1);
    EXPECT_EQ(gCurrInstrList[DEMO_INSTR_LIST - 2], DEMO_INSTR_LIST - 2);
    EXPECT_EQ(gCurrInstrList[DEMO_INSTR_LIST - 1], -1);
    EXPECT_EQ(gHistoryStack[0], 12345);
    // The count is global; left at 600 it would reach later tests in the same program.
    gInstrCount = 0;
}

TEST(LineFields, ReadsFieldsOfCommaSeparatedLines)
{
    // Fields count from 0. A field that does not exist gives -1, while one that is empty or has no
    // digits gives 0: "0,12," has an empty field 2, but "0,12,34" has no field 3. A line end
    // closes the line even if commas follow, and numbers beyond 64 bits stop at the nearest limit.
    struct { const char* line; int n; int64_t want; } cases[] = {
        {"0,12,34", 1, 12},
        {"0,12,34", 2, 34},
        {"0,12,34", 3, -1},
        {"0,12,", 2, 0},
        {"0,-7,3", 1, -7},
        {"0,  42x,3", 1, 42},
        {"0,+5,3", 1, 5},
        {"0,abc,3", 1, 0},
        {"0,1,1920,1080,0,0,1920,1080,4294967296,1\r\n", 8, 4294967296LL},
        {"0,1,2,3\r\n", 3, 3},
        {"0,1\r\n,2", 2, -1},
        {"", 0, 0},
        {"", 1, -1},
        {"99999999999999999999999", 0, INT64_MAX},
        {"-99999999999999999999999", 0, INT64_MIN},
        {"-9223372036854775808", 0, INT64_MIN},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " field " + std::to_string(c.n));
        EXPECT_EQ(getLinePosValue(c.line, c.n), c.want);
    }
}

}  // namespace
