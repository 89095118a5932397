// Every operation that changes the demo folder as a row: how its working
// folder starts, the operation itself (as the screens or workers run it), run
// in a forked child that a file-call fault kills or fails at its n-th call;
// then the start-up clean-up, and the working folder compared whole (every
// folder, every file's bytes) with the folder before the operation and the
// folder after one run without faults. Anything else (a staging folder, an
// empty folder, a stray mark, a temporary, a half-renamed demo, a demo of
// the author's changed or gone) is a difference. A failure the editor goes
// on after is judged before that clean-up too: the folder as before with the
// row's alert, as after, or holding only what the next start repairs with an
// alert that says so.
//
// The row's prepare runs once per loop: every run's child is forked from a
// copy of the test process kept as it was just after it, and between runs
// only the files are put back (io_faults.h, IoFaultLoop.prepare).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "editor/capture/name_demo.h"
#include "editor/home/demo_list.h"
#include "editor/home/home_screen.h"
#include "editor/library/actions.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "editor/screens.h"
#include "engine/pkg/row_pool.h"
#include "library_fixture.h"
#include "support/alert_log.h"
#include "support/io_faults.h"
#include "support/screen_drive.h"

#include <sys/mman.h>

#include "editor/library/lib_op.h"
#include "engine/own_record.h"

namespace libtest {

// A working folder: "path/" for a folder, "path" with the bytes of a file,
// "path@" with the target of a link.
using Tree = std::map<std::string, Bytes>;

inline Tree treeOf(const std::string& root)
{
    Tree out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            out[rel + "@"] = Bytes();
        else if (it->is_directory())
            out[rel + "/"] = Bytes();
        else
            out[rel] = readBytes(it->path().string());
    }
    return out;
}

inline void restoreTree(const std::string& root, const Tree& tree)
{
    for (auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
    for (const auto& [rel, bytes] : tree) {
        const std::string path = root + "/" + rel;
        if (rel.back() == '/') {
            fs::create_directories(path);
        } else {
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), bytes.size());
        }
    }
}

// The paths where two trees differ, for messages.
inline std::string treeDiff(const Tree& got, const Tree& want)
{
    std::string out;
    for (const auto& [k, v] : got)
        if (!want.count(k)) out += " +" + k;
        else if (want.at(k) != v) out += " ~" + k;
    for (const auto& [k, v] : want)
        if (!got.count(k)) out += " -" + k;
    return out;
}

inline std::set<std::string> listedDemos()
{
    static char rows[DEMO_LIST_CAPACITY][DEMO_LIST_ROW];
    std::set<std::string> out;
    for (int k = 0, n = getDemoList(rows, DEMO_LIST_CAPACITY); k < n; k++) out.insert(rows[k]);
    return out;
}

struct CrashRow {
    std::function<void()> setup;    // the working folder before the operation
    // In the test process before the runs: screen, fields, tables. It
    // changes no file and keeps none open, so that the runs forked after it
    // meet only the files put back for each.
    std::function<void()> prepare;
    std::function<int()> op;        // the operation, in the child
    int success = 1;                // op's result when it did its work
    std::set<std::string> ignored;  // paths the operation may leave either way (tree keys)
    bool mustFinish = false;        // only the finished state is sound (the clean-up itself)
    // A failed run is checked straight after it too: the folder as before
    // or as done, or its record left and its alert saying so.
    bool checkAfter = false;
    std::function<void(const Tree& before, const Tree& done)> checkDone;  // the clean run's result
    // Right after a failure that the editor goes on after, with the folder
    // as before: the alerts that may say so (each "header\tbody" line, up to
    // where a "*" ends it).
    std::vector<std::string> refusals;
    // A folder neither as before nor as after right after such a failure:
    // "" when it holds only what the next start repairs and the alert said
    // says so; otherwise what is wrong.
    std::function<std::string(const Tree& now, const std::string& said)> repairable;
    // Calls whose failure the operation meets with a fallback (a rename
    // that fails falls back to a copy): each of them fails, then every
    // later call as well.
    std::vector<const char*> fallbacks;
    // The start-up's own work says nothing but that it holds demos it could
    // not set right: the next start finishes them (judged after it, as every
    // row).
    bool quiet = false;
    // The operation never ends the program and sets all it keeps in
    // globals afresh each time (the start-up's repair): a failing call
    // runs in the test process, with no fork. An end always forks.
    bool inProcess = false;
};

