// The demo actions screen: reached from a row's arrow, renaming (the whole
// folder moves), copying (three files, progress to 100 only when complete;
// one ended part way frees its name at the next start-up), deleting after
// confirmation, and the refusals that leave every demo as it was: bad names,
// taken names, links, names that would leave Demos/.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "editor/editor_globals.h"
#include "editor/home/home_screen.h"
#include "editor/library/actions.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "editor/screens.h"
#include "engine/own_record.h"
#include "library_fixture.h"
#include "support/screen_drive.h"
#include "support/unremovable.h"

using namespace libtest;

namespace {

// Button centres on the 900 x 600 actions screen.
const int kRename[2] = {660, 87};
const int kCopy[2] = {660, 172};
const int kDelete[2] = {660, 242};
const int kPaste[2] = {660, 307};
const int kCancel[2] = {450, 586};
const int kYes[2] = {350, 282};
const int kNo[2] = {550, 282};

class Actions : public LibraryTest {
protected:
    void open(const std::string& demo)
    {
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", demo.c_str());
        pal_TestAttachHandler(900, 600, listRightArrowHandler);
    }
    std::set<std::string> demosEntries()
    {
        std::set<std::string> out;
        for (auto& e : fs::directory_iterator(dir + "/Demos")) out.insert(e.path().filename().string());
        return out;
    }
    // The alerts raised since `mark` characters of the log.
    std::string alertsSince(size_t mark) { return alertLogText().substr(mark); }
};

TEST_F(Actions, ArrowOnHomeRowOpensTheActionsForThatDemo)
{
    makeDemo("Alpha", 3, 32, 24, 1);
    pal_TestAttachHandler(900, 600, homeScreenHandler);
    screenPress(740, 370);
    ASSERT_EQ(gpal_CurrentEventHandler, listRightArrowHandler);
    EXPECT_STREQ(gCurrDemoName, "Alpha");
    char text[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded("RenameEditBox", text, sizeof text);
    EXPECT_STREQ(text, "Alpha");
    pal_GetMarkedTextEditBounded("DemoCopyEditBox", text, sizeof text);
    EXPECT_STREQ(text, "Alpha");
    EXPECT_EQ(screenHit(kRename[0], kRename[1]), "Rename");
    EXPECT_EQ(screenHit(kCopy[0], kCopy[1]), "Copy");
    EXPECT_EQ(screenHit(kDelete[0], kDelete[1]), "Delete");
    EXPECT_EQ(screenHit(kPaste[0], kPaste[1]), "Paste");
    screenPress(kCancel[0], kCancel[1]);
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
}

TEST_F(Actions, RefusedNamesLeaveEveryDemoAsItWas)
{
    makeDemo("Source", 3, 32, 24, 1);
    makeDemo("Other", 3, 32, 24, 2);
    std::ofstream(demoDir("Source") + "/notes.txt") << "kept";
    const auto before = snapshotFolder(dir);
    const auto entries = demosEntries();
    const std::string illegal = "Bad Demo Name\tName for Demo contains an illegal character\n";
    const std::string taken = "Demo Exists\tA Demo of the same name already exists\n";
    struct {
        const char* typed;
        std::string alert;
    } cases[] = {
        {"", "Bad Demo Name\tName for Demo is too short\n"},
        {" Lead", "Bad Demo Name\tName for Demo cannot start with ' '\n"},
        {"a/b", illegal},
        {"..", illegal},
        {"../Escape", illegal},
        {"Other", taken},
        {"Source", taken},
    };
    for (const auto& c : cases) {
        for (int button = 0; button < 2; button++) {
            SCOPED_TRACE(std::string(c.typed) + (button ? " copy" : " rename"));
            open("Source");
            gEditorClickPt[0] = -7;
            size_t mark = alertLogText().size();
            setField(button ? "DemoCopyEditBox" : "RenameEditBox", c.typed);
            const int* at = button ? kCopy : kRename;
            screenPress(at[0], at[1]);
            EXPECT_EQ(alertsSince(mark), c.alert);
            EXPECT_EQ(gpal_CurrentEventHandler, listRightArrowHandler);
            EXPECT_EQ(gEditorClickPt[0], -7);  // no copy worker started
            EXPECT_EQ(demosEntries(), entries);
        }
    }
    EXPECT_EQ(snapshotFolder(dir), before);
    EXPECT_FALSE(exists(dir + "/Escape"));
}

TEST_F(Actions, RenameMovesTheWholeFolderAndRenamesTheDemoFiles)
{
    makeDemo("Source", 5, 40, 30, 3);
    fs::create_directories(demoDir("Source") + "/export");
    std::ofstream(demoDir("Source") + "/export/000001.png") << "png bytes";
    std::ofstream(demoDir("Source") + "/notes.txt") << "kept";
    const Bytes dmr = readBytes(demoFile("Source", ".DMR"));
    const Bytes dmw = readBytes(demoFile("Source", ".DMW"));
    const Bytes dmd = readBytes(demoFile("Source", ".DMD"));

    open("Source");
    screenType(590, 85, "Renamed Demo");
    screenPress(kRename[0], kRename[1]);
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    EXPECT_EQ(alertLogText(), "");

    EXPECT_FALSE(exists(demoDir("Source")));
    EXPECT_EQ(readBytes(demoFile("Renamed Demo", ".DMR")), dmr);
    EXPECT_EQ(readBytes(demoFile("Renamed Demo", ".DMW")), dmw);
    EXPECT_EQ(readBytes(demoFile("Renamed Demo", ".DMD")), dmd);
    EXPECT_EQ(readText(demoDir("Renamed Demo") + "/export/000001.png"), "png bytes");
    EXPECT_EQ(readText(demoDir("Renamed Demo") + "/notes.txt"), "kept");
    EXPECT_FALSE(exists(demoDir("Renamed Demo") + "/Source.DMR"));
    EXPECT_EQ(demoCheckFolder(dir, "Renamed Demo"), std::vector<std::string>{});
}

TEST_F(Actions, CopyWritesTheThreeFilesAndReportsDoneOnlyOnceInPlace)
{
    makeDemo("Source", 40, 160, 120, 4);
    std::ofstream(demoDir("Source") + "/notes.txt") << "not copied";
    const auto source = snapshotFolder(demoDir("Source"));

    open("Source");
    gEditorClickPt[0] = -1;
    screenType(590, 170, "Copy Of");
    screenPress(kCopy[0], kCopy[1]);
    // While the worker runs only the timer counts: Cancel does nothing.
    screenPress(kCancel[0], kCancel[1]);
    EXPECT_EQ(gpal_CurrentEventHandler, listRightArrowHandler);

    ASSERT_TRUE(screenWaitFor([] { return gEditorClickPt[0] >= 100; }, kScreenDeadlineMs));
    EXPECT_EQ(gEditorClickPt[0], 100);
    for (const char* ext : {".DMR", ".DMW", ".DMD"})
        EXPECT_EQ(readBytes(demoFile("Copy Of", ext)), readBytes(demoFile("Source", ext))) << ext;
    EXPECT_FALSE(exists(demoDir("Copy Of") + "/notes.txt"));
    EXPECT_FALSE(exists(demoDir("Copy Of") + ".part"));
    screenTick();
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    EXPECT_EQ(snapshotFolder(demoDir("Source")), source);
    EXPECT_EQ(demoCheckFolder(dir, "Copy Of"), std::vector<std::string>{});
    EXPECT_EQ(alertLogText(), "");
}

// Where a copy is stopped when the editor ends under it: its worker begun but
// held before it runs, or in the middle of the frame recording, which the test
// feeds through a pipe and stops feeding.
enum CopyStop { kWorkerHeld, kRecordingHalfCopied };

// Starts a copy of "Source" to "Copy Of" on the actions screen in a child
// process that the test kills once the copy is at stop; 0 when it did not get
// there. With kRecordingHalfCopied the source's recording must be a pipe, fed
// here with `head` and left open (*feed) until the kill, so the worker waits
// inside its copy.
pid_t copyKilledAt(CopyStop stop, const std::string& fifo, const Bytes& head, int* feed)
{
    *feed = -1;
    int ready[2];
    if (pipe(ready) != 0) return 0;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        close(ready[0]);
        if (stop == kWorkerHeld) pal_TestHoldWorkers(1);
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Source");
        pal_TestAttachHandler(900, 600, listRightArrowHandler);
        setField("DemoCopyEditBox", "Copy Of");
        screenPress(kCopy[0], kCopy[1]);
        const bool held = stop == kWorkerHeld &&
                          screenWaitFor([] { return pal_TestHeldWorkers() == 1; }, kScreenDeadlineMs);
        const char state = held ? 'h' : '-';
        if (write(ready[1], &state, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char state = 0;
    const bool started = child > 0 && read(ready[0], &state, 1) == 1;
    close(ready[0]);
    if (!started) return 0;
    if (stop == kWorkerHeld) return state == 'h' ? child : 0;
    // The worker opens the recording after the two other files are copied
    // and the copy's recording file is made: the pipe opens for writing once
    // it does.
    int& fd = *feed;
    screenWaitFor([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                  kScreenDeadlineMs);
    if (fd < 0) return 0;
    fcntl(fd, F_SETFL, 0);
    return write(fd, head.data(), head.size()) == (ssize_t)head.size() ? child : 0;
}

// A copy stopped at any point by the end of the editor leaves the empty
// folder of its name and the staging folder it was filling: the next
// start-up's clean-up removes both, the name is free and the copy can be made.
// A folder of that name that holds anything stays, byte for byte.
TEST_F(Actions, ACopyEndedPartWayLeavesItsNameFreeAfterTheNextStartUp)
{
    makeDemo("Source", 60, 320, 240, 9);
    const std::string dmr = demoFile("Source", ".DMR");
    const Bytes recording = readBytes(dmr);
    ASSERT_GT(recording.size(), 200000u) << "large enough to be cut in the middle";
    const Bytes head(recording.begin(), recording.begin() + 150000);
    const std::string staging = demoDir("Copy Of") + ".part";

    const struct {
        CopyStop stop;
        const char* inFolder;   // what the author put in the copy's folder
    } cases[] = {
        {kWorkerHeld, nullptr},
        {kRecordingHalfCopied, nullptr},
        {kRecordingHalfCopied, "notes.txt"},
        {kRecordingHalfCopied, "export/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stop == kWorkerHeld ? "held" : "half copied") + " " +
                     (c.inFolder ? c.inFolder : "empty"));
        fs::remove_all(demoDir("Copy Of"));
        fs::remove(dmr);
        if (c.stop == kRecordingHalfCopied)
            ASSERT_EQ(mkfifo(dmr.c_str(), 0600), 0);
        else
            std::ofstream(dmr, std::ios::binary).write((const char*)recording.data(), recording.size());

        int feed = -1;
        const pid_t copy = copyKilledAt(c.stop, dmr, head, &feed);
        ASSERT_GT(copy, 0) << alertLogText();
        if (c.stop == kRecordingHalfCopied) {
            ASSERT_TRUE(screenWaitFor(
                [&] {
                    struct stat st;
                    return stat((staging + "/Copy Of.DMR").c_str(), &st) == 0 && st.st_size > 0;
                },
                kScreenDeadlineMs));
        }
        kill(copy, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(copy, &status, 0), copy);
        if (feed >= 0) close(feed);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_TRUE(fs::is_empty(demoDir("Copy Of")));
        OwnRecord records[2];
        EXPECT_EQ(ownRecordList(gDemoFilePath, records, 2), 1) << "the copy's record";
        if (c.stop == kRecordingHalfCopied) {
            EXPECT_EQ(readBytes(staging + "/Copy Of.DMW"), readBytes(demoFile("Source", ".DMW")));
        }

        fs::remove(dmr);
        std::ofstream(dmr, std::ios::binary).write((const char*)recording.data(), recording.size());
        const std::string put = c.inFolder ? demoDir("Copy Of") + "/" + c.inFolder : "";
        if (c.inFolder && put.back() == '/') fs::create_directories(put);
        if (c.inFolder && put.back() != '/') std::ofstream(put) << "the author's";
        const auto folder = snapshotFolder(demoDir("Copy Of"));

        libRemoveLeftovers();
        EXPECT_FALSE(exists(staging));
        if (c.inFolder) {
            EXPECT_TRUE(exists(put));
            EXPECT_EQ(snapshotFolder(demoDir("Copy Of")), folder);
            EXPECT_EQ(demosEntries(), (std::set<std::string>{"Source", "Copy Of"}));
            continue;
        }
        EXPECT_EQ(demosEntries(), std::set<std::string>{"Source"});

        const size_t mark = alertLogText().size();
        open("Source");
        setField("DemoCopyEditBox", "Copy Of");
        screenPress(kCopy[0], kCopy[1]);
        ASSERT_EQ(alertsSince(mark), "");
        ASSERT_TRUE(screenWaitFor([] { return gEditorClickPt[0] >= 100; }, kScreenDeadlineMs));
        EXPECT_EQ(alertsSince(mark), "");
        for (const char* ext : {".DMR", ".DMW", ".DMD"})
            EXPECT_EQ(readBytes(demoFile("Copy Of", ext)), readBytes(demoFile("Source", ext))) << ext;
        EXPECT_EQ(demoCheckFolder(dir, "Copy Of"), std::vector<std::string>{});
        pal_TestDetach();
    }
}

TEST_F(Actions, DeleteAsksFirstAndRemovesOnlyThatDemo)
{
    makeDemo("Doomed", 3, 32, 24, 5);
    makeDemo("Other", 3, 32, 24, 6);
    const auto other = snapshotFolder(demoDir("Other"));

    open("Doomed");
    screenPress(kDelete[0], kDelete[1]);
    EXPECT_EQ(screenHit(kYes[0], kYes[1]), "Yes, Delete the Demo");
    EXPECT_EQ(screenHit(kRename[0], kRename[1]), "");
    screenPress(kNo[0], kNo[1]);
    EXPECT_EQ(gpal_CurrentEventHandler, listRightArrowHandler);
    EXPECT_EQ(screenHit(kRename[0], kRename[1]), "Rename");
    EXPECT_TRUE(exists(demoDir("Doomed")));

    screenPress(kDelete[0], kDelete[1]);
    screenPress(kYes[0], kYes[1]);
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    EXPECT_FALSE(exists(demoDir("Doomed")));
    EXPECT_EQ(snapshotFolder(demoDir("Other")), other);
}

// A file that cannot be removed: the delete says what stayed behind. A demo
// still whole stays under its name; a part of one is left under the delete's
// temporary name for the next start-up, never as a half demo under the name.
TEST_F(Actions, ADeleteThatPartlyFailsSaysWhatIsLeft)
{
    makeDemo("Stuck", 3, 32, 24, 5);
    makeDemo("Other", 3, 32, 24, 6);
    const std::string stuck = demoFile("Stuck", ".DMD");
    if (!testMakeUnremovable(demoDir("Stuck"), stuck))
        GTEST_SKIP() << "no way to make an unremovable file on this machine";
    struct Unlock {
        std::string path;
        ~Unlock() { testMakeRemovable(path); }
    } unlock{dir + "/Demos"};

    open("Stuck");
    screenPress(kDelete[0], kDelete[1]);
    const size_t mark = alertLogText().size();
    screenPress(kYes[0], kYes[1]);
    EXPECT_EQ(gpal_CurrentEventHandler, homeScreenHandler);
    std::string left = demoDir("Stuck");
    for (auto& e : fs::directory_iterator(dir + "/Demos"))
        if (e.path().filename().string().rfind(".del_", 0) == 0) left = e.path().string();
    EXPECT_TRUE(exists(left + "/Stuck.DMD"));
    // The delete stops at the file it cannot remove: what it met before is
    // gone, the rest is named.
    const std::string alert = alertsSince(mark);
    // The alert names the folder where the demo is: its own, or the one it
    // was moved aside to, which the next start removes.
    const std::string head =
        left == demoDir("Stuck")
            ? "Delete Failed\t'Stuck' could not be deleted. Still in its folder '" + left + "':"
            : "Delete Failed\t'Stuck' could not be deleted completely. What is left of it is in '" +
                  left + "', which is removed when Vantorile starts again:";
    EXPECT_EQ(alert.substr(0, head.size()), head);
    std::string named;
    int count = 0;
    for (auto& e : fs::directory_iterator(left)) {
        named += "\\n" + e.path().filename().string();
        count++;
    }
    EXPECT_EQ(alert.size(), head.size() + named.size() + 1) << alert;
    for (auto& e : fs::directory_iterator(left))
        EXPECT_NE(alert.find("\\n" + e.path().filename().string()), std::string::npos) << alert;
    // Under its name only while all three of its files stayed, and then listed.
    const bool whole = count == 3;
    EXPECT_EQ(left == demoDir("Stuck"), whole);
    const std::set<std::string> rows = {screenHit(400, 370), screenHit(400, 394)};
    const std::set<std::string> want = whole ? std::set<std::string>{"&Other", "&Stuck"}
                                             : std::set<std::string>{"&Other", ""};
    EXPECT_EQ(rows, want);
}

// The report names at most twelve of what is left, and ends in "..." only
// when more are left than it names.
TEST_F(Actions, TheDeleteReportMarksOnlyWhatItDoesNotName)
{
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "Left");
    for (int left : {12, 13}) {
        SCOPED_TRACE(left);
        fs::remove_all(demoDir("Left"));
        fs::create_directories(demoDir("Left"));
        for (int k = 0; k < left; k++) std::ofstream(demoDir("Left") + "/f" + std::to_string(k)) << "x";
        const size_t mark = alertLogText().size();
        reportDemoLeft();
        const std::string alert = alertsSince(mark);
        int named = 0;
        for (size_t at = 0; (at = alert.find("\\nf", at)) != std::string::npos; at++) named++;
        EXPECT_EQ(named, std::min(left, 12)) << alert;
        EXPECT_EQ(alert.find("\\n...") != std::string::npos, left > 12) << alert;
    }
}

TEST_F(Actions, LinksAndNamesOutsideTheDemoFolderAreNeverFollowed)
{
    // A demo folder that is a link to a folder elsewhere.
    const std::string elsewhere = dir + "/Elsewhere";
    fs::create_directories(elsewhere);
    for (const char* ext : {".DMR", ".DMW", ".DMD"}) std::ofstream(elsewhere + "/Linked" + ext) << ext;
    fs::create_directory_symlink(elsewhere, demoDir("Linked"));
    makeDemo("Kept", 3, 32, 24, 7);
    const auto outside = snapshotFolder(elsewhere);
    const auto kept = snapshotFolder(demoDir("Kept"));

    // Renaming the link moves nothing out of the folder it points to.
    open("Linked");
    setField("RenameEditBox", "Moved");
    screenPress(kRename[0], kRename[1]);
    EXPECT_EQ(gpal_CurrentEventHandler, listRightArrowHandler);
    EXPECT_EQ(snapshotFolder(elsewhere), outside);
    EXPECT_TRUE(fs::is_symlink(demoDir("Linked")));
    // Nor does it take the new name with a folder of its own.
    EXPECT_FALSE(exists(demoDir("Moved")));
    EXPECT_FALSE(exists(demoDir("Moved") + ".part"));

    // Names that are no demo names delete nothing at all.
    for (const char* name : {"", "..", "../Elsewhere", "Kept/.."}) {
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", name);
        EXPECT_EQ(deleteCurrentDemo(), 0) << name;
    }
    EXPECT_EQ(snapshotFolder(elsewhere), outside);
    EXPECT_EQ(snapshotFolder(demoDir("Kept")), kept);

    // Deleting the link removes the link, not what it points to.
    open("Linked");
    screenPress(kDelete[0], kDelete[1]);
    screenPress(kYes[0], kYes[1]);
    EXPECT_FALSE(exists(demoDir("Linked")));
    EXPECT_EQ(snapshotFolder(elsewhere), outside);
}

TEST_F(Actions, PasteButtonAndControlPOpenThePasteScreen)
{
    makeDemo("Target", 3, 32, 24, 8);
    open("Target");
    screenPress(kPaste[0], kPaste[1]);
    EXPECT_EQ(gpal_CurrentEventHandler, pasteDemoSectionHandler);

    open("Target");
    pal_TestSendEvent({203, 'p', 0, 80});  // plain P: nothing
    EXPECT_EQ(gpal_CurrentEventHandler, listRightArrowHandler);
    pal_TestSendEvent({203, 0, 2, 80});
    EXPECT_EQ(gpal_CurrentEventHandler, pasteDemoSectionHandler);
}

}  // namespace
