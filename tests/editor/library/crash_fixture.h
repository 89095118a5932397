// Every operation that changes the demo folder as a row: how its working
// folder starts, the operation itself (as the screens or workers run it), run
// in a forked child that a file-call fault kills or fails at its n-th call;
// then the start-up clean-up, and the working folder compared whole (every
// folder, every file's bytes) with the folder before the operation and the
// folder after one run without faults. Anything else (a staging folder, an
// empty folder, a stray mark, a temporary, a half-renamed demo, a demo of
// the author's changed or gone) is a difference.
#pragma once

#include <climits>
#include <functional>
#include <map>
#include <set>

#include "editor/capture/name_demo.h"
#include "editor/home/demo_list.h"
#include "editor/home/home_screen.h"
#include "editor/library/actions.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "editor/screens.h"
#include "engine/pkg/row_pool.h"
#include "library_fixture.h"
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
    std::function<void()> prepare;  // in the test process before each run: screen, fields, tables
    std::function<int()> op;        // the operation, in the child
    int success = 1;                // op's result when it did its work
    std::set<std::string> ignored;  // paths the operation may leave either way (tree keys)
    bool mustFinish = false;        // only the finished state is sound (the clean-up itself)
    // A failed run is checked straight after it too: the folder as before
    // or as done, or its record left and its alert saying so.
    bool checkAfter = false;
    std::function<void(const Tree& before, const Tree& done)> checkDone;  // the clean run's result
};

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

    // Builds the row's working folder and both sound states. The clean run's
    // folder needs no clean-up: nothing of the operation is left for it.
    void references(const CrashRow& row)
    {
        ignoredPaths = row.ignored;
        row.setup();
        before = tree();
        listedBefore = listedDemos();
        row.prepare();
        IoFaultRun run = ioFaultRunChild(LONG_MAX, IO_FAULT_FAIL, row.op);
        ASSERT_TRUE(run.returned) << ioFaultDescribe(0, run);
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
    void killAtEveryStep(const CrashRow& row)
    {
        references(row);
        if (HasFailure()) return;
        for (long n = 1;; n++) {
            restoreTree(dir, before);
            row.prepare();
            IoFaultRun run = ioFaultRunChild(n, IO_FAULT_END, row.op);
            if (!run.fired) {
                EXPECT_TRUE(run.returned && run.result == row.success) << ioFaultDescribe(n, run);
                EXPECT_TRUE(startUpAndCheck(row, ioFaultDescribe(n, run)));
                break;
            }
            EXPECT_TRUE(run.killed) << ioFaultDescribe(n, run);
            startUpAndCheck(row, ioFaultDescribe(n, run));
            if (HasFailure()) return;
        }
    }

    // What a failed run left straight after it, judged in the child (which
    // may end in the fatal alert's exit) and handed back through a shared
    // page: 0 not judged, 1 as before or as done, 2 its record left and the
    // alert saying so, 3 neither.
    struct AfterRun {
        int verdict;
        char diff[512];
    };
    static AfterRun* afterRun()
    {
        static AfterRun* page = static_cast<AfterRun*>(
            mmap(nullptr, sizeof(AfterRun), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        return page;
    }
    static void judgeAfter(int, void* self)
    {
        ioFaultDisarm();
        CrashTest* t = static_cast<CrashTest*>(self);
        AfterRun* a = afterRun();
        if (a->verdict != 0) return;
        // A record whose operation is whole or wholly undone may stay when
        // its removal failed: the next start-up finds nothing but it.
        auto withoutRecords = [](Tree tr) {
            for (auto it = tr.begin(); it != tr.end();)
                it = it->first.rfind("Demos/.vt-", 0) == 0 ? tr.erase(it) : std::next(it);
            return tr;
        };
        const Tree now = withoutRecords(t->tree());
        static OwnRecord records[8];
        if (now == withoutRecords(t->before) || now == withoutRecords(t->done)) {
            a->verdict = 1;
        } else if (ownRecordList(gDemoFilePath, records, 8) > 0 &&
                   strstr(gpal_AlertBody, LIB_OP_LEFT_TEXT) != nullptr) {
            a->verdict = 2;
        } else {
            a->verdict = 3;
            snprintf(a->diff, sizeof a->diff, "%s | alert: %s", treeDiff(now, t->before).c_str(),
                     gpal_AlertBody);
        }
    }

    // The n-th file call failed, or it and every later one: the operation
    // says so (its alert, an error code, or a fatal alert that ends the
    // program), or it did all its work; no descriptor stays open.
    void failEveryCall(const CrashRow& row)
    {
        references(row);
        if (HasFailure()) return;
        // The alert header is cleared before the operation and read after it:
        // under failing calls not even the alert log can be written.
        auto op = [this, &row] {
            gpal_AlertHeader[0] = 0;
            gpal_AlertBody[0] = 0;
            if (row.checkAfter) on_exit(judgeAfter, this);
            const int result = row.op();
            if (row.checkAfter) judgeAfter(0, this);
            return result * 2 + (gpal_AlertHeader[0] != 0 ? 1 : 0);
        };
        for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) {
            for (long n = 1;; n++) {
                restoreTree(dir, before);
                row.prepare();
                afterRun()->verdict = 0;
                IoFaultRun run = ioFaultRunChild(n, kind, op);
                const std::string what =
                    std::string(kind == IO_FAULT_FAIL ? "fail " : "fail on ") + ioFaultDescribe(n, run);
                if (row.checkAfter)
                    EXPECT_TRUE(afterRun()->verdict == 1 || afterRun()->verdict == 2)
                        << what << ": straight after it" << afterRun()->diff;
                bool said = true;
                if (run.returned) {
                    EXPECT_EQ(run.leakedDescriptors, 0) << what;
                    said = (run.result & 1) != 0 || (run.result >> 1) != row.success;
                } else {
                    EXPECT_TRUE(run.exited && run.status == 0) << what;
                }
                const bool finished = startUpAndCheck(row, what);
                EXPECT_TRUE(finished || said) << what << ": not done, and nothing said";
                if (!run.fired || HasFailure()) break;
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
            r.prepare = [] {};
            r.op = [] {
                if (!loadDemo("Keep")) return -1;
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
        } else if (name == "StartUpCleanUp") {
            r.setup = [this] { leftoversOfEveryKind(); };
            r.prepare = [] {};
            r.op = [] {
                libRemoveLeftovers();
                return 1;
            };
            r.mustFinish = true;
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
                if (e.first.rfind(std::string("Demos/") + placed + "/", 0) == 0)
                    EXPECT_TRUE(d.count(e.first) && d.at(e.first) == e.second) << e.first;
        for (const auto& e : b)
            for (const std::string& a : authors)
                if (e.first.rfind("Demos/" + a + "/", 0) == 0 || e.first == "Demos/" + a + "/")
                    EXPECT_TRUE(d.count(e.first) && d.at(e.first) == e.second) << e.first;
    }
};

}  // namespace libtest