// Whether said is one line that matches one of the patterns ("*" at the end
// of a pattern matches any rest of the line).
inline bool saidOneOf(const std::string& said, const std::vector<std::string>& patterns)
{
    if (said.empty() || said.back() != '\n' || said.find('\n') != said.size() - 1) return false;
    const std::string line = said.substr(0, said.size() - 1);
    for (const std::string& p : patterns) {
        if (!p.empty() && p.back() == '*' ? line.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0 : line == p)
            return true;
    }
    return false;
}

// The calls a test tries of an operation that makes many: n from `from`
// to `to` (0: until the operation completes). The parts of one operation,
// each its own test, follow on from each other; the fallbacks' loops go
// with the first.
struct CallPart {
    long from = 1;
    long to = 0;
};

// "_Calls1To350", "_CallsFrom701", "" for all the calls: for test names.
inline std::string partName(const CallPart& part)
{
    if (part.to) return "_Calls" + std::to_string(part.from) + "To" + std::to_string(part.to);
    if (part.from > 1) return "_CallsFrom" + std::to_string(part.from);
    return "";
}

// Button centres on the 900 x 600 demo actions screen.
constexpr int kActRename[2] = {660, 87};
constexpr int kActCopy[2] = {660, 172};
constexpr int kActDelete[2] = {660, 242};
constexpr int kActYes[2] = {350, 282};

class CrashTest : public LibraryTest {
protected:
    ~CrashTest() override { ioFaultCrossDevice(""); }

    Tree before, done;
    std::set<std::string> listedBefore, listedDone;

    Tree tree()
    {
        Tree t = treeOf(dir);
        for (auto it = t.begin(); it != t.end();)
            it = ignoredPaths.count(it->first) ? t.erase(it) : std::next(it);
        return t;
    }
    std::set<std::string> ignoredPaths;

    // The working folder after a run: the start-up clean-up, then one of the
    // sound states. Returns true when it was the finished one.
    bool startUpAndCheck(const CrashRow& row, const std::string& what)
    {
        libRemoveLeftovers();
        const Tree t = tree();
        const std::set<std::string> listed = listedDemos();
        const bool finished = t == done && listed == listedDone;
        const bool untouched = !row.mustFinish && t == before && listed == listedBefore;
        EXPECT_TRUE(finished || untouched)
            << what << "\n  against done:" << treeDiff(t, done) << "\n  against before:" << treeDiff(t, before);
        return finished;
    }

    // The row's prepare, and a check that it left the folder as it was and
    // holds nothing of it open: the runs after it start from its state with
    // the files put back anew. Checked once, before the clean run: the loops
    // prepare the same way from the same files.
    void prepareRow(const CrashRow& row)
    {
        row.prepare();
        const Tree t = tree();
        EXPECT_TRUE(t == before) << "the set-up changed files:" << treeDiff(t, before);
        for (const auto& [fd, path] : ioFaultDescriptors())
            EXPECT_NE(path.rfind(dir + "/", 0), 0u) << "the set-up holds " << path << " open";
    }

    // Builds the row's working folder and both sound states. The clean run's
    // folder needs no clean-up: nothing of the operation is left for it.
    void references(const CrashRow& row)
    {
        ignoredPaths = row.ignored;
        row.setup();
        before = tree();
        listedBefore = listedDemos();
        prepareRow(row);
        IoFaultRun run = ioFaultRunClean(row.op);
        ASSERT_TRUE(run.returned) << ioFaultDescribe(run);
        ASSERT_EQ(run.result, row.success);
        ASSERT_EQ(run.leakedDescriptors, 0);
        done = tree();
        listedDone = listedDemos();
        libRemoveLeftovers();
        ASSERT_EQ(tree(), done) << "a clean run leaves nothing to clean:" << treeDiff(tree(), done);
        if (row.checkDone) row.checkDone(before, done);
        ASSERT_FALSE(HasFailure());
    }

    // The operation killed before its n-th file call, for every n.
    void killAtEveryStep(const CrashRow& row, CallPart part = {})
    {
        references(row);
        if (HasFailure()) return;
        IoFaultLoop loop;
        loop.reset = [&] { restoreTree(dir, before); };
        loop.prepare = row.prepare;
        loop.op = row.op;
        loop.judge = [&](const IoFaultRun& run) {
            const std::string what = ioFaultDescribe(run);
            if (run.fired) {
                EXPECT_TRUE(run.killed) << what;
                startUpAndCheck(row, what);
            } else if (run.alsoFailedAt == 0) {
                EXPECT_TRUE(run.returned && run.result == row.success) << what;
                EXPECT_TRUE(startUpAndCheck(row, what));
            } else {
                // Only the call of the fallback failed: done, or ended by its
                // fatal alert.
                EXPECT_TRUE(run.returned || (run.exited && run.status == 0)) << what;
                startUpAndCheck(row, what);
            }
            return !HasFailure();
        };
        IoFaultLoop calls = loop;
        calls.from = part.from;
        calls.to = part.to;
        ioFaultEveryCall(IO_FAULT_END, calls);
        if (part.from != 1) return;
        for (const char* call : row.fallbacks) {
            if (HasFailure()) return;
            ioFaultEveryFallback({IO_FAULT_END}, call, loop);
        }
    }

