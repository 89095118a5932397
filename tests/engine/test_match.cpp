// Input matching against the shown frame's instructions, the walk back
// through the history, and the gliding cursor (run on a fake clock and cursor).
#include <gtest/gtest.h>

#include <vector>

#include "engine/demo_model.h"
#include "engine/glide.h"
#include "engine/match.h"

namespace {

// The order of the calls matters, since the tests expect an earlier instruction to win where two
// click boxes overlap. left does double duty: for 'K' it holds the key code, with 0 for any key,
// and for 'T' it holds a number rather than an edge.
void addInstr(int frame, int target, char type, int left, int top, int right, int bottom) {
    gInstrData[gInstrCount++] = {frame, target, type, left, top, right, bottom};
}

// The engine keeps its state in globals that outlive a test, so each test starts here. Setting the
// count to 0 is enough to drop the old instructions, as addInstr writes over them.
void resetDemo() {
    gInstrCount = 0;
    gFrameCount = 20;
    gCurrInstrList[0] = -1;
    for (int& h : gHistoryStack) h = 0;
    for (int& e : gEdSizes) e = 0;
    gCropSize[0] = gCropSize[1] = 0;
    gCropSize[2] = 800;
    gCropSize[3] = 600;
    // The scale is in thousandths: 1000 is full size and 500 is half.
    gDemoScale = 1000;
}

// The list for the frame is built from gInstrData at this moment, so a test adds its instructions
// first and calls this afterwards.
void show(int frame) {
    gCurrShownFrame = frame;
    demoLoadFrameInstructionsToMemory(frame);
}

MatchResult run(void (*match)(PalEvent*, MatchResult*), int code, int x, int y, int z = 0) {
    PalEvent e{code, x, y, z};
    // No case expects -7, so a matcher that returns without filling in its result fails the
    // comparison instead of passing by luck.
    MatchResult r{-7, -7};
    match(&e, &r);
    return r;
}

struct PointCase {
    const char* what;
    char kind;   // 'L' left click, 'R' right click, 'V' pointer move
    int x, y;
    // Kind 0 is no match, 1 means go to the frame in value, and 2, seen with keys, passes on a
    // special key whose code is in value.
    int wantKind, wantValue;
};

TEST(Match, PointsAgainstRectangles) {
    resetDemo();
    // Frame 3 at half scale with the crop at (100, 50): window (x, y) is
    // captured-screen (2x + 100, 2y + 50).
    addInstr(4, 99, 'L', 0, 0, 5000, 5000);       // another frame's: never listed
    addInstr(3, 20, 'L', 120, 90, 120, 90);       // a single pixel
    addInstr(3, 10, 'L', 200, 100, 300, 150);
    addInstr(3, 11, 'L', 250, 120, 400, 200);     // overlaps the one before
    // Target -1 stands for the frame after the shown one, so the right click on frame 3 is
    // expected to give 4.
    addInstr(3, -1, 'R', 500, 300, 600, 400);
    gCropSize[0] = 100;
    gCropSize[1] = 50;
    gDemoScale = 500;
    show(3);

    // Edges belong to the box. Window (150, 75) maps to (400, 200), the last corner of the later
    // box, and still hits; (151, 75) maps to (402, 200) and misses. At half scale one window pixel
    // is two captured ones, which is why (11, 20) already skips the one-pixel box.
    const PointCase cases[] = {
        {"mapped exactly onto a one-pixel box", 'L', 10, 20, 1, 20},
        {"one window pixel beside it", 'L', 11, 20, 0, 0},
        {"top left corner", 'L', 50, 25, 1, 10},
        {"bottom right corner, inside both: earlier wins", 'L', 100, 50, 1, 10},
        {"only in the later box", 'L', 101, 50, 1, 11},
        {"bottom right edge of the later box", 'L', 150, 75, 1, 11},
        {"just outside it", 'L', 151, 75, 0, 0},
        {"other frame's instruction covers it", 'L', 1000, 1000, 0, 0},
        {"right click, target -1 is the next frame", 'R', 200, 125, 1, 4},
        {"left click on a right-click box", 'L', 200, 125, 0, 0},
        {"right click on a left-click box", 'R', 50, 25, 0, 0},
    };
    for (const auto& c : cases) {
        auto fn = c.kind == 'L' ? demoCheckMatchingLeftClickInstruction
                                : demoCheckMatchingRightClickInstruction;
        MatchResult r = run(fn, c.kind == 'L' ? 101 : 121, c.x, c.y);
        EXPECT_EQ(r.kind, c.wantKind) << c.what;
        EXPECT_EQ(r.value, c.wantValue) << c.what;
    }
}

TEST(Match, PointerEntersAndLeaves) {
    resetDemo();
    addInstr(5, 30, 'M', 0, 0, 100, 100);
    // Works the other way round from 'M': it fires while the pointer is outside its box. At (100,
    // 100) both would fire, and the 'M' listed first wins.
    addInstr(5, 31, 'E', 500, 500, 600, 600);
    // Covers the whole area, yet a pointer move must pass over it, as the third case shows.
    addInstr(5, 32, 'L', 0, 0, 800, 600);
    show(5);
    const PointCase cases[] = {
        {"inside the mouseover box (its edge)", 'V', 100, 100, 1, 30},
        {"outside both: the leave instruction fires", 'V', 300, 300, 1, 31},
        {"inside the leave box and outside the other", 'V', 550, 500, 0, 0},
    };
    for (const auto& c : cases) {
        MatchResult r = run(demoCheckMatchingMouseMoveInstruction, 115, c.x, c.y);
        EXPECT_EQ(r.kind, c.wantKind) << c.what;
        EXPECT_EQ(r.value, c.wantValue) << c.what;
    }
}

struct KeyCase {
    const char* what;
    int z, modifier, character;
    int wantKind, wantValue;
};

void expectKeys(const KeyCase* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const KeyCase& c = cases[i];
        // The fields are reused for keys: x carries the character, y the modifier and z the key
        // code.
        PalEvent e{203, c.character, c.modifier, c.z};
        MatchResult r{-7, -7};
        demoCheckMatchingKeyboardInstruction(&e, &r);
        EXPECT_EQ(r.kind, c.wantKind) << c.what;
        EXPECT_EQ(r.value, c.wantValue) << c.what;
    }
}

