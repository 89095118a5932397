// The image import that rewrites a demo's recording, as a row of the crash
// and failure tables: ended at every file call, or with every call failing,
// the next start-up finds the demo imported or as it was, with no recording
// or data file of it left beside it. And the start-up itself, ended or
// failing at every call while it finishes what an import's record names:
// the next one still brings the demo to one whole state.
#include "../edit/image_import_fixture.h"
#include "crash_fixture.h"
#include "editor/edit/image_import.h"
#include "engine/own_record.h"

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

    // What an import ended part way leaves: always its record, and what it
    // had made by then under the names the record lists.
    enum Left { PAST_RETURN, RECORDING_PLACED, BOTH_PLACED, NEVER_COMPLETED, NOTHING_MADE };

    // The start-up clean-up as the operation, the folder as the import left
    // it: the old and new recordings and data files are the import's own.
    CrashRow leftRow(Left left)
    {
        CrashRow r;
        r.setup = [this, left] {
            for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
            const CrashRow import = importRow();
            import.setup();
            const std::string dmr = demoFile("Imp", ".DMR"), dmd = demoFile("Imp", ".DMD");
            const Bytes oldRec = readBytes(dmr), oldDmd = readBytes(dmd);
            import.prepare();
            ASSERT_TRUE(ioFaultRunClean(import.op).returned);
            const Bytes newRec = readBytes(dmr), newDmd = readBytes(dmd);
            ASSERT_TRUE(newRec != oldRec && newDmd != oldDmd);
            const Bytes half(newRec.begin(), newRec.begin() + newRec.size() / 2);
            const Bytes halfDmd(newDmd.begin(), newDmd.begin() + newDmd.size() / 2);
            ASSERT_TRUE(impfix::writeBytes(dmr, oldRec) && impfix::writeBytes(dmd, oldDmd));
            OwnRecord record;
            const char* keys[1] = {"Imp"};
            ASSERT_EQ(ownRecordBegin(&record, gDemoFilePath, OWN_OP_IMPORT, keys), 1);
            char recording[2048], data[2048], dataTemp[2048];
            ASSERT_TRUE(ownRecordPath(&record, OWN_NAME_IMPORT_RECORDING, 0, recording, sizeof recording) &&
                        ownRecordPath(&record, OWN_NAME_IMPORT_DATA, 0, data, sizeof data) &&
                        ownRecordPath(&record, OWN_NAME_IMPORT_DATA_TEMP, 0, dataTemp, sizeof dataTemp));
            switch (left) {
            case PAST_RETURN:
                ASSERT_TRUE(impfix::writeBytes(recording, newRec) && impfix::writeBytes(data, newDmd));
                break;
            case RECORDING_PLACED:
                ASSERT_TRUE(impfix::writeBytes(dmr, newRec) && impfix::writeBytes(data, newDmd));
                break;
            case BOTH_PLACED:
                ASSERT_TRUE(impfix::writeBytes(dmr, newRec) && impfix::writeBytes(dmd, newDmd));
                break;
            case NEVER_COMPLETED:
                ASSERT_TRUE(impfix::writeBytes(recording, half) && impfix::writeBytes(dataTemp, halfDmd));
                break;
            case NOTHING_MADE:
                break;
            }
            expected = left == PAST_RETURN || left == RECORDING_PLACED || left == BOTH_PLACED
                           ? std::make_pair(newRec, newDmd)
                           : std::make_pair(oldRec, oldDmd);
        };
        r.prepare = [] {};
        r.op = [] {
            libRemoveLeftovers();
            return 1;
        };
        r.mustFinish = true;
        r.quiet = true;
        r.checkDone = [this](const Tree&, const Tree& d) {
            EXPECT_EQ(impfix::importLeft(dir + "/Demos/", "Imp"), std::vector<std::string>{});
            ASSERT_TRUE(d.count("Demos/Imp/Imp.DMR") && d.count("Demos/Imp/Imp.DMD"));
            EXPECT_TRUE(d.at("Demos/Imp/Imp.DMR") == expected.first) << "the recording";
            EXPECT_TRUE(d.at("Demos/Imp/Imp.DMD") == expected.second) << "its data file";
            EXPECT_EQ(listedDemos(), std::set<std::string>{"Imp"});
        };
        return r;
    }
    std::pair<Bytes, Bytes> expected;   // the recording and data file the start-up leaves
};