    // Right after a failed run: what the editor goes on with, or what the
    // program left as it ended on its fatal alert.
    void judgeRightAfter(const CrashRow& row, const IoFaultRun& run, const std::string& said, const std::string& what)
    {
        if (!run.returned) {
            EXPECT_TRUE(run.exited && run.status == 0) << what;
            EXPECT_NE(said, "") << what << ": ended without an alert";
            if (!row.checkAfter) return;
        }
        if (run.returned) {
            EXPECT_EQ(run.leakedDescriptors, 0) << what;
        }
        const Tree now = tree();
        const std::set<std::string> listed = listedDemos();
        if (row.checkAfter) {
            // An operation by its record: as before or as done (a record
            // whose removal failed may stay: the next start-up finds nothing
            // but it), or its record left and the alert saying so.
            auto withoutRecords = [](Tree tr) {
                for (auto it = tr.begin(); it != tr.end();)
                    it = it->first.rfind("Demos/.vt-", 0) == 0 ? tr.erase(it) : std::next(it);
                return tr;
            };
            const Tree bare = withoutRecords(now);
            static OwnRecord records[8];
            const bool whole = bare == withoutRecords(done);
            const bool asBefore = bare == withoutRecords(before);
            // The log holds each line feed of an alert as "\n".
            std::string leftText;
            for (const char* c = LIB_OP_LEFT_TEXT; *c; c++) leftText += *c == '\n' ? std::string("\\n") : std::string(1, *c);
            const bool left = ownRecordList(gDemoFilePath, records, 8) > 0 && said.find(leftText) != std::string::npos;
            EXPECT_TRUE(whole || asBefore || left)
                << what << ": straight after it, and said \"" << said << "\"\n  against before:" << treeDiff(now, before);
            if (!whole) {
                EXPECT_NE(said, "") << what << ": not done, and nothing said";
            }
            return;
        }
        Tree unmarked = now;
        for (auto it = unmarked.begin(); it != unmarked.end();) {
            const std::string& p = it->first;
            // A record whose operation is whole may stay when its removal
            // failed: the next start-up finds nothing but it.
            if (p.rfind("Demos/.vt-", 0) == 0 && !done.count(p)) {
                it = unmarked.erase(it);
                continue;
            }
            it = std::next(it);
        }
        Tree bareBefore = before;
        for (auto it = bareBefore.begin(); it != bareBefore.end();)
            it = it->first.rfind("Demos/.vt-", 0) == 0 ? bareBefore.erase(it) : std::next(it);
        Tree bareNow = now;
        for (auto it = bareNow.begin(); it != bareNow.end();)
            it = it->first.rfind("Demos/.vt-", 0) == 0 ? bareNow.erase(it) : std::next(it);
        if (row.quiet || row.mustFinish) {
            // The start-up: what it could not set right it holds, and says so.
            EXPECT_TRUE(said.empty() || said.rfind("Demos Not Repaired\t", 0) == 0) << what << ": " << said;
        } else if (unmarked == done && listed == listedDone) {
            // Done but for a sync after its last step: the record stays for
            // the next start, which finds nothing left to do, and the alert
            // says the same as for a state that is left half done.
            static OwnRecord records[8];
            const bool leftSaid = !said.empty() && row.repairable && row.repairable(now, said).empty() &&
                                  ownRecordList(gDemoFilePath, records, 8) > 0;
            if (!leftSaid) {
                EXPECT_EQ(said, "") << what << ": done, and said otherwise";
            }
        } else if (bareNow == bareBefore && listed == listedBefore) {
            EXPECT_TRUE(saidOneOf(said, row.refusals)) << what << ": as before, and said \"" << said << "\"";
        } else {
            const std::string wrong = row.repairable ? row.repairable(now, said) : "no state to repair";
            EXPECT_EQ(wrong, "") << what << ": neither as before nor as after, and said \"" << said
                                 << "\"\n  against before:" << treeDiff(now, before)
                                 << "\n  against done:" << treeDiff(now, done);
        }
    }

