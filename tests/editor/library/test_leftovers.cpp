// The start-up's repair of the demos folder by records: more records than
// one batch all go with what they name, and what no record names stays byte
// for byte, whatever its name.
#include <set>

#include "editor/home/demo_list.h"
#include "editor/library/library_files.h"
#include "engine/own_record.h"
#include "library_fixture.h"

using namespace libtest;

namespace {

class Leftovers : public LibraryTest {
protected:
    std::set<std::string> entries()
    {
        std::set<std::string> out;
        for (auto& e : fs::directory_iterator(dir + "/Demos")) out.insert(e.path().filename().string());
        return out;
    }
    void folderWith(const std::string& name, std::initializer_list<std::string> files)
    {
        fs::create_directories(demoDir(name));
        for (const std::string& f : files) {
            if (f.back() == '/')
                fs::create_directories(demoDir(name) + "/" + f);
            else
                std::ofstream(demoDir(name) + "/" + f) << f;
        }
    }
    std::string made(const OwnRecord& r, OwnName name)
    {
        char path[DEMO_PATH_BYTES];
        EXPECT_TRUE(ownRecordPath(&r, name, 0, path, sizeof path));
        return path;
    }
};

// Counts of records just past one batch, just past two, and more.
TEST_F(Leftovers, MoreThanOneBatchAllGoAndWhatNoRecordNamesStays)
{
    makeDemo("Alpha", 3, 32, 24, 1);
    makeDemo("tmp_5_tmp", 3, 32, 24, 2);
    // Names like the editor's own, and what older builds left with their
    // empty marks: the author's, as no record names them.
    makeDemo("Placed", 3, 32, 24, 3);
    std::ofstream(demoDir("Placed") + "/.staging");
    folderWith("Notes.part", {"notes.txt"});
    folderWith("Whole.part", {"Whole.DMW", "Whole.DMR", "Whole.DMD"});
    folderWith("Marked.part", {".staging", "Marked.DMW"});
    folderWith("Bare.part", {});
    folderWith(".tmp_1700000000_tmp", {".tmp_1700000000_tmp.DMR", "tmpFrameData.txt"});
    folderWith(".del_1700000001_tmp", {"Gone.DMR"});
    folderWith("Kept", {});
    folderWith("Held", {"notes.txt"});
    folderWith("Nested", {"sub/"});
    fs::create_directories(dir + "/Elsewhere");
    fs::create_directory_symlink(dir + "/Elsewhere", demoDir("Linked"));
    std::ofstream(demoDir("Loose.part")) << "x";
    const std::set<std::string> kept = entries();
    const auto keptBytes = snapshotFolder(dir);

    for (int count : {DEMO_LIST_CAPACITY + 1, 2 * DEMO_LIST_CAPACITY + 1, 200}) {
        SCOPED_TRACE(count);
        // Copies, cuts and pastes ended at every stage before their demo
        // was placed.
        for (int k = 0; k < count; k++) {
            const std::string n = "New" + std::to_string(k);
            const char* keys[2] = {n.c_str(), "Alpha"};
            OwnRecord r;
            const OwnOp op = k % 3 == 0 ? OWN_OP_COPY : k % 3 == 1 ? OWN_OP_CUT : OWN_OP_PASTE;
            ASSERT_EQ(ownRecordBegin(&r, gDemoFilePath, op, keys), 1);
            switch (k % 4) {
            case 1:
                fs::create_directories(made(r, OWN_NAME_STAGING));
                break;
            case 2:
                folderWith(n + ".part", {n + ".DMW"});
                fs::create_directories(made(r, OWN_NAME_DEMO));
                break;
            case 3:
                fs::create_directories(made(r, OWN_NAME_DEMO));
                break;
            default:
                break;
            }
        }
        ASSERT_GT(entries().size(), kept.size() + count);

        libRemoveLeftovers();
        EXPECT_EQ(entries(), kept);
        EXPECT_TRUE(snapshotFolder(dir) == keptBytes) << "the author's files, byte for byte";
        EXPECT_TRUE(fs::is_directory(demoDir("Nested") + "/sub"));
        EXPECT_TRUE(fs::is_directory(demoDir("Bare.part")));
        EXPECT_TRUE(fs::is_symlink(demoDir("Linked")));
        EXPECT_TRUE(fs::is_directory(dir + "/Elsewhere"));
    }
    EXPECT_TRUE(loadDemo("Alpha"));
    EXPECT_TRUE(loadDemo("tmp_5_tmp"));
    EXPECT_TRUE(loadDemo("Placed"));
    EXPECT_EQ(alertLogText(), "");
}

}  // namespace
