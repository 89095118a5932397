// Text-edit fields with the system clipboard and a real window: paste, copy,
// cut and undo through the handler, large pastes that must stay within a
// holder, and a person's keys and clipboard played by xdotool and xclip.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/xhelpers.h"

namespace {

// An empty DISPLAY counts as no display, the same as an unset one.
bool haveDisplay() { return getenv("DISPLAY") && *getenv("DISPLAY"); }

// The shell's && gives a non-zero status when either program is missing, so 0 means both were
// found.
bool haveTools()
{
    return system("command -v xdotool >/dev/null 2>&1 && command -v xclip >/dev/null 2>&1") == 0;
}

// A file that cannot be opened reads as "", so a missing alert log and an empty one look the same
// to the caller.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads standard output until its last writer closes it, not merely until the shell exits. A
// background process that inherits the pipe keeps this call waiting, so a script has to redirect
// that process's output. A failed popen gives "".
std::string shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string text(int slot) { return gpal_TextEditHolders[slot]; }

// Hands one key to the handler without a window and returns the handler's result. In these tests y
// = 1 with 37 or 39 extends the selection left or right; 67, 86 and 88 copy, paste and cut with y
// = 2 or 3; 90 undoes with y = 2 and brings the change back with y = 3.
int edit(int z, int x = 0, int y = 0)
{
    PalEvent ev = {PAL_EV_KEY, x, y, z};
    return pal_TextEditHandler(&ev);
}

// The text has spaces to wrap at and is cut to exactly n characters, in mid-word if need be:
// words(10) builds "pasted words " (13) and keeps "pasted wor".
std::string words(size_t n)
{
    std::string t;
    for (int i = 0; t.size() < n; i++) t += (i % 3 == 0) ? "pasted " : "words ";
    t.resize(n);
    return t;
}

// ---------------------------------------------------------------- the handler with the clipboard

enum { SMALL, WIDE, NEXT };

// The fields are marked in the order of SMALL, WIDE and NEXT, because the tests use those values
// as holder indexes. A line is 18 high: 54 makes three lines and 540 makes thirty.
int clipScreen(PalEvent* ev, char*)
{
    if (ev->code == PAL_EV_INIT) {
        PalRect small = {20, 40, 257, 54};       // three lines
        PalRect wide = {0, 100, 30000, 540};     // thirty very long lines
        PalRect next = {20, 10, 257, 18};
        pal_MarkTextEditRect("Small", &small, "", 99, 0xFFFFFF);
        pal_MarkTextEditRect("Wide", &wide, "", 9999, 0xFFFFFF);
        pal_MarkTextEditRect("Next", &next, "neighbour", 99, 0xFFFFFF);
    }
    return 0;
}

class ClipboardEdit : public ::testing::Test {
protected:
    std::string alertLog;

    void SetUp() override
    {
        if (!haveDisplay()) GTEST_SKIP() << "needs an X display for the clipboard";
        alertLog = ::testing::TempDir() + "xtextedit_alerts.txt";
        // The log's path is the same for each test, and one test compares the whole file, so
        // alerts left by an earlier test must go.
        remove(alertLog.c_str());
        setenv("VT_ALERT_LOG", alertLog.c_str(), 1);
        pal_InitPAL();
        pal_TestAttachHandler(900, 700, clipScreen);
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped, when no handler was attached.
        if (haveDisplay()) pal_TestDetach();
    }

    // Fills the holder before editing starts. The tests then count on the cursor standing behind
    // the last character: a paste after "abc" gives "abcXYZ".
    void startWith(const char* name, int slot, const std::string& t)
    {
        snprintf(gpal_TextEditHolders[slot], PAL_TEXTHOLDER, "%s", t.c_str());
        pal_StartTextEdit(name);
    }

    std::string clipboard()
    {
        static char buf[PAL_TEXTHOLDER];
        // The size passed leaves out the terminating zero, hence one less than the buffer.
        pal_GetClipboardText(buf, PAL_TEXTHOLDER - 1);
        return buf;
    }
};

TEST_F(ClipboardEdit, UndoAfterPasteAndPasteOverSelection)
{
    startWith("Small", SMALL, "abc");
    pal_PutClipboardText("XYZ");
    EXPECT_EQ(edit(86, 0, 2), 1);
    EXPECT_EQ(text(SMALL), "abcXYZ");
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 6);
    EXPECT_EQ(edit(90, 0, 2), 1);
    EXPECT_EQ(text(SMALL), "abc");
    EXPECT_EQ(edit(90, 0, 3), 1);
    EXPECT_EQ(text(SMALL), "abcXYZ");

