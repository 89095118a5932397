// The author's files whose names look like the editor's own, or like what
// an operation of it leaves part way: with no record naming them they are
// the author's, and the start-up and every copy, cut, combine, paste,
// rename, delete and save of another demo, and an image import of the demo
// they lie beside, leave each byte of them as it was.
#include <climits>

#include "../edit/image_import_fixture.h"
#include "crash_fixture.h"
#include "editor/edit/image_import.h"

using namespace libtest;

namespace {

// Plants files in Demos/, runs the editor's start-up cleanup, one library operation or image
// import, then the cleanup again, and compares the planted bytes after each stage. A Layout pairs
// a plant function with the top-level entries it creates; expectKept crosses each layout with
// seven operations, and planted() cuts the folder tree down to those entries. The import test
// builds its own demo and checks texts directly, because an import is expected to change the demo
// around them. Planting goes through the same global demo tables as the operations, so the order
// of setup, planting and prepare matters.
struct Layout {
    const char* what;
    std::vector<std::string> tops;             // the entries of Demos/ it plants
    std::function<void(class AuthorsFiles*)> plant;
};

class AuthorsFiles : public CrashTest {
public:
    // The path is relative to Demos/ and missing parent folders are made first, since an ofstream
    // creates none. Binary mode keeps line ends as given.
    void file(const std::string& rel, const std::string& text)
    {
        fs::create_directories(fs::path(dir + "/Demos/" + rel).parent_path());
        std::ofstream(dir + "/Demos/" + rel, std::ios::binary) << text;
    }
    // A whole demo's three files under folder, as name.
    void wholeDemo(const std::string& folder, const std::string& name, uint32_t seed,
                   std::initializer_list<const char*> exts = {".DMR", ".DMW", ".DMD"})
    {
        // makeDemo uses one name for both folder and files, so the demo is built as "Maker" and
        // its files are moved out under names that may differ, such as Intro.DMR in "Intro copy".
        // An extension left out of exts stays behind and goes when the Maker folder is removed.
        makeDemo("Maker", 3, 32, 24, seed);
        fs::create_directories(demoDir(folder));
        for (const char* ext : exts) fs::rename(demoFile("Maker", ext), demoDir(folder) + "/" + name + ext);
        fs::remove_all(demoDir("Maker"));
    }

    // Demo `name` with a recording an import rewrites, and an exported frame
    // 2 painted for import over frames 2 to 6.
    void importableDemo(const std::string& name)
    {
        using namespace impfix;
        // Seven steps follow the starting picture, giving records 0 to 7. The import range 2 to 6
        // therefore spans the click at 3 and the full record at 6, with one record left on the far
        // side.
        const std::vector<RecGenStep> steps = {
            change(10, 10, 20, 10, 11), change(40, 30, 10, 10, 12), whole(RECGEN_CLICK, 0),
            change(12, 12, 30, 20, 14), change(50, 40, 20, 15, 15), whole(RECGEN_FULL, 16),
            change(20, 20, 30, 20, 17),
        };
        const GenRecording rec = recgenBuild(kW, kH, steps, true, 1);
        fs::create_directories(demoDir(name));
        ASSERT_TRUE(recgenWriteFile(rec, demoFile(name, ".DMR")));
        ASSERT_TRUE(impfix::writeBytes(demoFile(name, ".DMW"), Bytes()));
        demoFillTablesCropped(rec, kCropX, kCropY, kCropW, kCropH);
        // The save writes the tables under gCurrDemoName, so the tables are filled and the name is
        // set before it.
        snprintf(gCurrDemoName, DEMO_PATH_BYTES, "%s", name.c_str());
        ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
        Bytes image;
        const Bytes& pic = rec.pictures[2];
        for (int y = kCropY; y < kCropY + kCropH; y++)
            for (int x = kCropX; x < kCropX + kCropW; x++) {
                const unsigned char* p = &pic[((size_t)y * kW + x) * 3];
                // Bounds are inclusive and relative to the crop, so the painted patch is 11 by 11
                // pixels.
                const bool in = x - kCropX >= 30 && x - kCropX <= 40 && y - kCropY >= 30 && y - kCropY <= 40;
                // Pictures hold B, G, R; taking p[2], p[1], p[0] turns each pixel into R, G, B. A
                // painted pixel is red 0x13, green 0x57, blue 0x9B.
                image.insert(image.end(), {in ? (unsigned char)0x13 : p[2], in ? (unsigned char)0x57 : p[1],
                                           in ? (unsigned char)0x9B : p[0]});
            }
        // The file name carries the frame number, matching gImportFrom, and the image is the size
        // of the crop, not of the screen.
        ASSERT_TRUE(impfix::writeBytes(demoDir(name) + "/2.bmp", makeBmp(image, kCropW, kCropH)));
    }

