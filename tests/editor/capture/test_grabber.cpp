// The capture workers against a scripted screen (grabber_fixture.h): the
// first and every click record are full, a change record covers exactly what
// changed, times go up, the full-record share, the window-rectangle lines
// after a click, the bad-window warning, two runs in one recording, the press
// that stops a run, and the fatal stops (disk full among them) that leave
// whole records behind.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "grabber_fixture.h"

namespace {

using namespace grabfix;

// ---------------------------------------------------------------- records

TEST_F(Grabber, RecordsFollowTheScreenWithFullClickRecords) {
    Script& s = script;
    Picture p0 = base(s, 1);
    Picture p2 = withRect(s, p0, 10, 5, 11, 5, 200);          // a change
    Picture p4 = withRect(s, p2, 0, 40, 3, 8, 90);            // after the press
    Picture p5 = withRect(s, withRect(s, p4, 60, 1, 4, 1, 10), 30, 20, 1, 2, 11);  // two spots
    s.pictures = {p0, p0, p2, p2, p4, p5, p5};
    s.buttonsFrom = {-1, -1, -1, 1, -1, 0};                     // pressed after grab 3, up after 5
    s.stopAfter = 6;
    s.front = [](int) { return PalBounds{100, 50, 400, 300}; };
    run();

    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 5u);
    const PalRect whole = {0, 0, s.W, s.H};
    struct Want {
        PalRect rect;
        int click;
        const Picture* after;
    };
    const Want want[] = {
        {whole, 0, &p0},
        {{10, 5, 11, 5}, 0, &p2},
        {whole, 1, &p2},                 // the screen as last recorded before the click
        {{0, 40, 3, 8}, 0, &p4},
        {{30, 1, 34, 21}, 0, &p5},       // both spots in one rectangle
    };
    for (size_t i = 0; i < recs.size(); i++) {
        SCOPED_TRACE(testing::Message() << "record " << i);
        const CaptureRecord& h = recs[i].h;
        EXPECT_TRUE(sameRect(rectOf(h), want[i].rect));
        EXPECT_EQ(h.click, want[i].click);
        EXPECT_EQ(h.screenW, s.W);
        EXPECT_EQ(h.screenH, s.H);
        EXPECT_EQ(h.reserved, 0);
        EXPECT_TRUE(recs[i].after == *want[i].after);
        if (i > 0) {
            EXPECT_GT(h.timeMs, recs[i - 1].h.timeMs);
            if (!h.click) {
                EXPECT_TRUE(sameRect(rectOf(h), diffBox(s, recs[i - 1].after, recs[i].after)));
            }
        }
    }
    EXPECT_EQ(recs[0].h.mouseX, -2);   // pointers off the main display are kept as they are
    EXPECT_EQ(recs[0].h.mouseY, -1);
    // The still pass after the click logs the front window once.
    EXPECT_EQ(winLines(), std::vector<std::string>{win(100, 50, 400, 300)});
    EXPECT_EQ(s.titles, std::vector<std::string>{"1 Step Captured - Vantorile"});
}

TEST_F(Grabber, HeldButtonsAreOneClickAndTheRightButtonCounts) {
    Script& s = script;
    Picture p = base(s, 2);
    s.pictures = {p};
    // left held for three grabs, both up, right pressed, up, left again.
    s.buttonsFrom = {-1, 1, 1, 3, 0, 2, 0, 1, 0};
    s.stopAfter = 10;
    run();
    std::vector<ReadRecord> recs = records();
    int clicks = 0;
    for (const ReadRecord& r : recs) {
        if (!r.h.click) continue;
        clicks++;
        EXPECT_TRUE(recIsFull(&r.h, s.W, s.H));
    }
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(recs.size(), 4u);   // the first record and three clicks: the screen never changed
    EXPECT_EQ(s.titles.back(), "3 Steps Captured - Vantorile");
}