    // Over a selection: the selection is replaced, the cursor goes behind it.
    gpal_TextEditCharsLeftOfCursor = 1;
    // Two steps from cursor 1 in "abcXYZ" select "bc". The paste puts "XYZ" in its place, giving
    // "a" + "XYZ" + "XYZ", with the cursor at 1 + 3 = 4.
    edit(39, 0, 1);
    edit(39, 0, 1);
    EXPECT_EQ(edit(86, 0, 3), 1);
    EXPECT_EQ(text(SMALL), "aXYZXYZ");
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 4);
    EXPECT_EQ(gpal_TextEditSelectInfo[0], -1);
    EXPECT_EQ(gpal_TextEditSelectInfo[1], -1);
}

TEST_F(ClipboardEdit, CopyAndCutPutTheSelectionOnTheClipboard)
{
    startWith("Small", SMALL, "hello world");
    pal_PutClipboardText("unchanged");
    EXPECT_EQ(edit(67, 0, 2), -1);  // nothing selected
    EXPECT_EQ(clipboard(), "unchanged");

    // The cursor goes from 11 back to 6, which selects "world".
    for (int i = 0; i < 5; i++) edit(37, 0, 1);
    EXPECT_EQ(edit(67, 0, 3), 1);
    EXPECT_EQ(clipboard(), "world");
    EXPECT_EQ(text(SMALL), "hello world");

    EXPECT_EQ(edit(88, 0, 2), 1);
    EXPECT_EQ(text(SMALL), "hello ");
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 6);
    EXPECT_EQ(clipboard(), "world");
    edit(90, 0, 2);
    EXPECT_EQ(text(SMALL), "hello world");
}

TEST_F(ClipboardEdit, CutRefusedWhenTheRestCannotFit)
{
    // Two lines that fit alone but not joined, and no space to break at.
    std::string line(10, 'm');
    ASSERT_LT(pal_GetTextWidth(line.c_str(), 2), 250);
    ASSERT_GT(pal_GetTextWidth((line + line).c_str(), 2), 250);
    startWith("Small", SMALL, line + "\n" + line);
    gpal_TextEditCharsLeftOfCursor = 10;
    // This moves the cursor from 10 to 11. Cutting the line feed would join the lines into twenty
    // unbroken letters, too wide for the field, so the text and the cursor stay as they are.
    edit(39, 0, 1);  // select the line feed
    EXPECT_EQ(edit(88, 0, 2), -3);
    EXPECT_EQ(text(SMALL), line + "\n" + line);
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 11);
}

TEST_F(ClipboardEdit, PasteTooBigForTheFieldIsRefusedWithAnAlert)
{
    startWith("Small", SMALL, "before");
    pal_PutClipboardText(words(2000).c_str());
    EXPECT_EQ(edit(86, 0, 2), -2);
    EXPECT_EQ(text(SMALL), "before");
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 6);
    EXPECT_STREQ(gpal_TextEditHolders[PAL_TEXTSLOTS], "before");  // the undo copy
    EXPECT_EQ(readFile(alertLog),
              "Paste Too Big\tThe text in the Paste buffer is too long to fit\n");
}

TEST_F(ClipboardEdit, LargePastesStayWithinTheHolder)
{
    // 9,000 characters fit the wide field; a second paste would pass 9,998
    // characters and is refused; the neighbouring holders keep their texts.
    const std::string paste = words(9000);
    pal_PutClipboardText(paste.c_str());
    startWith("Wide", WIDE, "");
    EXPECT_EQ(edit(86, 0, 2), 1);
    EXPECT_EQ(text(WIDE).size(), 9000u);
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 9000);
    // 9,000 + 9,000 characters exceed the holder's limit, which gives -1; a text that the field
    // itself cannot take gives -2, as below.
    EXPECT_EQ(edit(86, 0, 2), -1);
    EXPECT_EQ(text(WIDE).size(), 9000u);
    EXPECT_EQ(gpal_TextEditCharsLeftOfCursor, 9000);
    EXPECT_EQ(text(NEXT), "neighbour");
    EXPECT_EQ(text(SMALL), "");

    // A clipboard longer than a holder is read up to 9,998 characters.
    pal_PutClipboardText(words(12000).c_str());
    startWith("Wide", WIDE, "");
    EXPECT_EQ(edit(86, 0, 2), 1);
    EXPECT_EQ(text(WIDE).size(), 9998u);
    EXPECT_EQ(text(NEXT), "neighbour");

    // The same 9,000 characters into a field they cannot fit: refused whole.
    pal_PutClipboardText(paste.c_str());
    // 4 + 9,000 characters would pass the holder's limit, so it is the field that refuses here.
    startWith("Small", SMALL, "kept");
    EXPECT_EQ(edit(86, 0, 2), -2);
    EXPECT_EQ(text(SMALL), "kept");
    EXPECT_EQ(text(NEXT), "neighbour");
}

