// Text-edit fields on a windowless screen: marking, reading back, drawing,
// and the key and mouse handling through the loop's dispatch and through
// pal_TextEditHandler itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clipboard_text.h"
#include "platform/pal.h"
#include "platform/pal_test.h"

namespace {

struct Field {
    const char* name;
    PalRect rect;
};
// One line, three lines, two lines, and a large field.
const Field kFields[] = {
    {"One", {20, 40, 207, 18}},
    {"Three", {20, 100, 257, 54}},
    {"Two", {20, 200, 207, 36}},
    {"Big", {300, 60, 580, 486}},
};
enum { ONE, THREE, TWO, BIG };
const int kBackground = 0xFFFFFF;

std::vector<PalEvent> gDelivered;

int fieldScreen(PalEvent* ev, char* name)
{
    if (ev->code == PAL_EV_INIT) {
        for (const Field& f : kFields) pal_MarkTextEditRect(f.name, &f.rect, "", 99, kBackground);
        return PAL_REDRAW;
    }
    gDelivered.push_back(*ev);
    return 0;
}

int width(const std::string& s) { return pal_GetTextWidth(s.c_str(), 2); }

std::string text(int slot) { return gpal_TextEditHolders[slot]; }

void setText(int slot, const std::string& t)
{
    snprintf(gpal_TextEditHolders[slot], PAL_TEXTHOLDER, "%s", t.c_str());
}

int keyCodeFor(char c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return c;
    return 0;
}

// Through the dispatch, as the loop delivers a key.
int sendKey(int z, int x = 0, int y = 0) { return pal_TestSendEvent({PAL_EV_KEY, x, y, z}); }

// Straight to the handler, to see its result.
int edit(int z, int x = 0, int y = 0)
{
    PalEvent ev = {PAL_EV_KEY, x, y, z};
    return pal_TextEditHandler(&ev);
}

void typeThroughDispatch(const std::string& s)
{
    for (char c : s) sendKey(keyCodeFor(c), (unsigned char)c, c >= 'A' && c <= 'Z' ? 1 : 0);
}

int typeDirect(const std::string& s)
{
    int r = 1;
    for (char c : s) r = edit(keyCodeFor(c), (unsigned char)c);
    return r;
}

int sendMouse(int code, int slot, int px, int py)
{
    const PalRect& r = kFields[slot].rect;
    return pal_TestSendEvent({code, r.x + px, r.y + py, 0});
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int pixel(int x, int y)
{
    int rgb[3];
    pal_GetBufferPixelRGB(0, x, y, rgb);
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

class TextEdit : public ::testing::Test {
protected:
    std::string alertLog;

    void SetUp() override
    {
        alertLog = ::testing::TempDir() + "textedit_alerts.txt";
        remove(alertLog.c_str());
        setenv("VT_ALERT_LOG", alertLog.c_str(), 1);
        pal_InitPAL();
        gDelivered.clear();
        pal_TestAttachHandler(900, 600, fieldScreen);
        gDelivered.clear();
    }
    void TearDown() override { pal_TestDetach(); }

    // Text in a field, editing started with the cursor at its end.
    void startWith(int slot, const std::string& t)
    {
        setText(slot, t);
        pal_StartTextEdit(kFields[slot].name);
    }
};

// ---------------------------------------------------------------- typing through the loop

TEST_F(TextEdit, TypedKeysReachTheFieldNotTheScreen)
{
    EXPECT_EQ(sendMouse(PAL_EV_MOUSEDOWN, THREE, 0, 5), PAL_TEST_NOT_DELIVERED);
    EXPECT_EQ(gpal_TextEditCurrSlot, THREE);
    EXPECT_EQ(gpal_TimerStat[5][0], 2);
    sendMouse(PAL_EV_MOUSEUP, THREE, 0, 5);
    typeThroughDispatch("Hello, World 42");
    EXPECT_EQ(sendKey(27), PAL_TEST_NOT_DELIVERED);  // Esc changes nothing
    EXPECT_TRUE(gDelivered.empty());

    char out[PAL_TEXTHOLDER];
    pal_GetMarkedTextEdit("Three", out);
    EXPECT_STREQ(out, "Hello, World 42");
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 15);
}

TEST_F(TextEdit, TabLeavesTheFieldAsEvent209)
{
    sendMouse(PAL_EV_MOUSEDOWN, TWO, 3, 3);
    sendMouse(PAL_EV_MOUSEUP, TWO, 3, 3);
    typeThroughDispatch("ab");
    sendKey(9);
    ASSERT_EQ(gDelivered.size(), 1u);
    EXPECT_EQ(gDelivered[0].code, PAL_EV_TABLEFT);
    EXPECT_EQ(gDelivered[0].x, TWO);
    EXPECT_EQ(gpal_TextEditCurrSlot, -1);
    EXPECT_EQ(gpal_TimerStat[5][0], 0);
    EXPECT_EQ(gpal_TextEditCursOn, -1);

    // With no field current, keys are the screen's.
    sendKey(keyCodeFor('c'), 'c');
    ASSERT_EQ(gDelivered.size(), 2u);
    EXPECT_EQ(gDelivered[1].code, PAL_EV_KEY);
    EXPECT_EQ(text(TWO), "ab");
}

TEST_F(TextEdit, TypingWrapsAtTheFieldWidthAndRefusesWhatCannotFit)
{
    // Each key either adds its character (line breaks may move) or, when the
    // text could not be made to fit, is refused with everything unchanged.
    startWith(THREE, "");
    const std::string sentence = "the quick brown fox jumps over the lazy dog again and again";
    std::string accepted;
    auto flat = [](std::string t) {
        for (char& c : t)
            if (c == '\n') c = ' ';
        return t;
    };
    for (char c : sentence) {
        std::string before = text(THREE);
        int r = edit(keyCodeFor(c), (unsigned char)c);
        if (r == 1) {
            accepted += c;
            EXPECT_EQ(flat(text(THREE)), accepted);
        } else {
            EXPECT_EQ(r, -2);
            EXPECT_EQ(text(THREE), before);
        }
        EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, (int)text(THREE).size());
    }
    EXPECT_GE(accepted.size(), sentence.size() - 3);
    std::string t = text(THREE);
    EXPECT_NE(t.find('\n'), std::string::npos);
    EXPECT_EQ(pal_CheckTextToFitEditRect(t.c_str(), 257 - 7, 3), 1);

    // A full one-line field refuses the next character and keeps its state.
    startWith(ONE, "");
    int r = 1;
    for (int i = 0; i < 200 && r == 1; i++) r = edit('M', 'm');
    EXPECT_EQ(r, -2);
    std::string full = text(ONE);
    EXPECT_LT(width(full), 200);
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, (int)full.size());
}