TEST_F(Grabber, ChangesBecomeFullRecordsByTheShareRule) {
    Script& s = script;
    s.W = 16;
    s.H = 8;
    // 16 x 8 = 128 pixels; right after the first record a change above
    // (91 * 16 / 100) * 8 = 112 pixels is a full record.
    Picture p0 = base(s, 3);
    Picture wide = withRect(s, p0, 0, 0, 15, 8, 1);      // 120 pixels
    Picture p1 = withRect(s, p0, 0, 0, 14, 8, 1);        // 112 pixels
    {
        s.pictures = {p0, wide};
        s.stopAfter = 1;
        run();
        std::vector<ReadRecord> recs = records();
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_TRUE(recIsFull(&recs[1].h, s.W, s.H));
        EXPECT_EQ(recs[1].h.click, 0);
    }
    {
        s.grabs = 0;
        s.pictures = {p0, p1};
        run();
        std::vector<ReadRecord> recs = records();
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_TRUE(sameRect(rectOf(recs[1].h), {0, 0, 14, 8}));
    }
    // After a click 91 one-pixel changes stay changes; the 92nd is full; then
    // the share starts again at 90. (100 pixels wide, so that even a share
    // of 1 % leaves room for one pixel.)
    s.W = 100;
    s.H = 4;
    s.grabs = 0;
    s.pictures.clear();
    Picture p = base(s, 3);
    s.pictures.push_back(p);
    s.pictures.push_back(p);
    for (int k = 0; k < 93; k++) {
        p[(size_t)(k % 400) * 3] ^= 0xFF;
        s.pictures.push_back(p);
    }
    s.buttonsFrom = {-1, 1, 0};   // the click is written in the pass of grab 2
    s.stopAfter = (int)s.pictures.size() - 1;
    run();
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 2u + 93u);
    EXPECT_EQ(recs[1].h.click, 1);
    for (int k = 0; k < 93; k++) {
        SCOPED_TRACE(testing::Message() << "change " << k + 1);
        const CaptureRecord& h = recs[2 + k].h;
        EXPECT_EQ(recIsFull(&h, s.W, s.H), k == 91);
        EXPECT_TRUE(recs[2 + k].after == s.pictures[2 + k]);
    }
}

TEST_F(Grabber, AStoppedScreenWritesOneFullRecord) {
    Script& s = script;
    s.pictures = {base(s, 4)};
    initCapture();
    gCaptureOn.store(0);
    captureTheScreen();
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_TRUE(recIsFull(&recs[0].h, s.W, s.H));
    // 2.5 ms later across a second's turn: whole seconds and microseconds
    // apart, the microseconds' share truncated toward zero.
    EXPECT_EQ(recs[0].h.timeMs, 3);
    EXPECT_EQ(s.grabs, 1);
    EXPECT_FALSE(fs::exists(gCurrWinName));   // no click, no window line: no file
}

TEST_F(Grabber, CaptureMoreAppendsARunThatGoesOnCounting) {
    Script& s = script;
    Picture p = base(s, 5);
    s.pictures = {p};
    s.buttonsFrom = {-1, 1, 0};
    s.stopAfter = 3;
    run();
    size_t firstRun = records().size();
    ASSERT_EQ(firstRun, 2u);
    s.grabs = 0;
    s.titles.clear();
    run(false);
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 4u);
    const CaptureRecord& start = recs[2].h;
    EXPECT_TRUE(recIsFull(&start, s.W, s.H));
    EXPECT_EQ(start.click, 0);
    EXPECT_GT(start.timeMs, recs[1].h.timeMs);
    EXPECT_EQ(recs[3].h.click, 1);
    EXPECT_EQ(s.titles, std::vector<std::string>{"1 Step Captured - Vantorile"});

    // A new capture starts a new recording.
    s.grabs = 0;
    run(true);
    ASSERT_EQ(records().size(), 2u);
    EXPECT_LE(records()[0].h.timeMs, 3);
}

// ---------------------------------------------------------------- window rectangles