TEST(Match, KeysWithInstructions) {
    resetDemo();
    addInstr(6, 40, 'K', 9, 0, 0, 0);    // a Tab instruction beats Tab's own meaning
    addInstr(6, 41, 'K', 0, 0, 0, 0);    // any key ...
    addInstr(6, 42, 'K', 0, 0, 0, 0);    // ... the last one counts
    addInstr(6, -1, 'K', 65, 0, 0, 0);
    show(6);
    // An any-key instruction needs a character, so Backspace falls through while a key with no
    // code but the character 'e' is accepted. Right ignores key codes and takes the target of the
    // first instruction listed.
    const KeyCase cases[] = {
        {"Tab taken by its instruction", 9, 0, 0, 1, 40},
        {"A: its own instruction, target -1", 65, 0, 'a', 1, 7},
        {"B with a character: the last any-key", 66, 0, 'b', 1, 42},
        {"Backspace has no character", 8, 0, 0, 0, 0},
        {"a key without code but with a character", 0, 0, 'e', 1, 42},
        {"a key without code or character", 0, 0, 0, 0, 0},
        {"Esc stays special despite any-key", 27, 0, 0, 2, 27},
        {"Home", 36, 0, 0, 2, 36},
        {"Shift+Left is Home", 37, 1, 0, 2, 36},
        {"F1", 112, 0, 0, 2, 112},
        {"F4", 115, 0, 0, 2, 115},
        {"F5", 116, 0, 0, 2, 116},
        {"Right: first instruction's target", 39, 0, 0, 1, 40},
    };
    expectKeys(cases, sizeof cases / sizeof cases[0]);
}

TEST(Match, KeysOnTimedAndEmptyFrames) {
    resetDemo();
    addInstr(7, 50, 'T', 500, 0, 0, 0);
    show(7);
    const KeyCase timed[] = {
        {"Right follows a timed wait", 39, 0, 0, 1, 50},
        {"a letter without any-key", 70, 0, 'f', 0, 0},
        {"Tab", 9, 0, 0, 2, 9},
    };
    expectKeys(timed, sizeof timed / sizeof timed[0]);

    // An empty list is a normal state: Tab keeps its special meaning, Right has no target to
    // follow, and the three pointer matchers below report nothing.
    show(8);   // no instructions
    const KeyCase empty[] = {
        {"Right on an empty list", 39, 0, 0, 0, 0},
        {"a letter", 70, 0, 'f', 0, 0},
        {"Tab", 9, 0, 0, 2, 9},
    };
    expectKeys(empty, sizeof empty / sizeof empty[0]);
    EXPECT_EQ(run(demoCheckMatchingLeftClickInstruction, 101, 5, 5).kind, 0);
    EXPECT_EQ(run(demoCheckMatchingRightClickInstruction, 121, 5, 5).kind, 0);
    EXPECT_EQ(run(demoCheckMatchingMouseMoveInstruction, 115, 5, 5).kind, 0);
}

