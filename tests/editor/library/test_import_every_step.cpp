// The image import that rewrites a demo's recording, as a row of the crash
// and failure tables: ended at every file call, or with every call failing,
// the next start-up finds the demo imported or as it was, with no old
// recording or mark left beside it.
#include "../edit/image_import_fixture.h"
#include "crash_fixture.h"
#include "editor/edit/image_import.h"

using namespace libtest;

namespace {

class ImportEveryStep : public CrashTest {
protected:
    CrashRow importRow()
    {
        CrashRow r;
        r.setup = [this] {
            using namespace impfix;
            const std::vector<RecGenStep> steps = {
                change(10, 10, 20, 10, 11), change(40, 30, 10, 10, 12), whole(RECGEN_CLICK, 0),
                change(12, 12, 30, 20, 14), change(50, 40, 20, 15, 15), whole(RECGEN_FULL, 16),
                change(20, 20, 30, 20, 17),
            };
            const GenRecording rec = recgenBuild(kW, kH, steps, true, 1);
            fs::create_directories(demoDir("Imp"));
            ASSERT_TRUE(recgenWriteFile(rec, demoFile("Imp", ".DMR")));
            ASSERT_TRUE(impfix::writeBytes(demoFile("Imp", ".DMW"), Bytes()));
            demoFillTablesCropped(rec, kCropX, kCropY, kCropW, kCropH);
            snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", dir.c_str());
            snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Imp");
            ASSERT_EQ(syncFileAndMem(SFAM_SAVE), 1);
            // Frame 2 with a rectangle its own record does not cover: the
            // record is rewritten larger.
            Bytes image;
            const Bytes& pic = rec.pictures[2];
            for (int y = kCropY; y < kCropY + kCropH; y++)
                for (int x = kCropX; x < kCropX + kCropW; x++) {
                    const unsigned char* p = &pic[((size_t)y * kW + x) * 3];
                    const bool in = x - kCropX >= 30 && x - kCropX <= 40 && y - kCropY >= 30 &&
                                    y - kCropY <= 40;
                    image.insert(image.end(), {in ? (unsigned char)0x13 : p[2],
                                               in ? (unsigned char)0x57 : p[1],
                                               in ? (unsigned char)0x9B : p[0]});
                }
            ASSERT_TRUE(impfix::writeBytes(demoDir("Imp") + "/2.bmp", makeBmp(image, kCropW, kCropH)));
        };
        r.prepare = [] {
            loadDemo("Imp");
            importImageBuffers();
            gImportFrom = 2;
            gImportTo = 6;
            gProgressDecaPercent = IMPORT_KIND_BMP;
        };
        r.op = [] {
            doImportPNGorBMP();
            return gProgressDecaPercent >= 1000 ? 1 : 0;
        };
        r.checkDone = [](const Tree& b, const Tree& d) {
            EXPECT_GT(d.at("Demos/Imp/Imp.DMR").size(), b.at("Demos/Imp/Imp.DMR").size())
                << "the recording was rewritten";
            EXPECT_EQ(listedDemos(), std::set<std::string>{"Imp"});
        };
        return r;
    }
};

TEST_F(ImportEveryStep, KilledTheNextStartUpFindsItDoneOrNotDone)
{
    killAtEveryStep(importRow());
}

TEST_F(ImportEveryStep, FailingItSaysSoAndLeavesTheFolderSound)
{
    failEveryCall(importRow());
}

}  // namespace