    // The n-th file call failed, or it and every later one: right after, the
    // operation said so in its alert and left the folder as before, or it did
    // all its work, or it left only what the next start repairs and said so,
    // or it ended the program with its fatal alert; no descriptor stays open;
    // after the next start the folder is as before or as after.
    void failEveryCall(const CrashRow& row, std::vector<IoFaultKind> kinds = {IO_FAULT_FAIL, IO_FAULT_FAIL_ON},
                       CallPart part = {})
    {
        references(row);
        if (HasFailure()) return;
        size_t mark = 0;
        IoFaultLoop loop;
        loop.reset = [&] {
            restoreTree(dir, before);
            mark = alertLogText().size();
        };
        loop.prepare = row.prepare;
        loop.inProcess = row.inProcess;
        loop.op = row.op;
        loop.judge = [&](const IoFaultRun& run) {
            const std::string what = ioFaultDescribe(run);
            const std::string said = alertLogText().substr(mark);
            if (!run.fired && run.alsoFailedAt == 0) {
                EXPECT_TRUE(run.returned && run.result == row.success) << what;
            }
            judgeRightAfter(row, run, said, what);
            startUpAndCheck(row, what);
            return !HasFailure();
        };
        IoFaultLoop calls = loop;
        calls.from = part.from;
        calls.to = part.to;
        for (IoFaultKind kind : kinds) {
            ioFaultEveryCall(kind, calls);
            for (const char* call : part.from == 1 ? row.fallbacks : std::vector<const char*>()) {
                if (HasFailure()) return;
                IoFaultPlan plan;
                plan.kind = kind;
                ioFaultEveryFallback(plan, call, loop);
            }
            if (HasFailure()) return;
        }
    }

    // ------------------------------------------------------------ rows

    void openActions(const char* demo)
    {
        pal_TestDetach();
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", demo);
        pal_TestAttachHandler(900, 600, listRightArrowHandler);
    }

    // An author's demo with more in its folder than its three files.
    void authorsDemo(const std::string& name, uint32_t seed)
    {
        makeDemo(name, 3, 32, 24, seed);
        std::ofstream(demoDir(name) + "/notes.txt") << "the author's notes";
        fs::create_directories(demoDir(name) + "/export");
        std::ofstream(demoDir(name) + "/export/000001.png") << "png";
    }

    void expectSameDemo(const Tree& t, const std::string& from, const Tree& was, const std::string& to)
    {
        for (const char* ext : {".DMR", ".DMW", ".DMD"}) {
            const std::string a = "Demos/" + to + "/" + to + ext, b = "Demos/" + from + "/" + from + ext;
            ASSERT_TRUE(t.count(a) && was.count(b)) << a;
            EXPECT_TRUE(t.at(a) == was.at(b)) << a;
        }
    }