// ---------------------------------------------------------------- keys, case by case

TEST_F(TextEdit, KeyCases)
{
    struct Key {
        int z, x, y;
    };
    const Key R = {39, 0, 0}, L = {37, 0, 0}, U = {38, 0, 0}, D = {40, 0, 0};
    const Key SR = {39, 0, 1}, SL = {37, 0, 1}, SU = {38, 0, 1};
    const Key BS = {8, 0, 0}, DEL = {46, 0, 0}, RET = {13, 0, 0}, CTRL_A = {65, 0, 2},
              CMD_A = {65, 0, 3}, CTRL_C = {67, 0, 2}, CTRL_X = {88, 0, 2}, X = {88, 'X', 1},
              CTRL_BS = {8, 0, 2}, ESC = {27, 0, 0};
    struct Case {
        const char* what;
        int slot;
        const char* before;
        int cursor;
        std::vector<Key> keys;
        int result;
        const char* after;
        int cursorAfter, anchorAfter, endAfter;
    } cases[] = {
        {"shift+right grows from where it started", THREE, "abcdefgh", 2, {SR, SR, SR}, 1,
         "abcdefgh", 5, 2, 5},
        {"right without shift ends the selection", THREE, "abcdefgh", 2, {SR, SR, SR, R}, 1,
         "abcdefgh", 6, 6, 6},
        {"shift+left", THREE, "abcdefgh", 5, {SL, SL}, 1, "abcdefgh", 3, 5, 3},
        {"left at 0 stays", THREE, "ab", 0, {L}, 1, "ab", 0, 0, 0},
        {"right at the end stays", THREE, "ab", 2, {R}, 1, "ab", 2, 2, 2},
        {"shift+up to the same place a line up", THREE, "abcdef\nabcdef", 10, {SU}, 1,
         "abcdef\nabcdef", 3, 10, 3},
        {"up on the first line", THREE, "abc", 2, {U}, 1, "abc", 2, -1, -1},
        {"down on the last line of the field", TWO, "ab\ncd", 4, {D}, -1, "ab\ncd", 4, -1, -1},
        {"down onto an empty line", THREE, "abc\n", 1, {D}, 1, "abc\n", 4, 4, 4},
        {"down to a line not there yet", THREE, "abc", 1, {D}, 1, "abc", 3, 3, 3},
        {"backspace at a line start joins", THREE, "abc\ndef", 4, {BS}, 1, "abcdef", 3, -1, -1},
        {"backspace refused when the joined line cannot fit", TWO, "mmmmmmmmmm\nmmmmmmmmmm", 11,
         {BS}, -1, "mmmmmmmmmm\nmmmmmmmmmm", 11, -1, -1},
        {"backspace at 0", THREE, "abc", 0, {BS}, -1, "abc", 0, -1, -1},
        {"backspace with control", THREE, "abc", 3, {CTRL_BS}, 1, "ab", 2, -1, -1},
        {"delete in the middle", THREE, "abc", 1, {DEL}, 1, "ac", 1, -1, -1},
        {"delete at the end", THREE, "abc", 3, {DEL}, 1, "abc", 3, -1, -1},
        {"select all then backspace", THREE, "one\ntwo", 2, {CTRL_A, BS}, 1, "", 0, -1, -1},
        {"command+a selects all", THREE, "one", 1, {CMD_A}, 1, "one", 3, 0, 3},
        {"typing replaces the selection", THREE, "abcdef", 1, {SR, SR, X}, 1, "aXdef", 2, -1,
         -1},
        {"deleting a selection", THREE, "abcdef", 4, {SL, SL, SL, DEL}, 1, "aef", 1, -1, -1},
        {"return inserts a line feed", THREE, "ab", 1, {RET}, 1, "a\nb", 2, -1, -1},
        {"return in a full field becomes a space", ONE, "ab", 1, {RET}, 1, "a b", 2, -1, -1},
        {"copy without selection", THREE, "abc", 1, {CTRL_C}, -1, "abc", 1, -1, -1},
        {"cut without selection", THREE, "abc", 1, {CTRL_X}, -1, "abc", 1, -1, -1},
        {"esc", THREE, "abc", 1, {ESC}, 1, "abc", 1, -1, -1},
    };
    for (const Case& c : cases) {
        startWith(c.slot, c.before);
        gpal_TextEditCharsLeftOfCursor = c.cursor;
        int r = 0;
        for (const Key& k : c.keys) r = edit(k.z, k.x, k.y);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(text(c.slot), c.after) << c.what;
        EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, c.cursorAfter) << c.what;
        EXPECT_EQ(gpal_TextEditSelectInfo[0], c.anchorAfter) << c.what;
        EXPECT_EQ(gpal_TextEditSelectInfo[1], c.endAfter) << c.what;
        EXPECT_EQ(gpal_TextEditCurrSlot, c.slot) << c.what;
    }
}