    // Returns 1 for a finished import and 0 otherwise, including when the demo does not load. It
    // is static so that a lambda without captures can call it.
    static int import(const std::string& name)
    {
        if (!loadDemo(name) || !importImageBuffers()) return 0;
        gImportFrom = 2;
        gImportTo = 6;
        // The same global takes the image kind in and gives the progress out, so it is set right
        // before the call and read only after it; 1000 or more counts as finished.
        gProgressDecaPercent = IMPORT_KIND_BMP;
        doImportPNGorBMP();
        return gProgressDecaPercent >= 1000 ? 1 : 0;
    }

protected:
    Tree planted(const Layout& l)
    {
        Tree out;
        // The slash after the name keeps a longer sibling out: top "D" takes "Demos/D/D.DMR" but
        // not "Demos/Drafts/x". The last comparison covers a top that is a plain file.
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
            for (const char* op : {"Copy", "Cut", "Combine", "Paste", "Rename", "Delete", "SaveDataFile"}) {
                SCOPED_TRACE(op);
                // Only the contents go, and dir itself stays, so each operation starts from an
                // empty working folder.
                for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
                fs::create_directories(dir + "/Demos");
                const CrashRow r = row(op);
                ignoredPaths = r.ignored;
                r.setup();
                l.plant(this);
                const Tree was = planted(l);
                // Two empty trees would compare equal, so a plant that wrote nothing, or a wrong
                // entry in tops, has to stop here.
                ASSERT_FALSE(was.empty());

                libRemoveLeftovers();
                EXPECT_TRUE(planted(l) == was) << "start-up:" << treeDiff(planted(l), was);

                // Runs after planting, because wholeDemo goes through makeDemo, which leaves its
                // own demo in the global tables.
                r.prepare();
                // The log grows over the whole test, so only text past this length belongs to this
                // operation and the start-up after it.
                const size_t mark = alertLogText().size();
                IoFaultRun run = ioFaultRunClean(r.op);
                // The operation must really succeed; one that gave up early would leave the
                // planted files alone and prove nothing.
                EXPECT_TRUE(run.returned && run.result == r.success) << ioFaultDescribe(run);
                EXPECT_EQ(alertLogText().substr(mark), "");
                EXPECT_TRUE(planted(l) == was) << "the operation:" << treeDiff(planted(l), was);

                // A second cleanup catches files that survive the operation but would be taken for
                // its leftovers at the next start.
                libRemoveLeftovers();
                EXPECT_TRUE(planted(l) == was) << "the next start-up:" << treeDiff(planted(l), was);
                EXPECT_EQ(alertLogText().substr(mark), "");
            }
        }
    }
};