    CrashRow row(const std::string& name)
    {
        CrashRow r;
        if (name == "Copy") {
            r.checkAfter = true;
            r.setup = [this] {
                authorsDemo("Keep", 1);
                makeDemo("Other", 3, 32, 24, 2);
            };
            r.prepare = [this] {
                openActions("Keep");
                setField("DemoCopyEditBox", "Copy");
                gEditorClickPt[0] = 0;
            };
            r.op = [] {
                pal_TestFailThreadStarts(1);  // the worker runs on the screen's thread
                screenPress(kActCopy[0], kActCopy[1]);
                return gEditorClickPt[0] == 100 ? 1 : 0;
            };
            r.checkDone = [this](const Tree& b, const Tree& d) {
                expectSameDemo(d, "Keep", b, "Copy");
                EXPECT_EQ(listedDemos(), (std::set<std::string>{"Keep", "Other", "Copy"}));
            };
        } else if (name == "Rename") {
            r.setup = [this] {
                authorsDemo("Keep", 1);
                makeDemo("Other", 3, 32, 24, 2);
            };
            r.prepare = [this] {
                openActions("Keep");
                setField("RenameEditBox", "Moved");
            };
            r.op = [] {
                screenPress(kActRename[0], kActRename[1]);
                return gpal_CurrentEventHandler == homeScreenHandler ? 1 : 0;
            };
            r.checkDone = [this](const Tree& b, const Tree& d) {
                expectSameDemo(d, "Keep", b, "Moved");
                EXPECT_TRUE(d.at("Demos/Moved/notes.txt") == b.at("Demos/Keep/notes.txt"));
                EXPECT_EQ(listedDemos(), (std::set<std::string>{"Moved", "Other"}));
            };
            // A name that cannot be looked at is refused as taken.
            r.refusals = {"Unknown Error\tCannot rename the Demo", "Unknown Error\tCannot rename the Demo's files",
                          "Demo Exists\tA Demo of the same name already exists"};
            // The folder moved, its files not all renamed nor put back: the
            // start-up names them after the folder.
            r.repairable = [](const Tree& now, const std::string& said) -> std::string {
                if (said != "Unknown Error\tCannot rename the Demo's files, nor put them back: the Demo is in the "
                            "folder 'Moved' and its files are set right when Vantorile starts again\n")
                    return "not the alert that names the folder";
                if (!now.count("Demos/Moved/") || now.count("Demos/Keep/")) return "the folder is not under the new name";
                return "";
            };
        } else if (name == "Delete") {
            r.setup = [this] {
                authorsDemo("Keep", 1);
                makeDemo("Other", 3, 32, 24, 2);
            };
            r.prepare = [this] { openActions("Keep"); };
            r.op = [] {
                screenPress(kActDelete[0], kActDelete[1]);
                screenPress(kActYes[0], kActYes[1]);
                return gpal_CurrentEventHandler == homeScreenHandler ? 1 : 0;
            };
            r.checkDone = [](const Tree&, const Tree& d) {
                for (const auto& e : d) EXPECT_EQ(e.first.find("Keep"), std::string::npos) << e.first;
                EXPECT_EQ(listedDemos(), std::set<std::string>{"Other"});
            };
            r.refusals = {"Delete Failed\t'Keep' could not be deleted. Still in its folder '*"};
            // The folder moved to its delete name, part of it removed: the
            // alert lists what is left there, which the start-up removes.
            r.repairable = [](const Tree& now, const std::string& said) -> std::string {
                // "... could not be deleted completely. What is left of it is
                // in '<folder>', which is removed when Vantorile starts
                // again:" and the entries left.
                const std::string start = "Delete Failed\t'Keep' could not be deleted completely. What is left of it is in '";
                const std::string tail = "', which is removed when Vantorile starts again:";
                const size_t named = said.find(tail);
                if (said.compare(0, start.size(), start) != 0 || named == std::string::npos || said.back() != '\n')
                    return "not the delete's alert";
                const std::string head = said.substr(0, named + tail.size());
                const std::string folderNamed = said.substr(start.size(), named - start.size());
                if (now.count("Demos/Keep/")) return "the demo is still under its name";
                std::string moved;
                std::set<std::string> left, listed;
                for (const auto& e : now) {
                    if (e.first.rfind("Demos/.del_", 0) != 0) continue;
                    const size_t slash = e.first.find('/', 6);
                    if (moved.empty()) moved = e.first.substr(0, slash + 1);
                    if (e.first.compare(0, moved.size(), moved) != 0) return "two folders to delete";
                    std::string rel = e.first.substr(moved.size());
                    if (rel.empty()) continue;
                    if (rel.back() == '/') rel.pop_back();
                    left.insert(rel);
                }
                if (moved.empty()) return "no folder left to delete";
                if (folderNamed.size() < moved.size() - 1 ||
                    folderNamed.compare(folderNamed.size() - (moved.size() - 1), moved.size() - 1, moved, 0,
                                        moved.size() - 1) != 0)
                    return "the alert names another folder than the one left";
                // Entries listed one a line ("\n" in the log); "..." ends a
                // list that is not all there is.
                std::string rest = said.substr(head.size(), said.size() - head.size() - 1);
                bool more = false, empty = false;
                for (size_t at = 0; at != std::string::npos && !rest.empty();) {
                    const size_t next = rest.find("\\n", at + 2);
                    const std::string item = rest.substr(at + 2, next == std::string::npos ? next : next - at - 2);
                    if (item == "...") more = true;
                    else if (item == "(the empty folder)") empty = true;
                    else listed.insert(item);
                    at = next;
                }
                if (empty && !left.empty()) return "the alert says the folder is empty";
                if (!empty && !more && left.empty()) return "the alert does not say the folder is empty";
                for (const std::string& item : listed)
                    if (!left.count(item)) return "the alert lists " + item + ", which is not left";
                if (!more && listed != left) return "the alert leaves out what is left";
                return "";
            };
        } else if (name == "Paste") {
            r.checkAfter = true;
            r.setup = [this] {
                makeDemo("Target", 4, 32, 24, 3);
                makeDemo("Source", 3, 32, 24, 4);
            };
            r.prepare = [] {
                pal_TestDetach();
                pal_UnmarkAllClickableRects();
                markField("FromFromFrameEditBox", "0");
                markField("FromToFrameEditBox", "1");
                markField("ToFollowFrameEditBox", "1");
                markField("NewDemoNameEditBox", "Pasted");
                markField("PasteFromDemoStoreBox", "Source");
                snprintf(gCurrDemoName, sizeof gCurrDemoName, "Target");
                gPcropCombineProgress[0] = 0;
            };
            r.op = [] {
                doPasteDemoSection();
                return gPcropCombineProgress[0].load();
            };
            r.success = 99;
            r.checkDone = [](const Tree&, const Tree&) {
                EXPECT_EQ(listedDemos(), (std::set<std::string>{"Target", "Source", "Pasted"}));
                ASSERT_TRUE(loadDemo("Pasted"));
                EXPECT_EQ(gFrameCount, 6);
            };
        } else if (name == "Cut") {
            r.checkAfter = true;
            r.setup = [this] { makeDemo("Keep", 4, 32, 24, 5); };
            r.prepare = [] {};
            r.op = [] {
                const PalRect rect = {4, 3, 24, 18};
                doPCrop("Keep", "Section", &rect, 1, 2, 0);
                return 1;
            };
            r.checkDone = [](const Tree&, const Tree&) {
                EXPECT_EQ(listedDemos(), (std::set<std::string>{"Keep", "Section"}));
                ASSERT_TRUE(loadDemo("Section"));
                EXPECT_EQ(gFrameCount, 2);
            };
        } else if (name == "Combine") {
            r.checkAfter = true;
            r.setup = [this] {
                makeDemo("First", 3, 24, 18, 6, true);
                makeDemo("Second", 2, 24, 18, 7, true);
            };
            r.prepare = [] {};
            r.op = [] {
                combineDemos("First", "Second", "Both", 0);
                return 1;
            };
            // The second demo's staging files stay in its folder by design.
            r.ignored = {"Demos/Second/tmpFrameData.txt", "Demos/Second/tmpInstrData.txt"};
            r.checkDone = [](const Tree&, const Tree&) {
                EXPECT_EQ(listedDemos(), (std::set<std::string>{"First", "Second", "Both"}));
                ASSERT_TRUE(loadDemo("Both"));
                EXPECT_EQ(gFrameCount, 5);
            };
        } else if (name == "SaveDataFile") {
            r.setup = [this] { authorsDemo("Keep", 1); };
            r.prepare = [] { loadDemo("Keep"); };
            r.refusals = {"Save Failed\t'*"};
            // Its temporary and record left where even their removal failed,
            // and said.
            r.repairable = [this](const Tree& now, const std::string& said) -> std::string {
                std::string leftText;
                for (const char* c = LIB_OP_LEFT_TEXT; *c; c++)
                    leftText += *c == '\n' ? std::string("\\n") : std::string(1, *c);
                if (said.rfind("Save Failed\t", 0) != 0 || said.find(leftText) == std::string::npos)
                    return "not the alert that says what is left";
                for (const auto& e : now) {
                    const bool record = e.first.rfind("Demos/.vt-", 0) == 0;
                    const bool temp = e.first.rfind("Demos/Keep/Keep.DMD.", 0) == 0 && e.first.size() > 4 &&
                                      e.first.compare(e.first.size() - 4, 4, ".tmp") == 0;
                    if (record || temp) continue;
                    if (!before.count(e.first) || before.at(e.first) != e.second) return "changed: " + e.first;
                }
                return "";
            };
            r.op = [] {
                gHeaderData[2] = 1;
                demoStoreNewTextValue("a new note");
                return syncFileAndMem(SFAM_SAVE);
            };
            r.checkDone = [](const Tree& b, const Tree& d) {
                EXPECT_FALSE(d.at("Demos/Keep/Keep.DMD") == b.at("Demos/Keep/Keep.DMD"));
                EXPECT_EQ(listedDemos(), std::set<std::string>{"Keep"});
            };
        } else if (name == "NameCapture" || name == "NameCaptureOtherDisk") {
            r.setup = [this] {
                authorsDemo("Keep", 1);
                fs::copy_file(demoFile("Keep", ".DMR"), dir + "/TempCapture.DMR");
                fs::copy_file(demoFile("Keep", ".DMW"), dir + "/TempCapture.DMW");
            };
            // On another disk every rename between the demos folder and the
            // editor's fails first, for the naming and for the start-up.
            const std::string otherDisk = name == "NameCaptureOtherDisk" ? dir + "/Demos/" : "";
            r.prepare = [otherDisk] {
                ioFaultCrossDevice(otherDisk);
                // The abstracted tables of the capture.
                loadDemo("Keep");
                snprintf(gCurrDemoName, sizeof gCurrDemoName, "Named");
                gProgressDecaPercent = 0;
            };
            r.op = [] {
                populateDemoFiles();
                return gProgressDecaPercent >= 1000 ? 1 : 0;
            };
            r.checkDone = [this](const Tree& b, const Tree& d) {
                expectSameDemo(d, "Keep", b, "Named");
                EXPECT_FALSE(d.count("TempCapture.DMR") || d.count("TempCapture.DMW"));
                EXPECT_EQ(listedDemos(), (std::set<std::string>{"Keep", "Named"}));
            };
            // A recording that cannot be moved in is copied.
            r.fallbacks = {"rename"};
        } else if (name == "StartUpCleanUp") {
            r.setup = [this] { leftoversOfEveryKind(); };
            r.prepare = [] {};
            r.op = [] {
                libRemoveLeftovers();
                return 1;
            };
            r.mustFinish = true;
            r.quiet = true;
            r.inProcess = true;
            r.checkDone = [this](const Tree& b, const Tree& d) { expectCleanedUp(b, d); };
        } else {
            ADD_FAILURE() << "no row " << name;
        }
        return r;
    }