TEST_F(Grabber, WindowLineWaitsForTheScreenToSettle) {
    Script& s = script;
    Picture p = base(s, 6);
    s.pictures = {p, p};
    // Changes in every pass from grab 2 on: the click is written in the pass
    // of grab 2, so the ninth change after it comes with grab 10.
    for (int k = 0; k < 14; k++) {
        p[(size_t)k * 3 + 1] ^= 0x33;
        s.pictures.push_back(p);
    }
    s.buttonsFrom = {-1, 1, 0};
    s.stopAfter = (int)s.pictures.size() - 1;
    s.front = [](int grab) { return PalBounds{grab, 0, grab + 100, 100}; };
    run();
    EXPECT_EQ(winLines(), std::vector<std::string>{win(10, 0, 110, 100)});
}

TEST_F(Grabber, BadWindowsAreNotLoggedAndWarnedOfOnce) {
    const PalBounds kMaximised = {-1, -1, 1921, 1081};
    const PalBounds kGood = {20, 30, 520, 430};
    const PalBounds kNone = {0, 0, 0, 0};
    struct Case {
        const char* what;
        int clicks;
        int badFromClick;        // the front window is maximised after this click
        int goodFromGrab;        // and acceptable from this grab on (-1 never)
        int warnings;
        int lines;
    };
    const Case cases[] = {
        {"maximised all along", 4, 1, -1, 1, 0},
        {"maximised after the eighth click", 9, 8, -1, 1, 0},
        {"maximised only after the ninth click", 10, 9, -1, 0, 0},
        {"moved into place later", 2, 1, 12, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alertLogStop();
        alertLogStart();
        script.reset();
        script.pictures = {base(script, 7)};
        std::vector<int> clickGrab;
        for (int k = 0; k < c.clicks; k++) {
            int g = 2 + 3 * k;
            script.buttonsFrom.resize(g + 2, -1);
            script.buttonsFrom[g] = 1;
            script.buttonsFrom[g + 1] = 0;
            clickGrab.push_back(g);
        }
        int badFrom = clickGrab[c.badFromClick - 1] + 1;
        int goodFrom = c.goodFromGrab;
        script.front = [=](int grab) {
            if (goodFrom >= 0 && grab >= goodFrom) return kGood;
            return grab >= badFrom ? kMaximised : kNone;
        };
        script.stopAfter = 3 * c.clicks + 12;
        run();
        std::string log = alertLogText();
        int warnings = 0;
        for (size_t at = 0; (at = log.find("Vantorile - Bad Window Size\t", at)) != std::string::npos; at++)
            warnings++;
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ((int)winLines().size(), c.lines);
        if (c.lines) {
            EXPECT_EQ(winLines()[0], win(20, 30, 520, 430));
        }
    }
}

// ---------------------------------------------------------------- the press that stops a run

// The press on "Pause Capture" stops the run; when the watcher saw it but no
// pass wrote it yet, it still becomes the run's last click record, so that
// the clean-up drops it and not the author's last click before it.
TEST_F(Grabber, APressPendingAtTheStopIsTheLastClickRecord) {
    Script& s = script;
    Picture p0 = base(s, 3), p1 = withRect(s, p0, 4, 4, 6, 6, 33);
    s.pictures = {p0, p0, p1, p1};
    s.buttonsFrom = {-1, -1, -1, 1};   // pressed at the grab after which the run stops
    s.stopAfter = 3;
    run();
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[1].h.click, 0);
    const CaptureRecord& last = recs[2].h;
    EXPECT_EQ(last.click, 1);
    EXPECT_TRUE(recIsFull(&last, s.W, s.H));
    EXPECT_TRUE(recs[2].after == p1);
    EXPECT_GE(last.timeMs, recs[1].h.timeMs);
    // The paused screen owns the title by then.
    EXPECT_TRUE(s.titles.empty());
    CapturePress left;
    EXPECT_FALSE(capturePeekPress(&left)) << "every press has its record";
}