TEST_F(AuthorsFiles, NamesLikeTheEditorsOwnStayByteForByte)
{
    // Seven layouts by seven operations make 49 runs. The .part folders differ in what they hold:
    // Y lacks its .DMD, Tour lacks its .DMW, X has all three files and Notes has none.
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

// What a rename, a delete or a save would leave part way, with no record.
TEST_F(AuthorsFiles, NamesLikeARenamesDeletesOrSavesStayByteForByte)
{
    const std::vector<Layout> layouts = {
        {"a copy made in a file manager", {"Intro copy"},
         [](AuthorsFiles* t) { t->wholeDemo("Intro copy", "Intro", 35); }},
        {"a demo holding another data file", {"Z"},
         [](AuthorsFiles* t) {
             // Z.DMD is left out, so backup.DMD, whose name does not match the folder, is the only
             // data file there.
             t->wholeDemo("Z", "Z", 36, {".DMR", ".DMW"});
             t->file("Z/backup.DMD", "a backup of the data");
         }},
        {"a file named like a save's temporary", {"keep"},
         [](AuthorsFiles* t) {
             t->wholeDemo("keep", "keep", 38);
             t->file("keep/keep.DMD.tmp", "the author's file");
         }},
        {"a folder named like a deleted demo's", {".del_123_tmp"},
         [](AuthorsFiles* t) { t->file(".del_123_tmp/list.txt", "the author's list"); }},
    };
    expectKept(layouts);
}

// Named like an import's working files, beside a demo that other
// operations' work passes by.
TEST_F(AuthorsFiles, NamesLikeAnImportsStayByteForByte)
{
    const std::vector<Layout> layouts = {
        {"notes named like an import's new data file", {"keep"},
         [](AuthorsFiles* t) {
             t->wholeDemo("keep", "keep", 37);
             t->file("keep/keep.DMD.new", "the author's notes");
             t->file("keep/keep.tmp", "more notes");
         }},
    };
    expectKept(layouts);
}

// Beside a demo, under the names an image import once worked with: the
// start-up, an import of that demo and the start-up after it keep them.
TEST_F(AuthorsFiles, BesideADemoTheySurviveItsImportByteForByte)
{
    const std::string notes = "Notes for the keep demo:\nfix the title on frame 3\n";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> planted;   // under Demos/
        const char* operation;
    } cases[] = {
        {"keep/keep.DMD.new, a text file of notes", {{"keep/keep.DMD.new", notes}}, "import"},
        {"keep/keep.tmp beside keep.DMR", {{"keep/keep.tmp", "the author's own keep.tmp"}}, "import"},
        {"both at once",
         {{"keep/keep.DMD.new", notes}, {"keep/keep.tmp", "the author's own keep.tmp"}},
         "import"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        fs::create_directories(dir + "/Demos");
        importableDemo("keep");
        // The demo comes first because these streams need the keep folder to exist. Each temporary
        // stream closes at the end of its statement, so the bytes are written before the tree is
        // read.
        for (const auto& [path, text] : c.planted) std::ofstream(dir + "/Demos/" + path, std::ios::binary) << text;
        auto expectPlanted = [&](const char* when) {
            for (const auto& [path, text] : c.planted)
                EXPECT_EQ(readText(dir + "/Demos/" + path), text) << path << " " << when;
        };

        // Before the import the whole tree must stay equal, demo included; afterwards only the
        // planted texts are compared, as the import rewrites the demo's own files.
        const Tree was = tree();
        libRemoveLeftovers();
        EXPECT_EQ(tree(), was) << "the start-up changes nothing:" << treeDiff(tree(), was);
        expectPlanted("after the start-up");
        EXPECT_EQ(listedDemos(), std::set<std::string>{"keep"});

        std::function<int()> op;
        if (std::string(c.operation) == "import") op = [] { return import("keep"); };
        const IoFaultRun run = ioFaultRunChild(LONG_MAX, IO_FAULT_FAIL, op);
        // The 1 is import()'s value for a finished run, so an import that stopped early fails
        // here.
        EXPECT_TRUE(run.returned && run.result == 1) << ioFaultDescribe(0, run);
        expectPlanted("after the operation");
        libRemoveLeftovers();
        expectPlanted("after the next start-up");
        EXPECT_EQ(listedDemos(), std::set<std::string>{"keep"});
        // Read from its start, not from a mark, so an alert raised while building or loading the
        // demo counts too.
        EXPECT_EQ(alertLogText(), "");
    }
}

}  // namespace