    void files(const std::string& folder, std::initializer_list<std::string> names)
    {
        fs::create_directories(demoDir(folder));
        for (const std::string& f : names) std::ofstream(demoDir(folder) + "/" + f) << f;
    }
    void moveFolder(const std::string& from, const std::string& to)
    {
        fs::rename(demoDir(from), demoDir(to));
    }

    // A record of op with keys, as the operation writes it before its first
    // step; the path of a name it makes.
    OwnRecord record(OwnOp op, std::initializer_list<const char*> keys)
    {
        std::vector<const char*> k(keys);
        OwnRecord r;
        EXPECT_EQ(ownRecordBegin(&r, gDemoFilePath, op, k.data()), 1);
        return r;
    }
    static std::string made(const OwnRecord& r, OwnName name, int key = 0)
    {
        char path[DEMO_PATH_BYTES];
        EXPECT_TRUE(ownRecordPath(&r, name, key, path, sizeof path));
        return path;
    }
    // A demo's files (of all three, keep of them) at folder under name.
    void demoFilesIn(const std::string& folder, const std::string& name, uint32_t seed,
                     std::initializer_list<const char*> keep = {".DMR", ".DMW", ".DMD"})
    {
        makeDemo("Maker", 3, 32, 24, seed);
        fs::create_directories(folder);
        for (const char* ext : keep) fs::rename(demoFile("Maker", ext), folder + "/" + name + ext);
        fs::remove_all(demoDir("Maker"));
    }

