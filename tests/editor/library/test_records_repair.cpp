// The start-up's repair of a rename, a delete and a save of the data file
// from their records, at every state the operation can leave (also those
// between two renames, which no file-call fault can stop at): the rename
// finished or found undone, the folder moved aside removed, the temporary
// removed; the author's files beside them, whatever their names, untouched.
// The repair itself, ended or failing at every file call, is finished by the
// next start.
#include "crash_fixture.h"
#include "editor/library/recover.h"
#include "engine/own_record.h"

using namespace libtest;

namespace {

struct State {
    const char* name;
    OwnOp op;
    std::function<void(const OwnRecord&)> arrange;  // after the record is written
    std::function<void(const Tree& before, const Tree& done)> check;
};

class RecordsRepair : public CrashTest, public ::testing::WithParamInterface<int> {
protected:
    std::string rel(const std::string& path) { return fs::relative(path, dir).string(); }
    std::string made(const OwnRecord& r, OwnName name, int key)
    {
        char path[2 * OWN_FOLDER_BYTES];
        EXPECT_TRUE(ownRecordPath(&r, name, key, path, sizeof path));
        return path;
    }
    void write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Keep's folder moved to "Moved", and that many of its demo files
    // renamed after it.
    void renamedPartWay(int renamed)
    {
        fs::rename(demoDir("Keep"), demoDir("Moved"));
        const char* exts[3] = {".DMW", ".DMD", ".DMR"};
        for (int k = 0; k < renamed; k++)
            fs::rename(demoDir("Moved") + "/Keep" + exts[k], demoDir("Moved") + "/Moved" + exts[k]);
    }
    void expectMoved(const Tree& d)
    {
        expectSameDemo(d, "Keep", keepBefore, "Moved");
        EXPECT_FALSE(d.count("Demos/Keep/"));
        EXPECT_TRUE(d.at("Demos/Moved/notes.txt") == keepBefore.at("Demos/Keep/notes.txt"));
        EXPECT_TRUE(d.at("Demos/Moved/Other.DMR") == keepBefore.at("Demos/Keep/Other.DMR"));
        EXPECT_EQ(listedDemos(), (std::set<std::string>{"Moved", "Other"}));
    }
    void expectNoRecord(const Tree& d)
    {
        for (const auto& e : d) EXPECT_EQ(e.first.find(".vt-"), std::string::npos) << e.first;
    }
    Tree keepBefore;  // Keep's folder before anything was moved

    std::vector<State> states()
    {
        std::vector<State> out;
        for (int renamed = 0; renamed <= 3; renamed++)
            out.push_back({"rename", OWN_OP_RENAME, [this, renamed](const OwnRecord&) { renamedPartWay(renamed); },
                           [this](const Tree&, const Tree& d) {
                               expectMoved(d);
                               expectNoRecord(d);
                           }});
        out.push_back({"rename not begun", OWN_OP_RENAME, [](const OwnRecord&) {},
                       [this](const Tree& b, const Tree& d) {
                           EXPECT_TRUE(d.at("Demos/Keep/Keep.DMD") == b.at("Demos/Keep/Keep.DMD"));
                           EXPECT_EQ(listedDemos(), (std::set<std::string>{"Keep", "Other"}));
                           expectNoRecord(d);
                       }});
        out.push_back({"delete moved aside", OWN_OP_DELETE,
                       [this](const OwnRecord& r) {
                           fs::rename(demoDir("Keep"), made(r, OWN_NAME_DELETE_ASIDE, -1));
                       },
                       [](const Tree&, const Tree& d) {
                           for (const auto& e : d) EXPECT_EQ(e.first.find("Keep"), std::string::npos) << e.first;
                           EXPECT_EQ(listedDemos(), std::set<std::string>{"Other"});
                           expectNoRecordStatic(d);
                       }});
        out.push_back({"delete part way", OWN_OP_DELETE,
                       [this](const OwnRecord& r) {
                           const std::string aside = made(r, OWN_NAME_DELETE_ASIDE, -1);
                           fs::rename(demoDir("Keep"), aside);
                           fs::remove(aside + "/Keep.DMR");
                           fs::remove_all(aside + "/export");
                       },
                       [](const Tree&, const Tree& d) {
                           for (const auto& e : d) EXPECT_EQ(e.first.find("Keep"), std::string::npos) << e.first;
                           expectNoRecordStatic(d);
                       }});
        out.push_back({"delete not begun", OWN_OP_DELETE, [](const OwnRecord&) {},
                       [](const Tree& b, const Tree& d) {
                           EXPECT_TRUE(d.at("Demos/Keep/Keep.DMD") == b.at("Demos/Keep/Keep.DMD"));
                           expectNoRecordStatic(d);
                       }});
        out.push_back({"save part written", OWN_OP_SAVE,
                       [this](const OwnRecord& r) { write(made(r, OWN_NAME_SAVE_TEMP, 0), "half a"); },
                       [](const Tree& b, const Tree& d) {
                           EXPECT_TRUE(d.at("Demos/Keep/Keep.DMD") == b.at("Demos/Keep/Keep.DMD"));
                           expectNoRecordStatic(d);
                       }});
        out.push_back({"save not begun", OWN_OP_SAVE, [](const OwnRecord&) {},
                       [](const Tree& b, const Tree& d) {
                           EXPECT_TRUE(d.at("Demos/Keep/Keep.DMD") == b.at("Demos/Keep/Keep.DMD"));
                           expectNoRecordStatic(d);
                       }});
        return out;
    }
    static void expectNoRecordStatic(const Tree& d)
    {
        for (const auto& e : d) EXPECT_EQ(e.first.find(".vt-"), std::string::npos) << e.first;
    }