TEST_F(TextEdit, TabThroughTheHandlerEndsEditing)
{
    startWith(THREE, "abc");
    edit(39, 0, 1);
    EXPECT_EQ(edit(9), 9);
    EXPECT_EQ(gpal_TextEditCurrSlot, -1);
    EXPECT_EQ(gpal_TextEditSelectInfo[0], -1);
    EXPECT_EQ(gpal_TextEditSelectInfo[1], -1);
    EXPECT_EQ(edit('A', 'a'), -1);  // no field current
    EXPECT_EQ(text(THREE), "abc");
}

// ---------------------------------------------------------------- undo

TEST_F(TextEdit, UndoSwapsWithTheTextBeforeEditing)
{
    startWith(THREE, "start");
    typeDirect(" more");
    EXPECT_EQ(text(THREE), "start more");
    EXPECT_EQ(edit(90, 0, 2), 1);
    EXPECT_EQ(text(THREE), "start");
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 5);
    edit(90, 0, 3);
    EXPECT_EQ(text(THREE), "start more");
}

TEST_F(TextEdit, UndoNeverBringsAnotherFieldsText)
{
    // Editing one field, then starting another by a press or by name: undo
    // in the second field keeps the second field's own text.
    startWith(ONE, "first");
    typeDirect("xyz");
    setText(THREE, "other");
    sendMouse(PAL_EV_MOUSEDOWN, THREE, 2, 2);
    sendMouse(PAL_EV_MOUSEUP, THREE, 2, 2);
    ASSERT_EQ(gpal_TextEditCurrSlot, THREE);
    edit(90, 0, 2);
    EXPECT_EQ(text(THREE), "other");

    startWith(ONE, "first");
    typeDirect("xyz");
    startWith(TWO, "second");
    edit(90, 0, 2);
    EXPECT_EQ(text(TWO), "second");
    EXPECT_EQ(text(ONE), "firstxyz");
}