// A roll-forward that cannot rename: the demo is not opened half imported
// (today it would show the new recording with the old data file), it is
// named in one alert, and the next start finishes it.
TEST_F(ImportEveryStep, ARollForwardThatCannotRenameHoldsTheDemoAndSaysSo)
{
    const CrashRow r = leftRow(PAST_RETURN);
    r.setup();
    ASSERT_FALSE(HasFailure());
    makeDemo("Other", 3, 32, 24, 2);
    // The data file's place cannot be taken: a folder with something in it.
    const std::string dmd = demoFile("Imp", ".DMD");
    const Bytes oldDmd = readBytes(dmd);
    fs::remove(dmd);
    fs::create_directories(dmd + "/x");
    const size_t mark = alertLogText().size();
    libRemoveLeftovers();
    EXPECT_EQ(listedDemos(), std::set<std::string>{"Other"});
    EXPECT_EQ(alertLogText().substr(mark),
              "Demos Not Repaired\tVantorile ended in the middle of changing these demos, and they "
              "could not be set right now; they are left as they are, set right when Vantorile starts "
              "again, and not opened until then: 'Imp'\n");
    EXPECT_EQ(impfix::importMade(dir + "/Demos/", "Imp", impfix::MADE_RECORD).size(), 1u)
        << "the record stays for the next start";
    EXPECT_EQ(impfix::importMade(dir + "/Demos/", "Imp", impfix::MADE_DATA).size(), 1u);
    // Once the place is free again, the next start finishes the import.
    fs::remove_all(dmd);
    ASSERT_TRUE(impfix::writeBytes(dmd, oldDmd));
    libRemoveLeftovers();
    EXPECT_EQ(listedDemos(), (std::set<std::string>{"Imp", "Other"}));
    EXPECT_TRUE(readBytes(dmd) == expected.second);
    EXPECT_TRUE(readBytes(demoFile("Imp", ".DMR")) == expected.first);
    EXPECT_EQ(impfix::importLeft(dir + "/Demos/", "Imp"), std::vector<std::string>{});
}

TEST_F(ImportEveryStep, KilledTheNextStartUpFindsItDoneOrNotDone)
{
    killAtEveryStep(importRow());
}

// One failing call, and every call from it on, apart: they run side by side.
TEST_F(ImportEveryStep, FailingOnceItSaysSoAndLeavesTheFolderSound)
{
    failEveryCall(importRow(), {IO_FAULT_FAIL});
}

TEST_F(ImportEveryStep, FailingFromThenOnItSaysSoAndLeavesTheFolderSound)
{
    failEveryCall(importRow(), {IO_FAULT_FAIL_ON});
}

// The start-up on each state an import may leave, killed, failing once or
// failing from then on at every call: one test each, so that they run side
// by side.
const char* const kLeftNames[] = {"past_return", "recording_placed", "both_placed", "never_completed",
                                  "nothing_made"};
const int kLeftCount = sizeof kLeftNames / sizeof kLeftNames[0];

class StartUpOnImport : public ImportEveryStep, public ::testing::WithParamInterface<int> {};

TEST_P(StartUpOnImport, FinishedOrLeftForTheNextStart)
{
    const CrashRow row = leftRow((Left)(GetParam() % kLeftCount));
    const int way = GetParam() / kLeftCount;
    if (way == 0)
        killAtEveryStep(row);
    else
        failEveryCall(row, {way == 1 ? IO_FAULT_FAIL : IO_FAULT_FAIL_ON});
}

INSTANTIATE_TEST_SUITE_P(Left, StartUpOnImport, ::testing::Range(0, 3 * kLeftCount), [](const auto& info) {
    const int way = info.param / kLeftCount;
    return std::string(kLeftNames[info.param % kLeftCount]) +
           (way == 0 ? "_killed" : way == 1 ? "_fail" : "_fail_on");
});

}  // namespace