    CrashRow stateRow(const State& s)
    {
        CrashRow r;
        r.setup = [this, s] {
            authorsDemo("Keep", 1);
            makeDemo("Other", 3, 32, 24, 2);
            // What is the author's whatever it looks like: another name's
            // demo file inside the demo, a folder named like a delete's, a
            // file named like a save's temporary.
            write(demoDir("Keep") + "/Other.DMR", "the author's");
            fs::create_directories(demoDir(".del_123_tmp"));
            write(demoDir(".del_123_tmp") + "/notes.txt", "the author's");
            write(demoFile("Other", ".DMD.tmp"), "the author's");
            keepBefore = treeOf(dir);
            OwnRecord record;
            const char* keys[2] = {"Keep", "Moved"};
            ASSERT_EQ(ownRecordBegin(&record, gDemoFilePath, s.op, keys), 1);
            s.arrange(record);
        };
        r.prepare = [] {};
        r.op = [] {
            libRemoveLeftovers();
            return 1;
        };
        r.mustFinish = true;
        r.checkDone = [s](const Tree& b, const Tree& d) {
            s.check(b, d);
            EXPECT_TRUE(d.at("Demos/.del_123_tmp/notes.txt") == b.at("Demos/.del_123_tmp/notes.txt"));
            EXPECT_TRUE(d.at("Demos/Other/Other.DMD.tmp") == b.at("Demos/Other/Other.DMD.tmp"));
            EXPECT_EQ(alertLogText(), "");
        };
        return r;
    }
};

TEST_P(RecordsRepair, EndedAtEveryStepTheNextStartFinishesIt)
{
    ASSERT_EQ(states().size(), 10u) << "the instantiation's range";
    const State s = states()[(size_t)GetParam()];
    SCOPED_TRACE(s.name);
    killAtEveryStep(stateRow(s));
}

TEST_P(RecordsRepair, FailingAtEveryCallTheNextStartFinishesIt)
{
    const State s = states()[(size_t)GetParam()];
    SCOPED_TRACE(s.name);
    failEveryCall(stateRow(s));
}

INSTANTIATE_TEST_SUITE_P(States, RecordsRepair, ::testing::Range(0, 10));

// A rename whose repair would put a file over one of the new name that
// stands in the folder does nothing: nothing is replaced, the demo is held
// off the home list and named in the alert, and the record stays for the
// next start, which finishes once that file is gone.
TEST_F(RecordsRepair, ARenameRepairNeverReplacesAFile)
{
    authorsDemo("Keep", 1);
    OwnRecord record;
    const char* keys[2] = {"Keep", "Moved"};
    ASSERT_EQ(ownRecordBegin(&record, gDemoFilePath, OWN_OP_RENAME, keys), 1);
    renamedPartWay(0);
    write(demoDir("Moved") + "/Moved.DMD", "the author's");
    const Tree was = tree();
    libRemoveLeftovers();
    EXPECT_EQ(tree(), was) << treeDiff(tree(), was);
    EXPECT_TRUE(libDemoHeld("Moved"));
    EXPECT_EQ(listedDemos(), std::set<std::string>{});
    EXPECT_NE(alertLogText().find("Demos Not Repaired\t"), std::string::npos);
    EXPECT_NE(alertLogText().find("'Moved'"), std::string::npos);

    fs::remove(demoDir("Moved") + "/Moved.DMD");
    libRemoveLeftovers();
    EXPECT_FALSE(libDemoHeld("Moved"));
    const Tree now = tree();
    for (const char* ext : {".DMR", ".DMW", ".DMD"})
        EXPECT_TRUE(now.at("Demos/Moved/Moved" + std::string(ext)) == was.at("Demos/Moved/Keep" + std::string(ext)));
    expectNoRecordStatic(now);
}

// A delete's repair whose removal of the folder moved aside cannot be
// synced keeps its record: after a power cut the folder may come back, and
// only the record says it is the editor's. The next start finishes it.
TEST_F(RecordsRepair, ADeleteRepairKeepsItsRecordUntilTheRemovalIsSynced)
{
    authorsDemo("Keep", 1);
    OwnRecord record;
    const char* keys[2] = {"Keep", "Moved"};
    ASSERT_EQ(ownRecordBegin(&record, gDemoFilePath, OWN_OP_DELETE, keys), 1);
    fs::rename(demoDir("Keep"), made(record, OWN_NAME_DELETE_ASIDE, -1));
    IoFaultPlan plan;
    plan.alsoFail = "fsync";
    const IoFaultRun run = ioFaultRunHere(IO_FAULT_NEVER, plan, [] {
        libRemoveLeftovers();
        return 1;
    });
    ASSERT_NE(run.alsoFailedAt, 0) << "no sync was made";
    static OwnRecord left[4];
    EXPECT_EQ(ownRecordList(gDemoFilePath, left, 4), 1);
    EXPECT_FALSE(exists(made(record, OWN_NAME_DELETE_ASIDE, -1)));
    EXPECT_NE(alertLogText().find("Demos Not Repaired\t"), std::string::npos);
    libRemoveLeftovers();
    EXPECT_EQ(ownRecordList(gDemoFilePath, left, 4), 0);
}

}  // namespace