// The modifier stays 0, because Shift with this key means Home. The call is not a mere query: it
// also takes entries off gHistoryStack.
MatchResult pressLeft() {
    PalEvent e{203, 0, 0, 37};
    MatchResult r{-7, -7};
    demoCheckMatchingKeyboardInstruction(&e, &r);
    return r;
}

TEST(Match, HistoryWalksBackAndStopsAtItsEnd) {
    resetDemo();
    // The newest entry is at index 0. With frame 7 shown, the press drops 7, returns 5 and drops
    // that as well, so 3 moves to the top.
    gHistoryStack[0] = 7;
    gHistoryStack[1] = 5;
    gHistoryStack[2] = 3;
    show(7);
    // The shown frame on top is skipped.
    MatchResult r = pressLeft();
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.value, 5);
    EXPECT_EQ(gHistoryStack[0], 3);
    EXPECT_EQ(gHistoryStack[1], 0);
    // A top entry that is not the shown frame is taken itself.
    show(5);
    EXPECT_EQ(pressLeft().value, 3);
    EXPECT_EQ(gHistoryStack[0], 0);
    show(3);
    // The used up stack holds zeros, so going back ends at frame 0 and stays there, still as a
    // match of kind 1.
    EXPECT_EQ(pressLeft().value, 0);
    show(0);
    for (int i = 0; i < 3; i++) {
        r = pressLeft();
        EXPECT_EQ(r.kind, 1);
        EXPECT_EQ(r.value, 0);
    }
}

TEST(Match, HistoryShiftKeepsItsLastEntries) {
    resetDemo();
    for (int i = 0; i < DEMO_HISTORY; i++) gHistoryStack[i] = 100 + i;
    show(100);
    EXPECT_EQ(pressLeft().value, 101);
    // Two entries are dropped, so index 96 receives the old index 98. Nothing is moved into 97 and
    // 98, which keep their old values 197 and 198 instead of being cleared.
    for (int i = 0; i <= 96; i++) ASSERT_EQ(gHistoryStack[i], 102 + i) << i;
    EXPECT_EQ(gHistoryStack[97], 197);
    EXPECT_EQ(gHistoryStack[98], 198);

    for (int i = 0; i < DEMO_HISTORY; i++) gHistoryStack[i] = 100 + i;
    show(5);
    // Frame 5 is not on top, so one entry goes instead of two and just index 98 keeps its old
    // value.
    EXPECT_EQ(pressLeft().value, 100);
    for (int i = 0; i <= 97; i++) ASSERT_EQ(gHistoryStack[i], 101 + i) << i;
    EXPECT_EQ(gHistoryStack[98], 198);
}

// ------------------------------------------------------------------ glide

int64_t gFakeNow;
int gCursor[2];
int gWindow[4];
struct Post {
    int x, y;
    // Fake clock time in microseconds, while Step counts in milliseconds.
    int64_t at;
};
std::vector<Post> gPosts;
int gReads;

// Time moves only when it is looked at, so a loop that waits by polling the clock ends at once in
// real time.
int64_t fakeClock() {
    gFakeNow += 1000;   // every look at the clock costs 1 ms
    return gFakeNow;
}

void fakeCursor(int op, int point[2]) {
    if (op == 'S') {
        gCursor[0] = point[0];
        gCursor[1] = point[1];
        // Reads gFakeNow directly, since calling fakeClock here would add a millisecond to the
        // durations being measured.
        gPosts.push_back({point[0], point[1], gFakeNow});
    } else {
        gReads++;
        point[0] = gCursor[0];
        point[1] = gCursor[1];
    }
}

void fakeWindow(int out[4]) {
    for (int i = 0; i < 4; i++) out[i] = gWindow[i];
}

struct Step {
    int x, y;
    int64_t lastedMs;
};

// The posts collapsed into steps: each new point and how long it was posted.
std::vector<Step> steps() {
    std::vector<Step> out;
    for (size_t i = 0; i < gPosts.size(); i++) {
        if (out.empty() || out.back().x != gPosts[i].x || out.back().y != gPosts[i].y)
            out.push_back({gPosts[i].x, gPosts[i].y, 0});
        // A post lasts until the next one, and the final post until the last look at the clock.
        int64_t next = i + 1 < gPosts.size() ? gPosts[i + 1].at : gFakeNow;
        out.back().lastedMs += (next - gPosts[i].at) / 1000;
    }
    return out;
}