// A press the watcher read late, when records after its moment were
// already written, keeps its place; the recording's times still never go
// down, so its record takes the time of the one before it.
TEST_F(Grabber, APressReadLateKeepsItsPlaceAndTheTimesInOrder) {
    Script& s = script;
    Picture p0 = base(s, 13), p1 = withRect(s, p0, 2, 2, 5, 5, 77);
    s.pictures = {p0, p1, p1, p1};
    s.stopAfter = 3;
    gCaptureSys.grab = [](unsigned char* dst, const int size[2]) {
        int result = scriptGrab(dst, size);
        if (gScript->grabs == 3) {
            // Made as the capture started.
            captureNoteButtonChange({1, 1, 17, 19, {gBaseTimestamp[0], gBaseTimestamp[1]}});
        }
        return result;
    };
    run();
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[1].h.click, 0);
    EXPECT_GT(recs[1].h.timeMs, 0);
    const CaptureRecord& late = recs[2].h;
    EXPECT_EQ(late.click, 1);
    EXPECT_EQ(late.mouseX, 17);
    EXPECT_EQ(late.mouseY, 19);
    EXPECT_EQ(late.timeMs, recs[1].h.timeMs);
    EXPECT_TRUE(recs[2].after == p1);
}

std::vector<PalButtonChange> gReported;
size_t gReportedTaken = 0;
bool gReports = true;
int reportedChange(int, PalButtonChange* out) {
    if (!gReports) return -1;
    if (gReportedTaken >= gReported.size()) return 0;
    *out = gReported[gReportedTaken++];
    return 1;
}