TEST_F(TextEdit, AChangedTextLeavesNoSelectionPastItsEnd)
{
    // Select all of a long text, undo back to a short one: the old selection
    // must not be copied, cut or deleted from the short text.
    startWith(THREE, "ab");
    typeDirect(" plus a much longer tail");
    edit(65, 0, 2);
    edit(90, 0, 2);
    ASSERT_EQ(text(THREE), "ab");
    EXPECT_EQ(edit(67, 0, 2), -1);  // nothing selected any more
    EXPECT_EQ(edit(8), 1);
    EXPECT_EQ(text(THREE), "a");

    // A selection set beyond the text by a screen is cut at the text's end.
    startWith(THREE, "abcdef");
    gpal_TextEditSelectInfo[0] = 4;
    gpal_TextEditSelectInfo[1] = 500;
    EXPECT_EQ(edit(46), 1);
    EXPECT_EQ(text(THREE), "abcd");
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 4);
}

// ---------------------------------------------------------------- mouse

TEST_F(TextEdit, PressDragAndReleaseSelect)
{
    const std::string t = "abcdefghij";
    setText(THREE, t);
    // A press at the left edge puts the cursor at 0.
    sendMouse(PAL_EV_MOUSEDOWN, THREE, 0, 5);
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 0);
    EXPECT_EQ(gpal_TextEditSelectInfo[2], 1);
    // Dragging just short of the fifth character's right edge selects five.
    int px = 4 + width("abcde") - 2;
    EXPECT_EQ(sendMouse(PAL_EV_MOUSEMOVE, THREE, px, 5), PAL_TEST_NOT_DELIVERED);
    EXPECT_EQ(gpal_TextEditSelectInfo[1], 5);
    sendMouse(PAL_EV_MOUSEUP, THREE, px, 5);
    EXPECT_EQ(gpal_TextEditSelectInfo[0], 0);
    EXPECT_EQ(gpal_TextEditSelectInfo[1], 5);
    EXPECT_EQ(gpal_TextEditSelectInfo[2], 0);
    EXPECT_EQ(gpal_TextEditCursOn, 1);
    // Typing replaces the selection.
    typeThroughDispatch("Z");
    EXPECT_EQ(text(THREE), "Zfghij");
    EXPECT_TRUE(gDelivered.empty());

    // A release below the field puts the cursor at the text's end.
    sendMouse(PAL_EV_MOUSEDOWN, THREE, 10, 5);
    sendMouse(PAL_EV_MOUSEUP, THREE, 10, 80);
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 6);

    // A press outside every field ends editing and reaches the screen.
    pal_TestSendEvent({PAL_EV_MOUSEDOWN, 880, 580, 0});
    EXPECT_EQ(gpal_TextEditCurrSlot, -1);
    ASSERT_EQ(gDelivered.size(), 1u);
    EXPECT_EQ(gDelivered[0].code, PAL_EV_MOUSEDOWN);
}