class Glide : public ::testing::Test {
protected:
    void SetUp() override {
        resetDemo();
        gFakeNow = 0;
        gPosts.clear();
        gReads = 0;
        gDemoGlideClock = fakeClock;
        gDemoGlideCursor = fakeCursor;
        gDemoGlideWindowRect = fakeWindow;
        gWindow[0] = 50;
        gWindow[1] = 40;
        gWindow[2] = gWindow[3] = 0;
    }
    // The hooks are globals too, so the real ones are put back for whatever runs next.
    void TearDown() override { demoGlideUseSystemHooks(); }
};

TEST_F(Glide, EasesInAndEndsWithShortSinglePixelSteps) {
    // Centre (300, 200), crop at (100, 0), full scale: target x = 50 + 200 + 1.
    addInstr(2, -1, 'M', 290, 190, 310, 210);
    gCropSize[0] = 100;
    show(2);
    // Starts 100 pixels left of the target and level with it, so the whole glide is horizontal.
    gCursor[0] = 251 - 100;
    gCursor[1] = 40 + 200;
    EXPECT_EQ(demoSmoothMouseMoveToDefaultLoc(), 3);   // its own mouseover, frame + 1

    std::vector<Step> s = steps();
    // Five first and four last steps are checked, and with nine or more the two groups cannot
    // overlap.
    ASSERT_GE(s.size(), 9u);
    // Each move is a fifth of the distance left, rounded down: 100 gives 20, 80 gives 16, 64 gives
    // 12, 52 gives 10 and 42 gives 8.
    const int firstMoves[] = {20, 16, 12, 10, 8};
    int x = 151;
    for (int i = 0; i < 5; i++) {
        x += firstMoves[i];
        EXPECT_EQ(s[i].x, x) << i;
        EXPECT_EQ(s[i].y, 240) << i;
        EXPECT_GE(s[i].lastedMs, 40) << i;
        EXPECT_LE(s[i].lastedMs, 41) << i;
    }
    EXPECT_EQ(s.back().x, 251);
    for (size_t i = s.size() - 4; i < s.size(); i++) {
        EXPECT_EQ(s[i].x - s[i - 1].x, 1) << i;
        EXPECT_GE(s[i].lastedMs, 15) << i;
        EXPECT_LE(s[i].lastedMs, 16) << i;
    }
    EXPECT_EQ(gCursor[0], 251);
    EXPECT_EQ(gCursor[1], 240);
}

TEST_F(Glide, TargetInTheEditorAndAtLargeCoordinates) {
    struct Case {
        const char* what;
        int left, right, top, bottom;
        int scale, edX, edY;
        int wantX, wantY;
    };
    const Case cases[] = {
        // Editor: image at x 400 in a window with a title bar (22 pixels).
        {"editor at half scale", 200, 220, 100, 120, 500, 400, 0, 50 + 400 + 105 + 1, 40 + 55 + 22},
        // (cx - crop) x scale passes 32 bits; the result does not.
        {"large coordinates", 2500000, 2500000, 2200000, 2200000, 1000, 0, 0, 2500051, 2200040},
    };
    for (const auto& c : cases) {
        SetUp();
        addInstr(0, 9, 'L', c.left, c.top, c.right, c.bottom);
        gDemoScale = c.scale;
        gEdSizes[0] = c.edX;
        gEdSizes[1] = c.edY;
        show(0);
        gCursor[0] = c.wantX - 3;
        gCursor[1] = c.wantY + 2;
        EXPECT_EQ(demoSmoothMouseMoveToDefaultLoc(), -1) << c.what;   // no mouseover
        EXPECT_EQ(gCursor[0], c.wantX) << c.what;
        EXPECT_EQ(gCursor[1], c.wantY) << c.what;
    }
}

TEST_F(Glide, NothingToGlideTo) {
    show(1);   // empty list
    EXPECT_EQ(demoSmoothMouseMoveToDefaultLoc(), -1);
    addInstr(2, 5, 'T', 300, 0, 0, 0);
    addInstr(2, 6, 'M', 0, 0, 800, 600);
    show(2);   // starts with a timed wait
    EXPECT_EQ(demoSmoothMouseMoveToDefaultLoc(), -1);
    EXPECT_TRUE(gPosts.empty());

    // Already at the target: no move, but the mouseover under it still counts.
    addInstr(3, 8, 'L', 10, 10, 20, 20);
    addInstr(3, 12, 'M', 0, 0, 15, 15);
    show(3);
    gCursor[0] = 50 + 15 + 1;
    gCursor[1] = 40 + 15;
    EXPECT_EQ(demoSmoothMouseMoveToDefaultLoc(), 12);
    EXPECT_TRUE(gPosts.empty());
}

}  // namespace