    // What each interrupted operation leaves, all at once: records of
    // copies, cuts, combines and pastes with what they had made at each
    // stage, the states the other operations still leave by name, and what
    // is the author's whatever its name.
    void leftoversOfEveryKind()
    {
        authorsDemo("Keep", 1);
        std::ofstream(demoFile("Keep", ".DMD.tmp")) << "half a save";
        // Copies: the record alone; its staging folder part way beside the
        // empty folder; whole just before the rename; placed; taken back up
        // to the empty folder.
        record(OWN_OP_COPY, {"CopyA", "Keep"});
        OwnRecord r = record(OWN_OP_COPY, {"CopyB", "Keep"});
        demoFilesIn(made(r, OWN_NAME_STAGING), "CopyB", 2, {".DMW", ".DMD"});
        fs::create_directories(made(r, OWN_NAME_DEMO));
        r = record(OWN_OP_COPY, {"CopyC", "Keep"});
        demoFilesIn(made(r, OWN_NAME_STAGING), "CopyC", 3);
        fs::create_directories(made(r, OWN_NAME_DEMO));
        r = record(OWN_OP_COPY, {"CopyD", "Keep"});
        demoFilesIn(made(r, OWN_NAME_DEMO), "CopyD", 4);
        r = record(OWN_OP_COPY, {"CopyE", "Keep"});
        fs::create_directories(made(r, OWN_NAME_DEMO));
        // A cut and a combine part way.
        r = record(OWN_OP_CUT, {"Section", "Keep"});
        demoFilesIn(made(r, OWN_NAME_STAGING), "Section", 5, {".DMW"});
        r = record(OWN_OP_COMBINE, {"Both", "Keep", "CopyD"});
        demoFilesIn(made(r, OWN_NAME_STAGING), "Both", 6);
        // Pastes: two temporary demos and the staging folder; placed, with
        // a temporary demo still there.
        r = record(OWN_OP_PASTE, {"Pasted", "Keep"});
        demoFilesIn(made(r, OWN_NAME_PASTE_TEMP, -1), fs::path(made(r, OWN_NAME_PASTE_TEMP, -1)).filename().string(), 7);
        std::ofstream(made(r, OWN_NAME_PASTE_SECTION, -1) + "/tmpFrameData.txt");
        demoFilesIn(made(r, OWN_NAME_STAGING), "Pasted", 8, {".DMD"});
        r = record(OWN_OP_PASTE, {"PastedDone", "Keep"});
        demoFilesIn(made(r, OWN_NAME_DEMO), "PastedDone", 9);
        demoFilesIn(made(r, OWN_NAME_PASTE_JOIN, -1), fs::path(made(r, OWN_NAME_PASTE_JOIN, -1)).filename().string(), 10);
        // With no record, the states a rename or a save leave are the
        // author's: a folder holding another name's demo files, and
        // "<name>.DMD.tmp" (planted above).
        authorsDemo("Ren", 4);
        moveFolder("Ren", "Renamed");
        makeDemo("Mix", 3, 32, 24, 5);
        moveFolder("Mix", "Mixed");
        fs::rename(demoDir("Mixed") + "/Mix.DMW", demoDir("Mixed") + "/Mixed.DMW");
        // A capture being named: its staging folder whole, the recording
        // moved in from beside the program.
        r = record(OWN_OP_NAME_CAPTURE, {"Cap"});
        demoFilesIn(made(r, OWN_NAME_STAGING), "Cap", 7);
        // What is the author's whatever its name: names like the editor's
        // own, or like what older builds left with their empty marks.
        files("Notes.part", {"notes.txt"});
        makeDemo("Whole", 3, 32, 24, 8);
        moveFolder("Whole", "Whole.part");
        files("Empty", {});
        files("Old.part", {"Old.DMW", "Old.DMR"});
        files("Marked.part", {".staging", "Marked.DMW"});
        makeDemo("Placed", 3, 32, 24, 3);
        files("Placed", {".staging"});
        files(".del_1700000002_tmp", {"Gone.DMR"});
        files(".tmp_1700000000_tmp", {".tmp_1700000000_tmp.DMR", "tmpFrameData.txt"});
    }