// After the stop the watcher looks once more, so that a press the screen saw
// before the watcher did still gets its click record; a press of one button
// while the other is held, or one from before the run, gets none.
TEST_F(Grabber, TheWatcherLooksOnceMoreAfterTheStop) {
    const PalButtonChange kLeft = {1, 1, 40, 30, {5000, 0}}, kLeftUp = {1, 0, 41, 30, {5000, 9}};
    const PalButtonChange kRight = {2, 1, 12, 13, {5000, 20}};
    const PalButtonChange kEarlier = {1, 1, 7, 8, {1, 0}};   // before the watcher started
    struct Case {
        const char* name;
        bool reports;                         // the system reports changes
        std::vector<PalButtonChange> changes;
        int buttons;                          // button state when looked at
        bool heldBefore;                      // the left button went down earlier in the run
        int queued;                           // presses waiting for a record after the look
        int x, y;                             // the place of the last of them
    } cases[] = {
        {"press reported, already released", true, {kLeft, kLeftUp}, 0, false, 1, 40, 30},
        {"right button reported", true, {kRight}, 2, false, 1, 12, 13},
        {"held without a report: pressed before the run", true, {}, 1, false, 0, 0, 0},
        {"right button, no reports", false, {}, 2, false, 1, 1, -2},
        {"nothing pressed", true, {}, 0, false, 0, 0, 0},
        {"the other button while one is held", true, {kRight}, 3, true, 1, 1, 1},
        {"a press from before the run", true, {kEarlier}, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captureClearPresses();
        if (c.heldBefore) captureNoteButtonChange({1, 1, 1, 1, {4000, 0}});
        gReports = c.reports;
        gReported = c.changes;
        gReportedTaken = 0;
        gCaptureSys.waitButton = reportedChange;
        script.grabs = 2;   // the pointer at (1, -2)
        script.buttons.store(c.buttons);
        gCaptureOn.store(0);
        gClickWatcherRunning.store(1);
        checkForClicksDuringCapture();
        EXPECT_EQ(gClickWatcherRunning.load(), 0);
        int queued = 0;
        CapturePress p = {0, 0, 0};
        while (capturePeekPress(&p)) {
            queued++;
            capturePopPress();
        }
        EXPECT_EQ(queued, c.queued);
        if (c.queued > 0) {
            EXPECT_EQ(p.x, c.x);
            EXPECT_EQ(p.y, c.y);
        }
    }
}

// A press from before the run (the one on "Capture More" among them) is no
// click of it, however close to the run's start: a press earlier in the
// start's own second makes no record, one at the start or after it does.
// Each case's press is released and followed by a press well inside the run.
void startOfRunTime(int64_t out[2]) {
    out[0] = 5000;
    out[1] = 500000;
}

TEST_F(Grabber, APressJustBeforeTheRunStartsIsNoClickOfIt) {
    struct Case {
        int64_t sec, usec;
        bool click;
    } const cases[] = {
        {4999, 900000, false}, {5000, 400000, false}, {5000, 499999, false},
        {5000, 500000, true},  {5000, 500001, true},
    };
    const PalButtonChange kUp = {1, 0, 0, 0, {5000, 600000}};
    const PalButtonChange kLater = {1, 1, 20, 30, {5000, 800000}}, kLaterUp = {1, 0, 20, 30, {5000, 850000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sec << " s " << c.usec << " us");
        script.reset();
        script.pictures = {base(script, 21)};
        script.stopAfter = 2;
        gReports = true;
        gReported = {{1, 1, 7, 9, {c.sec, c.usec}}, kUp, kLater, kLaterUp};
        gReportedTaken = 0;
        gCaptureSys.waitButton = reportedChange;
        gCaptureSys.timeOfDay = startOfRunTime;
        runWithWatcher();
        std::vector<std::pair<int64_t, int64_t>> clicks;
        for (const ReadRecord& r : records())
            if (r.h.click) clicks.push_back({r.h.mouseX, r.h.mouseY});
        std::vector<std::pair<int64_t, int64_t>> want;
        if (c.click) want.push_back({7, 9});
        want.push_back({20, 30});
        EXPECT_EQ(clicks, want);
    }
}

// Where the system tells when something was drawn, a pass after one that
// found nothing waits for drawing, and a pass without drawing is a still
// pass without a grab; a click still grabs, and the window line after it is
// written by a still pass; a pass after a change grabs without waiting.
std::vector<int> gDrawnAnswers;
size_t gDrawnCalls = 0;
int answerDrawn(int) {
    size_t k = gDrawnCalls++;
    if (k + 1 >= gDrawnAnswers.size()) gCaptureOn.store(0);
    if (k == 1) {   // a click during the second wait
        noteButtons(0, 1);
        noteButtons(1, 0);
    }
    return k < gDrawnAnswers.size() ? gDrawnAnswers[k] : 0;
}

TEST_F(Grabber, PassesWithoutDrawingTakeNoGrab) {
    Script& s = script;
    Picture p0 = base(s, 5), p1 = withRect(s, p0, 1, 2, 3, 4, 7), p2 = withRect(s, p1, 30, 30, 2, 2, 9);
    // Grabs: the first, a change, nothing new, the click's pass, drawing, nothing new.
    s.pictures = {p0, p1, p1, p1, p2, p2};
    s.front = [](int) { return PalBounds{10, 10, 60, 40}; };
    gDrawnAnswers = {0, 0, 0, 1, 0};
    gDrawnCalls = 0;
    gCaptureSys.waitScreenChange = answerDrawn;
    run();
    EXPECT_EQ(gDrawnCalls, gDrawnAnswers.size()) << "a wait after each pass that found nothing";
    EXPECT_EQ(s.grabs, 6);
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ(recs.size(), 4u);
    const int clicks[] = {0, 0, 1, 0};
    for (size_t i = 0; i < recs.size(); i++) EXPECT_EQ(recs[i].h.click, clicks[i]) << i;
    EXPECT_TRUE(recs[1].after == p1);
    EXPECT_TRUE(recs[3].after == p2);
    EXPECT_EQ(winLines(), std::vector<std::string>{win(10, 10, 60, 40)});
}

// ---------------------------------------------------------------- fatal stops

class GrabberFatal : public Grabber {
protected:
    // Files may grow to `room` bytes: past that writes fail as on a full disk.
    void runWithFileLimit(rlim_t room) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {room, room};
        setrlimit(RLIMIT_FSIZE, &limit);
        run(false);
    }
};