TEST_F(TextEdit, PixelToTextPosition)
{
    startWith(THREE, "abcdef\nxy");
    struct Case {
        int x, y, pos;
    } cases[] = {
        {0, 0, 0},
        {-4, 10, 0},
        {1000, 5, 6},            // past the end of line 0
        {1000, 20, 9},           // past the end of line 1
        {10, 40, 9},             // below the last line
        {width("abc") - 2, 5, 3},
        {width("abc") + 2, 5, 3},
        {width("x") - 1, 25, 8},
    };
    for (const Case& c : cases) {
        pal_TextEditGetTextPosFromPixelPos(c.x, c.y);
        EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, c.pos) << c.x << "," << c.y;
    }
}

TEST_F(TextEdit, BlinkTickTogglesThePhase)
{
    startWith(ONE, "ab");
    ASSERT_EQ(gpal_TextEditCursOn, 1);
    PalEvent tick = {PAL_EV_TIMER, 5, 0, 0};
    EXPECT_EQ(pal_TextEditHandler(&tick), 2);
    EXPECT_EQ(gpal_TextEditCursOn, -1);
    EXPECT_EQ(pal_TextEditHandler(&tick), 2);
    EXPECT_EQ(gpal_TextEditCursOn, 1);
}

// ---------------------------------------------------------------- drawing

TEST_F(TextEdit, DrawingShowsSelectionAndCursor)
{
    const PalRect& f = kFields[ONE].rect;
    startWith(ONE, "ABCDEFHI");
    gpal_TextEditSelectInfo[0] = 2;
    gpal_TextEditSelectInfo[1] = 5;
    pal_DrawTextEditRect(ONE, text(ONE).c_str(), 0, kBackground);
    int sx = width("AB") + 2, sw = width("ABCDE") - width("AB");
    EXPECT_EQ(pixel(f.x + sx - 1, f.y), kBackground);
    EXPECT_EQ(pixel(f.x + sx, f.y), 0x44AAFF);
    EXPECT_EQ(pixel(f.x + sx + sw - 1, f.y + 18), 0x44AAFF);
    EXPECT_EQ(pixel(f.x + sx + sw, f.y), kBackground);
    EXPECT_EQ(pixel(f.x + f.w - 1, f.y + f.h), kBackground);  // h + 1 rows of background

    // Across a line feed the first line's highlight runs to the right edge.
    const PalRect& g = kFields[TWO].rect;
    startWith(TWO, "ABC\nDEF");
    gpal_TextEditSelectInfo[0] = 1;
    gpal_TextEditSelectInfo[1] = 5;
    pal_DrawTextEditRect(TWO, text(TWO).c_str(), 0, kBackground);
    EXPECT_EQ(pixel(g.x + width("A") + 2, g.y), 0x44AAFF);
    EXPECT_EQ(pixel(g.x + g.w - 1, g.y), 0x44AAFF);
    EXPECT_EQ(pixel(g.x, g.y + 18), 0x44AAFF);
    EXPECT_EQ(pixel(g.x + width("D") + 2, g.y + 19), kBackground);

    // The cursor: one black column through the cursor's line.
    startWith(TWO, "ABC\nDEF");
    gpal_TextEditCharsLeftOfCursor = 6;
    pal_DrawTextEditRect(TWO, text(TWO).c_str(), 0, kBackground);
    int cx = g.x + width("DE") + 2;
    EXPECT_EQ(pixel(cx, g.y + 18), 0x000000);
    EXPECT_EQ(pixel(cx, g.y + 36), 0x000000);
    EXPECT_EQ(pixel(cx, g.y + 17), kBackground);

    // A field that is not being edited shows neither.
    gpal_TextEditSelectInfo[0] = 2;
    gpal_TextEditSelectInfo[1] = 5;
    pal_DrawTextEditRect(ONE, text(ONE).c_str(), 0, kBackground);
    EXPECT_EQ(pixel(f.x + sx, f.y), kBackground);
}

// ---------------------------------------------------------------- marking and reading back

