// The author's files whose names look like the editor's own, or like what
// an operation of it leaves part way: with no record naming them they are
// the author's, and the start-up and every copy, cut, combine and paste to
// another name leave each byte of them as it was.
#include "crash_fixture.h"

using namespace libtest;

namespace {

struct Layout {
    const char* what;
    std::vector<std::string> tops;             // the entries of Demos/ it plants
    std::function<void(class AuthorsFiles*)> plant;
};

class AuthorsFiles : public CrashTest {
public:
    void file(const std::string& rel, const std::string& text)
    {
        fs::create_directories(fs::path(dir + "/Demos/" + rel).parent_path());
        std::ofstream(dir + "/Demos/" + rel, std::ios::binary) << text;
    }
    // A whole demo's three files under folder, as name.
    void wholeDemo(const std::string& folder, const std::string& name, uint32_t seed,
                   std::initializer_list<const char*> exts = {".DMR", ".DMW", ".DMD"})
    {
        makeDemo("Maker", 3, 32, 24, seed);
        fs::create_directories(demoDir(folder));
        for (const char* ext : exts) fs::rename(demoFile("Maker", ext), demoDir(folder) + "/" + name + ext);
        fs::remove_all(demoDir("Maker"));
    }

protected:
    Tree planted(const Layout& l)
    {
        Tree out;
        for (const auto& [k, v] : tree())
            for (const std::string& top : l.tops)
                if (k == "Demos/" + top + "/" || k.rfind("Demos/" + top + "/", 0) == 0 || k == "Demos/" + top)
                    out[k] = v;
        return out;
    }

    void expectKept(const std::vector<Layout>& layouts)
    {
        for (const Layout& l : layouts) {
            SCOPED_TRACE(l.what);
            for (const char* op : {"Copy", "Cut", "Combine", "Paste"}) {
                SCOPED_TRACE(op);
                for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
                fs::create_directories(dir + "/Demos");
                const CrashRow r = row(op);
                ignoredPaths = r.ignored;
                r.setup();
                l.plant(this);
                const Tree was = planted(l);
                ASSERT_FALSE(was.empty());

                libRemoveLeftovers();
                EXPECT_TRUE(planted(l) == was) << "start-up:" << treeDiff(planted(l), was);

                r.prepare();
                const size_t mark = alertLogText().size();
                IoFaultRun run = ioFaultRunChild(LONG_MAX, IO_FAULT_FAIL, r.op);
                EXPECT_TRUE(run.returned && run.result == r.success) << ioFaultDescribe(0, run);
                EXPECT_EQ(alertLogText().substr(mark), "");
                EXPECT_TRUE(planted(l) == was) << "the operation:" << treeDiff(planted(l), was);

                libRemoveLeftovers();
                EXPECT_TRUE(planted(l) == was) << "the next start-up:" << treeDiff(planted(l), was);
                EXPECT_EQ(alertLogText().substr(mark), "");
            }
        }
    }
};

TEST_F(AuthorsFiles, NamesLikeTheEditorsOwnStayByteForByte)
{
    const std::vector<Layout> layouts = {
        {"a folder named like a deleted demo's", {".del_123_tmp"},
         [](AuthorsFiles* t) { t->file(".del_123_tmp/list.txt", "the author's list"); }},
        {"a folder named like a paste's temporary demo", {".tmp_2024_tmp"},
         [](AuthorsFiles* t) { t->file(".tmp_2024_tmp/2024.txt", "the year's notes"); }},
        {"a staging folder's name holding a recording without data", {"Y.part"},
         [](AuthorsFiles* t) { t->wholeDemo("Y.part", "Y", 31, {".DMR", ".DMW"}); }},
        {"a staging folder's name holding a recording and data", {"Tour.part"},
         [](AuthorsFiles* t) { t->wholeDemo("Tour.part", "Tour", 32, {".DMR", ".DMD"}); }},
        {"a staging folder's name holding notes", {"Notes.part"},
         [](AuthorsFiles* t) { t->file("Notes.part/notes.txt", "the author's notes"); }},
        {"a staging folder's name holding a whole demo", {"X.part"},
         [](AuthorsFiles* t) { t->wholeDemo("X.part", "X", 33); }},
        {"a file named like the old mark inside a whole demo", {"D"},
         [](AuthorsFiles* t) {
             t->wholeDemo("D", "D", 34);
             t->file("D/.staging", "the author's own file");
         }},
    };
    expectKept(layouts);
}

// The layouts the repairs of a rename, a save and an image import still
// judge by name; enabled once each of those writes its record.
TEST_F(AuthorsFiles, DISABLED_NamesLikeARenamesSavesOrImportsStayByteForByte)
{
    const std::vector<Layout> layouts = {
        {"a copy made in a file manager", {"Intro copy"},
         [](AuthorsFiles* t) { t->wholeDemo("Intro copy", "Intro", 35); }},
        {"a demo holding another data file", {"Z"},
         [](AuthorsFiles* t) {
             t->wholeDemo("Z", "Z", 36, {".DMR", ".DMW"});
             t->file("Z/backup.DMD", "a backup of the data");
         }},
        {"notes named like an import's new data file", {"keep"},
         [](AuthorsFiles* t) {
             t->wholeDemo("keep", "keep", 37);
             t->file("keep/keep.DMD.new", "the author's notes");
             t->file("keep/keep.tmp", "more notes");
         }},
        {"a file named like a save's temporary", {"keep"},
         [](AuthorsFiles* t) {
             t->wholeDemo("keep", "keep", 38);
             t->file("keep/keep.DMD.tmp", "the author's file");
         }},
    };
    expectKept(layouts);
}

}  // namespace