TEST_F(GrabberFatal, FailuresAlertAndEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* what;
        std::function<void(Script&)> arrange;
        std::string alert;
        int recordsLeft;
    };
    auto stillAfterClick = [](Script& s) {
        s.buttonsFrom = {-1, 1, 0};
        s.stopAfter = 5;
        s.front = [](int) { return PalBounds{5, 5, 300, 300}; };
    };
    const Case cases[] = {
        {"a display of an odd width", [](Script& s) { s.failAt = 0; s.failResult = -2; },
         "Non-Standard Display\tVantorile cannot capture from the primary monitor", 0},
        {"the display changed size", [](Script& s) { s.failAt = 0; s.failResult = -1; },
         "Exiting...\tUnexpected RecErr003_L1:-1", 0},
        {"a later grab failing", [](Script& s) { s.failAt = 3; s.failResult = -3; s.stopAfter = 9; },
         "Exiting...\tUnexpected RecErr003_L2:-3", 1},
        {"the recording not opening",
         [](Script&) { fs::create_directory(gCurrRecName); },
         "Exiting...\tUnexpected RecErr007_L", -1},
        {"the window file not opening from a still pass",
         [&](Script& s) { fs::create_directory(gCurrWinName); stillAfterClick(s); },
         "Exiting...\tUnexpected RecErr008_Wb", 2},
        {"the window file not opening from a changing pass",
         [&](Script& s) {
             fs::create_directory(gCurrWinName);
             stillAfterClick(s);
             Picture p = base(s, 9);
             s.pictures.clear();
             for (int k = 0; k < 20; k++) {
                 p[(size_t)k * 3] ^= 0x11;
                 s.pictures.push_back(p);
             }
             s.stopAfter = 19;
         },
         "Exiting...\tUnexpected RecErr008_Wa", 12},
        {"the window file on a full disk",
         [&](Script& s) { fs::create_symlink("/dev/full", gCurrWinName); stillAfterClick(s); },
         "Exiting...\tUnexpected RecErr009_W", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alertLogStop();
        alertLogStart();
        script.reset();
        script.pictures = {base(script, 10)};
        initCapture();
        c.arrange(script);
        EXPECT_EXIT(run(false), testing::ExitedWithCode(0), "");
        EXPECT_EQ(alertLogText().rfind(c.alert, 0), 0u) << alertLogText();
        if (c.recordsLeft >= 0) {
            int64_t n = fs::exists(gCurrRecName) ? recIndexFile(gCurrRecName, nullptr, 0) : 0;
            EXPECT_EQ(n, c.recordsLeft);
        }
        std::error_code ec;
        fs::remove_all(gCurrRecName, ec);
        fs::remove_all(gCurrWinName, ec);
    }
}

TEST_F(GrabberFatal, AFullDiskLeavesTheWholeRecordsWritten) {
    GTEST_FLAG_SET(death_test_style, "fast");
    Script& s = script;
    Picture p = base(s, 11);
    s.pictures = {p};
    for (int k = 0; k < 40; k++) {
        p = withRect(s, p, k % 50, k % 40, 10, 6, (unsigned char)(k * 5 + 1));
        s.pictures.push_back(p);
    }
    s.stopAfter = 40;
    initCapture();
    // Room for the first record and a few changes, then the disk is full in
    // the middle of a record.
    const rlim_t room = (rlim_t)s.W * s.H * 3 + 2000;
    EXPECT_EXIT(runWithFileLimit(room), testing::ExitedWithCode(0), "");
    EXPECT_EQ(alertLogText(), "Exiting...\tUnexpected RecErr009_L\n");
    int64_t n = recIndexFile(gCurrRecName, nullptr, 0);
    EXPECT_GE(n, 2);
    EXPECT_LT(n, 41);
    std::vector<ReadRecord> recs = records();
    ASSERT_EQ((int64_t)recs.size(), n);
    for (size_t i = 0; i < recs.size(); i++) EXPECT_TRUE(recs[i].after == s.pictures[i]);
}

}  // namespace
