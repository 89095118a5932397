// The Advanced tab's instruction lines: reading with every syntax error code,
// writing and reading back, and the check that applies a whole text to the
// shown frame (in place, or replacing the frame's instructions), with its
// red pointers, its limits and its error report.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "editor/edit/instruction_text.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"

namespace {

// Answers 1 to whatever event it gets and does nothing else: the tests call the editor functions
// directly and need a handler only to attach the drawing surface.
int idleHandler(PalEvent*, char*) { return 1; }

// Short, for the dense tables below.
InstrRecord rec(int frame, int type, int target, int l, int t = 0, int r = 0, int b = 0) {
    // Passes its arguments on in the order frame, type, target, then the rectangle. For T and K
    // the single value goes into left, and top, right and bottom stay 0.
    return demoInstr(frame, type, target, l, t, r, b);
}

// Compares field by field, so a field added to the record must be added here too, or a difference
// in it goes unnoticed by these tests.
bool same(const InstrRecord& a, const InstrRecord& b) {
    return a.frame == b.frame && a.target == b.target && a.type == b.type && a.left == b.left &&
           a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Packs the three components with red highest, so that a pixel compares directly with a literal:
// 204, 0, 0 gives 0xCC0000.
int rgbAt(int x, int y) {
    int c[3];
    pal_GetBufferPixelRGB(0, x, y, c);
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

// The tests share the editor's global tables, so SetUp puts these into a known state before each
// one. A test then fills the instruction table with setTable, puts text into the Advanced field
// and runs the check, which reads that field and the list of the edited frame's instructions.
class InstructionText : public ::testing::Test {
protected:
    void SetUp() override {
        alertLogStart();
        pal_InitPAL();
        // Three frames numbered 100, 472 and 500; frame 1 is being edited.
        demoInitDatastores();
        gFrameCount = 3;
        // The frame numbers differ from the table indexes on purpose: text names a target by
        // number, a record by index. ">472" must become target 1, and a mix-up of the two would
        // show.
        const int64_t numbers[3] = {100, 472, 500};
        for (int f = 0; f < 3; f++) {
            memset(&gFrameData[f], 0, sizeof gFrameData[f]);
            gFrameData[f].frameNumber = numbers[f];
        }
        gInstrCount = 0;
        // An index into the frame table, not a frame number: the edited frame is the one numbered
        // 472.
        gCurrEditFrame = 1;
        gPendingSave = 0;
        pal_TestAttachHandler(1020, 710, idleHandler);
        rememberAdvancedTextAsDrawn(0);
    }
    void TearDown() override {
        pal_TestDetach();
        alertLogStop();
    }

    // Replaces the whole instruction table, then rebuilds the edited frame's list. The list holds
    // table indexes, so it has to be loaded after the table is filled; an old list would point at
    // the wrong entries.
    void setTable(const std::vector<InstrRecord>& all) {
        gInstrCount = (int)all.size();
        for (int k = 0; k < gInstrCount; k++) gInstrData[k] = all[k];
        demoLoadFrameInstructionsToMemory(gCurrEditFrame);
    }
    std::vector<InstrRecord> table() {
        return std::vector<InstrRecord>(gInstrData, gInstrData + gInstrCount);
    }
    // The Advanced field as the editor marks it, holding text.
    void typeText(const std::string& text) {
        // Earlier fields are dropped first, so that the Advanced field is the only one marked and
        // takes text holder 0, which typeRaw writes to.
        pal_UnmarkAllClickableRects();
        PalRect r = {167, 155, 228, 486};
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_GE(pal_MarkTextEditRect("AdvancedTextEditBox", &r, text.c_str(), 9999, 0xFFFFFF), 0);
    }
    // The field holding text exactly, as no wrap of the field would leave it.
    void typeRaw(const std::string& text) {
        // Marks the field empty, then overwrites its holder behind the field's back. The length
        // and line count under test thus reach the check unchanged.
        typeText("");
        snprintf(gpal_TextEditHolders[0], PAL_TEXTHOLDER, "%s", text.c_str());
    }
};

// A line and what reading it must give. For an error code want is not looked at: the record must
// then be as it was before the call.
struct ReadCase {
    const char* line;
    int result;
    InstrRecord want;   // when result is 1
};

TEST_F(InstructionText, ReadingLinesGivesRecordsOrTheirErrorCodes) {
    // A filler that no expected record equals. The record starts out with it, so a failed read
    // that writes even one field is caught.
    const InstrRecord none = rec(-7, '?', -7, -7, -7, -7, -7);
    // The cases also fix the order of the checks: "120,73,267,97 >99999" has no type either, yet
    // reports the target. A number too large for an int is held at the limit, so "T 99999999999"
    // gives INT_MAX. Each expected record belongs to frame 1, the edited one.
    const ReadCase cases[] = {
        {"t 891", 1, rec(1, 'T', -1, 891)},
        {"120,73,267,97 l >472", 1, rec(1, 'L', 1, 120, 73, 267, 97)},
        {"120,73,267,97 L  >472", 1, rec(1, 'L', 1, 120, 73, 267, 97)},
        {"T 891 ms", INSTR_ERR_TWO_TYPES, none},
        {"T 891 x", 1, rec(1, 'T', -1, 891)},
        {"120,73,267,97", INSTR_ERR_NO_TYPE, none},
        {"", INSTR_ERR_NO_TYPE, none},
        {"120,73,267 L", INSTR_ERR_FEW_COMMAS, none},
        {"1,2,3,4,5 L", INSTR_ERR_FOURTH_COMMA, none},
        {"267,73,99,97 L", INSTR_ERR_EMPTY_RECT, none},
        {"10,73,10,97 L", INSTR_ERR_EMPTY_RECT, none},        // left equal to right
        {"10,73,20,73 L", INSTR_ERR_EMPTY_RECT, none},        // top equal to bottom
        {"10,73,11,74 L", 1, rec(1, 'L', -1, 10, 73, 11, 74)},
        {"120, 73, 267, 97 L", INSTR_ERR_EMPTY_RECT, none},   // the blank makes bottom 0
        {"10,73,267,-97 L", INSTR_ERR_EMPTY_RECT, none},      // so does a sign
        {"L120,73,267,97", 1, rec(1, 'L', -1, 0, 73, 267, 97)},
        {"-10,73,267,97 L", 1, rec(1, 'L', -1, -10, 73, 267, 97)},
        {"5 120,73,267,97 R", 1, rec(1, 'R', -1, 120, 73, 267, 97)},
        {",73,267,97 U", 1, rec(1, 'U', -1, 0, 73, 267, 97)},
        {"M 1,2,3,4 >100", 1, rec(1, 'M', 0, 1, 2, 3, 4)},
        {"T 500 >", INSTR_ERR_TARGET_DIGITS, none},
        {"T 500 >x", INSTR_ERR_TARGET_DIGITS, none},
        {"T 500 >99999", INSTR_ERR_TARGET_FRAME, none},
        {"120,73,267,97 >99999", INSTR_ERR_TARGET_FRAME, none},   // the target decides first
        {"T 5 >100 >472", INSTR_ERR_TWO_TARGETS, none},
        {"K 65, 3", INSTR_ERR_COMMA, none},
        {"K x", INSTR_ERR_VALUE_DIGITS, none},
        {"T -5", INSTR_ERR_VALUE_DIGITS, none},
        {"k 0 >500", 1, rec(1, 'K', 2, 0)},
        {"T 99999999999", 1, rec(1, 'T', -1, INT_MAX)},
        {"-99999999999,0,5,5 E", 1, rec(1, 'E', -1, INT_MIN, 0, 5, 5)},
    };
    for (const ReadCase& c : cases) {
        // The line is copied because the function takes a writable buffer, the same one it fills
        // when called in the other direction.
        char line[INSTR_LINE_BYTES];
        snprintf(line, sizeof line, "%s", c.line);
        InstrRecord got = none;
        EXPECT_EQ(instructionCodeLineToOrFromTextLine(&got, line, 0), c.result) << c.line;
        EXPECT_TRUE(same(got, c.result == 1 ? c.want : none)) << c.line;
    }
}

TEST_F(InstructionText, TargetsNeedAFrameInTheTable) {
    char line[INSTR_LINE_BYTES] = "T 5 >100";
    InstrRecord got;
    // The entry numbered 100 still stands in the frame data; only the count is 0. The search must
    // therefore stop at the count and not find the stale entry.
    gFrameCount = 0;
    EXPECT_EQ(instructionCodeLineToOrFromTextLine(&got, line, 0), INSTR_ERR_TARGET_FRAME);
}

struct WriteCase {
    InstrRecord in;
    const char* line;
};

// Writes each record, compares the text, then reads that text back. Targets are written as frame
// numbers, so target 2 becomes ">500" and must return as 2.
TEST_F(InstructionText, WrittenLinesReadBackToTheSameRecord) {
    const WriteCase cases[] = {
        {rec(1, 'T', -1, 891), "T 891"},
        {rec(1, 'K', 2, 0), "K 0 >500"},
        {rec(1, 'K', -1, 65), "K 65"},
        {rec(1, 'L', 1, 120, 73, 267, 97), "120,73,267,97 L >472"},
        {rec(1, 'R', -1, -4, 0, 10, 20), "-4,0,10,20 R"},
        {rec(1, 'M', 0, 1, 2, 3, 4), "1,2,3,4 M >100"},
        {rec(1, 'E', -1, 5, 6, 7, 8), "5,6,7,8 E"},
        {rec(1, 'U', 2, 9, 9, 19, 19), "9,9,19,19 U >500"},
    };
    for (const WriteCase& c : cases) {
        char line[INSTR_LINE_BYTES];
        InstrRecord in = c.in;
        EXPECT_EQ(instructionCodeLineToOrFromTextLine(&in, line, 1), 1);
        EXPECT_STREQ(line, c.line);
        // Given no values here, so reading has to set every field that is compared, also top,
        // right and bottom of a T or K.
        InstrRecord back;
        EXPECT_EQ(instructionCodeLineToOrFromTextLine(&back, line, 0), 1) << c.line;
        EXPECT_TRUE(same(back, c.in)) << c.line;
    }
}

// Index 9 lies behind the three frames, so there is no number to write. The "?" is not a digit, so
// the line is refused when read back instead of losing its target unnoticed.
TEST_F(InstructionText, ATargetOutsideTheTableIsWrittenAsNoFrame) {
    char line[INSTR_LINE_BYTES];
    InstrRecord in = rec(1, 'L', 9, 1, 2, 3, 4);
    instructionCodeLineToOrFromTextLine(&in, line, 1);
    EXPECT_STREQ(line, "1,2,3,4 L >?");
    InstrRecord back;
    EXPECT_EQ(instructionCodeLineToOrFromTextLine(&back, line, 0), INSTR_ERR_TARGET_DIGITS);
}

TEST_F(InstructionText, FrameTextJoinsTheListedLines) {
    setTable({rec(0, 'T', -1, 5), rec(1, 'L', 2, 1, 2, 3, 4), rec(1, 'T', -1, 891)});
    char text[INSTR_TEXT_BYTES];
    // The last argument asks for the list to be rebuilt for the given frame. The two lines of
    // frame 1 are joined by a line break, with none after the last.
    EXPECT_EQ(getInstructionsAsText(1, text, 1), 1);
    EXPECT_STREQ(text, "1,2,3,4 L >500\nT 891");
    // Without rebuild the list as it stands is written, whatever the frame.
    EXPECT_EQ(getInstructionsAsText(0, text, 0), 1);
    EXPECT_STREQ(text, "1,2,3,4 L >500\nT 891");
    // A frame without instructions is no failure: the result is still 1 and the text is empty.
    EXPECT_EQ(getInstructionsAsText(2, text, 1), 1);
    EXPECT_STREQ(text, "");
}

TEST_F(InstructionText, DeleteInstructionClosesUpTheTable) {
    setTable({rec(0, 'T', -1, 1), rec(1, 'T', -1, 2), rec(2, 'T', -1, 3)});
    deleteInstruction(1);
    ASSERT_EQ(gInstrCount, 2);
    EXPECT_EQ(gInstrData[0].left, 1);
    EXPECT_EQ(gInstrData[1].left, 3);
    // After the first deletion two entries are left, so 2 is just past the end. Both this index
    // and -1 must be ignored.
    deleteInstruction(2);
    deleteInstruction(-1);
    EXPECT_EQ(gInstrCount, 2);
}

TEST_F(InstructionText, SameNumberOfLinesUpdatesInPlaceCountingOneEdit) {
    // Frame 1 owns entries 1, 3 and 4, with another frame's entry between them, so an update that
    // wrote to consecutive entries would damage entry 2.
    const std::vector<InstrRecord> before = {rec(0, 'T', -1, 5), rec(1, 'L', -1, 1, 2, 3, 4),
                                             rec(2, 'K', -1, 0), rec(1, 'M', 2, 5, 5, 9, 9),
                                             rec(1, 'T', -1, 300)};
    setTable(before);
    typeText("1,2,3,4 L\n5,5,9,9 M >500\nT 300");
    EXPECT_EQ(verifyTextInstructions(1), 0);
    EXPECT_EQ(gPendingSave, 0) << "nothing differed";

    // Three lines for three listed instructions: line by line they go to entries 1, 3 and 4, and
    // the other frames' entries keep their places.
    typeText("10,20,30,40 R >100\nk 65\nt 301");
    EXPECT_EQ(verifyTextInstructions(1), 0);
    EXPECT_EQ(gPendingSave, 1) << "one edit however many fields changed";
    ASSERT_EQ(gInstrCount, 5);
    EXPECT_TRUE(same(gInstrData[0], before[0]));
    EXPECT_TRUE(same(gInstrData[1], rec(1, 'R', 0, 10, 20, 30, 40)));
    EXPECT_TRUE(same(gInstrData[2], before[2]));
    // The entry was an M with target 2 and a rectangle. Changing its type must also clear the
    // target to -1 and the unused coordinates to 0.
    EXPECT_TRUE(same(gInstrData[3], rec(1, 'K', -1, 65)));
    EXPECT_TRUE(same(gInstrData[4], rec(1, 'T', -1, 301)));
}

TEST_F(InstructionText, OtherLineCountsReplaceTheFramesInstructionsAtTheEnd) {
    setTable({rec(0, 'T', -1, 5), rec(1, 'L', -1, 1, 2, 3, 4), rec(2, 'K', -1, 0),
              rec(1, 'M', 2, 5, 5, 9, 9), rec(1, 'T', -1, 300)});
    // The blank line does not count, so two lines meet three instructions and the in-place update
    // does not apply.
    typeText("T 50\n\n7,7,8,8 L >500");
    EXPECT_EQ(verifyTextInstructions(1), 0);
    EXPECT_EQ(gPendingSave, 1);
    // Five entries less the three of frame 1 plus the two new ones. The K of frame 2 moves up from
    // entry 2 to entry 1, and the new ones follow in text order.
    ASSERT_EQ(gInstrCount, 4);
    EXPECT_TRUE(same(gInstrData[0], rec(0, 'T', -1, 5)));
    EXPECT_TRUE(same(gInstrData[1], rec(2, 'K', -1, 0)));
    EXPECT_TRUE(same(gInstrData[2], rec(1, 'T', -1, 50)));
    EXPECT_TRUE(same(gInstrData[3], rec(1, 'L', 2, 7, 7, 8, 8)));
    // The list must follow the move: it now names entries 2 and 3 and ends with -1. Left as it
    // was, it would still name 1, 3 and 4.
    EXPECT_EQ(gCurrInstrList[0], 2);
    EXPECT_EQ(gCurrInstrList[1], 3);
    EXPECT_EQ(gCurrInstrList[2], -1);
}

TEST_F(InstructionText, BadLinesGetPointersAndChangeNothing) {
    const std::vector<InstrRecord> before = {rec(1, 'T', -1, 300)};
    setTable(before);
    // Line 0 good, 1 blank, 2 bad, 3 a stray character, 4 bad, 5 good.
    typeText("T 10\n\nT 10 ms\nx\n1,2,3 L\nK 0");
    // Only the two bad lines count; the blank line and the stray character are passed over. One
    // bad line is enough to keep the good ones from being applied too.
    EXPECT_EQ(verifyTextInstructions(1), 2);
    EXPECT_EQ(gPendingSave, 0);
    ASSERT_EQ(gInstrCount, 1);
    EXPECT_TRUE(same(gInstrData[0], before[0]));
    for (int line = 0; line < 6; line++) {
        int y = 163 + 18 * line;
        bool bad = line == 2 || line == 4;
        // Three points of the pointer are sampled: its tip at x 171 and its two left corners, 8
        // pixels above and below. Comparing with bad also proves that the other rows have no red
        // there.
        EXPECT_EQ(rgbAt(171, y) == 0xCC0000, bad) << line;
        EXPECT_EQ(rgbAt(163, y - 8) == 0xCC0000, bad) << line;
        EXPECT_EQ(rgbAt(163, y + 8) == 0xCC0000, bad) << line;
    }
}

TEST_F(InstructionText, ATextWithoutAnyReadableLineIsOneError) {
    setTable({rec(1, 'T', -1, 300)});
    // Neither text yields a record. Both are refused with a pointer at the first row, so emptying
    // the field does not delete the frame's instructions.
    for (const char* text : {"", "ab\n\nx"}) {
        typeText(text);
        EXPECT_EQ(verifyTextInstructions(1), 1) << text;
        EXPECT_EQ(rgbAt(171, 163), 0xCC0000) << text;
        EXPECT_EQ(gInstrCount, 1);
    }
}

TEST_F(InstructionText, LinesBeyondTheCheckLimitsAreErrors) {
    setTable({rec(1, 'T', -1, 300)});
    std::string text;
    for (int k = 0; k < 100; k++) text += k ? "\nT 5" : "T 5";
    typeRaw(text);
    EXPECT_EQ(verifyTextInstructions(1), 1) << "the hundredth line";
    EXPECT_EQ(gInstrCount, 1) << "nothing applied";

    // Trailing letters alone are accepted, as in "T 891 x", so it is the length of 604 characters
    // that makes this line an error.
    typeRaw("T 5 " + std::string(600, 'x'));
    EXPECT_EQ(verifyTextInstructions(1), 1);
    EXPECT_EQ(gInstrCount, 1);
}

// What the check takes at its limits: a line of 498 characters (the line
// buffer with its terminator), 99 lines, and lines that fill the instruction
// table to its last entry; one more of each is an error and changes nothing.
TEST_F(InstructionText, LinesAndTableUpToTheirCapacityAreApplied) {
    // "T 5" with blanks before the number: as long as asked.
    auto wait = [](size_t length) { return "T" + std::string(length - 2, ' ') + "5"; };
    auto lines = [](int count) {
        std::string text;
        for (int k = 0; k < count; k++) text += k ? "\nT 5" : "T 5";
        return text;
    };
    // Each limit is tried just below, at and just past its end. For the table, DEMO_MAX_INSTRS - 2
    // entries plus two lines fill it exactly; with one entry more the second line has no room, and
    // the first must not be added either.
    const struct {
        const char* what;
        std::string text;
        int others;  // instructions of other frames in the table
        int applied; // lines applied, 0 when the text is refused
    } cases[] = {
        {"line of 497", wait(INSTR_LINE_BYTES - 2), 1, 1},
        {"line of 498", wait(INSTR_LINE_BYTES - 1), 1, 1},
        {"line of 499", wait(INSTR_LINE_BYTES), 1, 0},
        {"98 lines", lines(INSTR_TEXT_MAX_LINES - 1), 1, INSTR_TEXT_MAX_LINES - 1},
        {"99 lines", lines(INSTR_TEXT_MAX_LINES), 1, INSTR_TEXT_MAX_LINES},
        {"100 lines", lines(INSTR_TEXT_MAX_LINES + 1), 1, 0},
        {"table one short of full", lines(2), DEMO_MAX_INSTRS - 3, 2},
        {"table full", lines(2), DEMO_MAX_INSTRS - 2, 2},
        {"table one past full", lines(2), DEMO_MAX_INSTRS - 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The shown frame has no instruction: whatever is read is added.
        gInstrCount = c.others;
        // The entries alternate between frames 2 and 0, never the edited frame 1. Each carries its
        // own index as value, so a shifted or overwritten entry can be told.
        for (int k = 0; k < c.others; k++) gInstrData[k] = rec(k % 2 ? 0 : 2, 'T', -1, k);
        // The table was written directly, so the list must be reloaded; it comes out empty here.
        demoLoadFrameInstructionsToMemory(gCurrEditFrame);
        typeRaw(c.text);
        const int errors = verifyTextInstructions(1);
        EXPECT_EQ(errors, c.applied > 0 ? 0 : 1);
        // Holds for refused texts as well: applied is then 0 and the count must not have moved.
        ASSERT_EQ(gInstrCount, c.others + c.applied);
        EXPECT_EQ(gInstrData[c.others - 1].left, c.others - 1) << "the other frames' instructions stay";
        for (int k = c.others; k < gInstrCount; k++) ASSERT_TRUE(same(gInstrData[k], rec(1, 'T', -1, 5))) << k;
    }
}

TEST_F(InstructionText, AListOfAnotherFrameEndsTheProgram) {
    setTable({rec(0, 'T', -1, 5), rec(1, 'T', -1, 300)});
    // Leaves the list belonging to frame 0 while frame 1 is still being edited. Applying the text
    // would change the wrong frame's instructions, so the check ends the program instead.
    demoLoadFrameInstructionsToMemory(0);
    typeText("T 7");
    // The call runs in a child process, so this test goes on after the exit and reads the alert
    // the child left in the log.
    EXPECT_EXIT(verifyTextInstructions(1), ::testing::ExitedWithCode(0), "");
    EXPECT_NE(alertLogText().find("FATAL Err\tVTI ERR-003 (0 vs 1)"), std::string::npos);
}

TEST_F(InstructionText, ErrorReportDarkensItsAreaAndOffersTwoButtons) {
    // A white ground makes the darkening measurable: halving 0xFF twice gives 0x7F, then 0x3F. The
    // second point looked at lies outside the report's area and must stay white.
    pag_FillRect(0, 0, 0, 1020, 710, 0xFFFFFF);
    reportEditProblem(1);
    EXPECT_EQ(rgbAt(745, 245), 0x3F3F3F) << "white darkened twice";
    EXPECT_EQ(rgbAt(429, 100), 0xFFFFFF);
    char name[PAL_NAME_MAX];
    // The buttons are found by a point inside each, as a click would find them, and are told apart
    // by the name returned.
    pal_FindClickableRectAtLocation(name, 470, 210);
    EXPECT_STREQ(name, "Fixed?");
    pal_FindClickableRectAtLocation(name, 610, 210);
    EXPECT_STREQ(name, "Undo Edits");
}

}  // namespace
