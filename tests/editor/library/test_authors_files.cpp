// The author's files under names the editor once took for its own working
// files: planted beside a demo, they survive the start-up and the operation
// on that demo (and the start-up after it) byte for byte. Only a name its
// record lists is ever the editor's.
#include <climits>

#include "../edit/image_import_fixture.h"
#include "crash_fixture.h"
#include "editor/edit/image_import.h"

using namespace libtest;

namespace {

class AuthorsFiles : public CrashTest {
protected:
    // Demo `name` with a recording an import rewrites, and an exported frame
    // 2 painted for import over frames 2 to 6.
    void importableDemo(const std::string& name)
    {
        using namespace impfix;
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
        snprintf(gCurrDemoName, DEMO_PATH_BYTES, "%s", name.c_str());
        ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
        Bytes image;
        const Bytes& pic = rec.pictures[2];
        for (int y = kCropY; y < kCropY + kCropH; y++)
            for (int x = kCropX; x < kCropX + kCropW; x++) {
                const unsigned char* p = &pic[((size_t)y * kW + x) * 3];
                const bool in = x - kCropX >= 30 && x - kCropX <= 40 && y - kCropY >= 30 && y - kCropY <= 40;
                image.insert(image.end(), {in ? (unsigned char)0x13 : p[2], in ? (unsigned char)0x57 : p[1],
                                           in ? (unsigned char)0x9B : p[0]});
            }
        ASSERT_TRUE(impfix::writeBytes(demoDir(name) + "/2.bmp", makeBmp(image, kCropW, kCropH)));
    }

    static int import(const std::string& name)
    {
        if (!loadDemo(name) || !importImageBuffers()) return 0;
        gImportFrom = 2;
        gImportTo = 6;
        gProgressDecaPercent = IMPORT_KIND_BMP;
        doImportPNGorBMP();
        return gProgressDecaPercent >= 1000 ? 1 : 0;
    }
};

TEST_F(AuthorsFiles, SurviveTheStartUpAndTheOperationByteForByte)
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
        for (const auto& [path, text] : c.planted) std::ofstream(dir + "/Demos/" + path, std::ios::binary) << text;
        auto expectPlanted = [&](const char* when) {
            for (const auto& [path, text] : c.planted)
                EXPECT_EQ(readText(dir + "/Demos/" + path), text) << path << " " << when;
        };

        const Tree was = tree();
        libRemoveLeftovers();
        EXPECT_EQ(tree(), was) << "the start-up changes nothing:" << treeDiff(tree(), was);
        expectPlanted("after the start-up");
        EXPECT_EQ(listedDemos(), std::set<std::string>{"keep"});

        std::function<int()> op;
        if (std::string(c.operation) == "import") op = [] { return import("keep"); };
        const IoFaultRun run = ioFaultRunChild(LONG_MAX, IO_FAULT_FAIL, op);
        EXPECT_TRUE(run.returned && run.result == 1) << ioFaultDescribe(0, run);
        expectPlanted("after the operation");
        libRemoveLeftovers();
        expectPlanted("after the next start-up");
        EXPECT_EQ(listedDemos(), std::set<std::string>{"keep"});
        EXPECT_EQ(alertLogText(), "");
    }
}

}  // namespace