// ---------------------------------------------------------------- a real window

struct WindowRun {
    const char* title;
    std::string script;   // shell commands; $W is the window id
    std::string result;   // the field's text when Tab left it
    std::string clipOut;  // what the script printed
};
// The window's handler has no parameter for test data, so runWindow leaves the current run here
// before the window opens. Only one run can be active at a time.
WindowRun* gRun;

int windowScreen(PalEvent* ev, char*)
{
    if (ev->code == PAL_EV_INIT) {
        PalRect r = {20, 40, 360, 36};
        pal_MarkTextEditRect("Entry", &r, "", 99, 0xFFFFFF);
        pal_StartTextEdit("Entry");
        pal_SetTimer(1, kXDeadlineMs, 0);  // never wait forever for the keys
        return PAL_REDRAW;
    }
    // Tab or the timer ends the window. Both leave with code 0, so a timeout shows only as "(timed
    // out)" in the result, never as a failed exit code.
    if (ev->code == PAL_EV_TABLEFT || (ev->code == PAL_EV_TIMER && ev->x == 1)) {
        char out[PAL_TEXTHOLDER];
        pal_GetMarkedTextEditBounded("Entry", out, sizeof out);
        gRun->result = ev->code == PAL_EV_TABLEFT ? out : "(timed out)";
        pal_DisableAllTimers();
        ev->code = 0;
        return PAL_LEAVE;
    }
    return 0;
}

void runWindow(WindowRun& run)
{
    gRun = &run;
    pal_InitPAL();
    std::string find = std::string("W=$(xdotool search --sync --onlyvisible --name '") +
                       run.title + "' | head -1); xdotool windowfocus --sync $W; sleep 0.3; ";
    // The script needs its own thread because pal_RunWindow returns only when the window closes.
    // It starts first and waits in xdotool's --sync search until the title is visible. The join
    // comes before clipOut is read and before run goes out of scope.
    std::thread player([&run, find] { run.clipOut = shell(find + run.script); });
    int code = pal_RunWindow(1, 100, 100, 400, 120, run.title, windowScreen);
    player.join();
    EXPECT_EQ(code, 0);
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveDisplay()) GTEST_SKIP() << "needs an X display";
        if (!haveTools()) GTEST_SKIP() << "needs xdotool and xclip";
        // ClipboardEdit tests in the same process leave this variable set.
        unsetenv("VT_ALERT_LOG");
    }
};

// BackSpace turns "42" into "4", and "3!" then makes it "43!".
TEST_F(RealWindow, TypedKeysAreReadBack)
{
    WindowRun run = {"Field Typing Probe",
                     "xdotool type --delay 30 'Hello, World 42'; xdotool key BackSpace; "
                     "xdotool type --delay 30 '3!'; xdotool key Tab",
                     "", ""};
    runWindow(run);
    EXPECT_EQ(run.result, "Hello, World 43!");
}

// The background xclip has its output sent to /dev/null; otherwise it would hold the pipe open and
// shell would not return while it ran. Pasting before xclip owns the selection would miss the
// text, hence the polling, up to 600 tries.
TEST_F(RealWindow, ControlVPastesWhatXclipPut)
{
    WindowRun run = {"Field Paste Probe",
                     "xdotool type --delay 30 'start '; "
                     "(printf 'from the clipboard' | timeout 120 xclip -quiet -selection clipboard "
                     ">/dev/null 2>&1 &); "
                     // xclip owns the clipboard once it answers with the text
                     "for i in $(seq 1 600); do "
                     "  t=$(timeout 5 xclip -o -selection clipboard 2>/dev/null); "
                     "  [ \"$t\" = 'from the clipboard' ] && break; sleep 0.1; done; "
                     "xdotool key ctrl+v; xdotool key Tab",
                     "", ""};
    runWindow(run);
    EXPECT_EQ(run.result, "start from the clipboard");
}

// The script prints the last text it read even when the tries run out, so a mismatch shows in
// clipOut. Tab comes last to keep the window open while xclip reads, and the result shows that
// copying left the field's text in place.
TEST_F(RealWindow, ControlCPutsTheSelectionWhereXclipReadsIt)
{
    WindowRun run = {"Field Copy Probe",
                     "xdotool type --delay 30 'copy me'; xdotool key ctrl+a ctrl+c; "
                     "for i in $(seq 1 600); do "
                     "  t=$(timeout 5 xclip -o -selection clipboard 2>/dev/null); "
                     "  [ \"$t\" = 'copy me' ] && break; sleep 0.1; done; "
                     "printf '%s' \"$t\"; xdotool key Tab",
                     "", ""};
    runWindow(run);
    EXPECT_EQ(run.clipOut, "copy me");
    EXPECT_EQ(run.result, "copy me");
}

}  // namespace