    void expectCleanedUp(const Tree& b, const Tree& d)
    {
        const std::set<std::string> authors = {"Notes.part", "Whole.part", "Empty", "Old.part", "Marked.part",
                                               ".del_1700000002_tmp", ".tmp_1700000000_tmp", "Placed",
                                               "Renamed", "Mixed"};
        // Renamed and Mixed hold no demo of their own name: not listed.
        EXPECT_EQ(listedDemos(), (std::set<std::string>{"Keep", "Placed", "Cap", "CopyD", "PastedDone"}));
        std::set<std::string> top;
        for (const auto& e : d)
            if (e.first.rfind("Demos/", 0) == 0 && e.first.size() > 6)
                top.insert(e.first.substr(6, e.first.find('/', 6) - 6));
        std::set<std::string> want = {"Keep", "Renamed", "Mixed", "Cap", "CopyD", "PastedDone"};
        want.insert(authors.begin(), authors.end());
        EXPECT_EQ(top, want);
        EXPECT_TRUE(d.at("Demos/Keep/Keep.DMD.tmp") == b.at("Demos/Keep/Keep.DMD.tmp"));
        EXPECT_TRUE(d.count("Demos/Cap/Cap.DMR") && d.count("Demos/Cap/Cap.DMW") && d.count("Demos/Cap/Cap.DMD"));
        for (const char* placed : {"CopyD", "PastedDone"})
            for (const auto& e : b)
                if (e.first.rfind(std::string("Demos/") + placed + "/", 0) == 0) {
                    EXPECT_TRUE(d.count(e.first) && d.at(e.first) == e.second) << e.first;
                }
        for (const auto& e : b)
            for (const std::string& a : authors)
                if (e.first.rfind("Demos/" + a + "/", 0) == 0 || e.first == "Demos/" + a + "/") {
                    EXPECT_TRUE(d.count(e.first) && d.at(e.first) == e.second) << e.first;
                }
    }
};

}  // namespace libtest
