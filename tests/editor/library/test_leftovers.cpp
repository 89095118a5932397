// The start-up clean-up of the demo folder: more leftovers than one batch of
// names holds all go, with the empty folders interrupted copies made for
// their names, and whatever may be the author's stays byte for byte.
#include <set>

#include "editor/home/demo_list.h"
#include "editor/library/library_files.h"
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
};

// Counts of leftovers just past one batch, just past two, and more.
TEST_F(Leftovers, MoreThanOneBatchAllGoAndWhatMayBeTheAuthorsStays)
{
    makeDemo("Alpha", 3, 32, 24, 1);
    makeDemo("tmp_5_tmp", 3, 32, 24, 2);
    // A copy placed just before the editor ended, its mark not yet gone.
    makeDemo("Placed", 3, 32, 24, 3);
    std::ofstream(demoDir("Placed") + "/" LIB_STAGING_MARK);
    folderWith("Notes.part", {"notes.txt"});
    folderWith("Whole.part", {"Whole.DMW", "Whole.DMR", "Whole.DMD"});
    folderWith("Kept", {});
    folderWith("Kept.part", {"notes.txt"});
    folderWith("Lonely", {});
    folderWith("Held", {"notes.txt"});
    folderWith("Nested", {"sub/"});
    fs::create_directories(dir + "/Elsewhere");
    fs::create_directory_symlink(dir + "/Elsewhere", demoDir("Linked"));
    std::ofstream(demoDir("Loose.part")) << "x";
    const std::set<std::string> kept = entries();
    auto keptBytes = snapshotFolder(dir);
    // The placed copy's stray mark is the library's and goes; all else stays.
    const size_t before = keptBytes.size();
    keptBytes.erase(std::remove_if(keptBytes.begin(), keptBytes.end(),
                                   [](const auto& f) { return f.first == "Demos/Placed/" LIB_STAGING_MARK; }),
                    keptBytes.end());
    ASSERT_EQ(keptBytes.size(), before - 1);

    for (int count : {DEMO_LIST_CAPACITY + 1, 2 * DEMO_LIST_CAPACITY + 1, 200}) {
        SCOPED_TRACE(count);
        // Staging folders of copies beside the author's folders of their
        // names: the staging folders go, the folders stay.
        for (const char* name : {"Held", "Nested", "Linked"})
            folderWith(std::string(name) + ".part", {LIB_STAGING_MARK, std::string(name) + ".DMW"});
        int copies = 0;
        for (int k = 3; k < count; k++) {
            const std::string n = std::to_string(k), stamp = std::to_string(1700000000 + k);
            switch (k % 4) {
            case 0:
                folderWith(".tmp_" + stamp + "_tmp", {".tmp_" + stamp + "_tmp.DMR", "tmpFrameData.txt"});
                break;
            case 1:
                folderWith("Copy" + n, {});
                copies++;
                folderWith("Copy" + n + ".part", {LIB_STAGING_MARK, "Copy" + n + ".DMW"});
                break;
            case 2:
                folderWith(".tmp_" + stamp + "_tmp.part", {});
                break;
            default:
                folderWith("Cut" + n + ".part", {"Cut" + n + ".DMW", "Cut" + n + ".DMR"});
            }
        }
        ASSERT_EQ(entries().size(), kept.size() + count + copies);

        libRemoveLeftovers();
        EXPECT_EQ(entries(), kept);
        EXPECT_TRUE(snapshotFolder(dir) == keptBytes) << "the author's files, byte for byte";
        EXPECT_TRUE(fs::is_directory(demoDir("Nested") + "/sub"));
        EXPECT_TRUE(fs::is_symlink(demoDir("Linked")));
        EXPECT_TRUE(fs::is_directory(dir + "/Elsewhere"));
    }
    EXPECT_TRUE(loadDemo("Alpha"));
    EXPECT_TRUE(loadDemo("tmp_5_tmp"));
    EXPECT_TRUE(loadDemo("Placed"));
    EXPECT_EQ(alertLogText(), "");
}

}  // namespace