TEST_F(TextEdit, MarkingCopiesTheCallersTextAndReadingIsBounded)
{
    pal_UnmarkAllClickableRects();
    std::string words;
    while (width(words) < 700) words += "word ";
    words += "\t";
    std::vector<char> caller(words.begin(), words.end());
    caller.push_back(0);
    PalRect r = {10, 10, 207, 36};
    int slot = pal_MarkTextEditRect("Note", &r, caller.data(), 49, 0xEEEEEE);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(std::string(caller.data()), words);  // the caller's memory is untouched
    EXPECT_EQ(gpal_TextEditRects[0][4], 0xEEEEEE);
    EXPECT_EQ(gpal_TextEditRects[0][5], 49);
    std::string stored = text(0);
    EXPECT_NE(stored.find('\n'), std::string::npos);  // wrapped as far as the wrap got
    EXPECT_EQ(gpal_TextEditCurrSlot, -1);

    // A text longer than a holder is cut at 9998 characters.
    std::string huge(12000, 'q');
    PalRect wide = {0, 0, 0, 18};
    ASSERT_EQ(pal_MarkTextEditRect("Huge", &wide, huge.c_str(), 9999, 0), 1);
    EXPECT_EQ(text(1).size(), 9998u);

    char small[12];
    memset(small, '#', sizeof small);
    EXPECT_EQ(pal_GetMarkedTextEditBounded("Note", small, 8), 7);
    EXPECT_EQ(std::string(small), stored.substr(0, 7));
    EXPECT_EQ(small[8], '#');
    char out[PAL_TEXTHOLDER];
    pal_GetMarkedTextEdit("Nobody", out);
    EXPECT_STREQ(out, "");

    // Freed fields stay readable until their slot is marked again.
    pal_UnmarkAllClickableRects();
    pal_GetMarkedTextEdit("Note", out);
    EXPECT_EQ(std::string(out), stored);
    PalRect again = {10, 10, 207, 18};
    pal_MarkTextEditRect("Other", &again, "new", 9, 0);
    pal_GetMarkedTextEdit("Note", out);
    EXPECT_STREQ(out, "");
}

TEST_F(TextEdit, TwentiethFieldIsRefused)
{
    pal_UnmarkAllClickableRects();
    PalRect r = {0, 0, 0, 18};
    for (int i = 0; i < PAL_TEXTSLOTS; i++) ASSERT_EQ(pal_MarkTextEditRect("f", &r, "", 9, 0), i);
    EXPECT_EQ(pal_MarkTextEditRect("g", &r, "", 9, 0), -1);
    EXPECT_EQ(readFile(alertLog), "Cannot Mark TextEdit\tAll 19 editing slots already in use\n");
}

TEST_F(TextEdit, BadFieldHeightsEndTheProgram)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct Case {
        int h;
        const char* message;
    } cases[] = {
        {17, "Not enough vertical pixels for a Single Line Edit (need 18 pixels)"},
        {40, "Vertical Edit Size: need even multiple of 18 pixels:\\n 2 lines = 36 pixels"},
    };
    for (const Case& c : cases) {
        remove(alertLog.c_str());
        PalRect r = {0, 0, 100, c.h};
        EXPECT_EXIT(pal_MarkTextEditRect("bad", &r, "", 9, 0), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(readFile(alertLog), std::string("Cannot Mark TextEdit\t") + c.message + "\n");
    }
}

// Text from the clipboard is another program's: it fills the buffer up to
// size characters and its terminator, a longer text is cut there, and
// nothing is written past the buffer.
TEST(ClipboardText, CopiesUpToItsSizeAndTerminatesWithinTheBuffer)
{
    const int size = 4;
    const struct {
        const char* data;
        const char* want;
    } cases[] = {{"abc", "abc"}, {"ab\x01" "d", "ab d"}, {"abcde", "abcd"}};
    for (const auto& c : cases) {
        char buffer[size + 1 + 4];
        memset(buffer, '#', sizeof buffer);
        pal_CopyCleanClipboardText(buffer, size, c.data, (long)strlen(c.data));
        EXPECT_STREQ(buffer, c.want) << c.data;
        for (size_t k = size + 1; k < sizeof buffer; k++) EXPECT_EQ(buffer[k], '#') << c.data;
    }
}

}  // namespace
