// The image import when the disk fails: every file call of the worker fails
// or ends the program in turn, then the start-up clean-up runs. A failure is
// said; before the new data file is saved it leaves the demo's files as they
// were, after it the start-up finishes the import. An end at any moment
// leaves a whole recording, and after the start-up the demo as it was or as
// imported, never a data file beside the wrong recording. No descriptor
// stays open.
#include "image_import_fixture.h"

#include "editor/library/library_files.h"
#include "engine/pkg/row_pool.h"
#include "support/io_faults.h"

namespace {

using namespace impfix;

// Whether the file at path holds exactly want (false when it is missing).
// The bytes are read into one buffer kept between calls: a fork copies
// whatever this process holds, and a fresh buffer per look would pile up in
// the sanitizer's quarantine of freed memory.
bool holds(const std::string& path, const Bytes& want)
{
    static Bytes got;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    got.resize(want.size() + 1);
    size_t n = fread(got.data(), 1, got.size(), f);
    fclose(f);
    return n == want.size() && std::equal(want.begin(), want.end(), got.begin());
}

struct Case {
    const char* what;
    int from, to;
    int rect[4];   // painted, crop pixels, inclusive
    const char* ext;
};
const Case kCases[] = {
    // The last record covers the rectangle: its pixels are patched in
    // place, no offset moves.
    {"pixels patched only", 7, 7, {20, 20, 30, 30}, ".png"},
    // Neither record 2 nor record 7 covers it: both are rewritten, every
    // later offset moves, and the records between are patched too.
    {"both end records rewritten, a range", 2, 6, {30, 30, 40, 40}, ".bmp"},
};
const size_t kCaseCount = sizeof kCases / sizeof kCases[0];

// One test for each case and way of failing, so that they can run side by
// side: 0 and 1 the cases with one call failing, 2 and 3 with every call
// from it on, 4 and 5 ended.
class ImportFaults : public ImportTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ImportFaults, EveryFailedCallLeavesTheOldRecordingAndEveryEndAWholeOne)
{
    const Case& c = kCases[GetParam() % kCaseCount];
    const IoFaultKind k = GetParam() / kCaseCount == 0   ? IO_FAULT_FAIL
                          : GetParam() / kCaseCount == 1 ? IO_FAULT_FAIL_ON
                                                         : IO_FAULT_END;
    const std::string demos = dir + "/Demos/", dmw = folder + "Imp.DMW";
    // The author's own files under the names older builds worked with.
    const std::string authorsTmp = folder + "Imp.tmp", authorsNext = folder + "Imp.DMD.new";
    const Bytes notes = {'n', 'o', 't', 'e', 's'};
    const Bytes oldRec = rec.bytes, oldDmd = readBytes(dmd), oldDmw = readBytes(dmw);
    SCOPED_TRACE(c.what);
    const Bytes image = painted(c.from, c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
    const std::string imageFile = file(c.from, c.ext);
    const Bytes imageBytes = std::string(c.ext) == ".png" ? makePng(image, kCropW, kCropH)
                                                          : makeBmp(image, kCropW, kCropH);
    ASSERT_TRUE(writeBytes(imageFile, imageBytes));
    ASSERT_TRUE(importImageBuffers());
    gImportFrom = c.from;
    gImportTo = c.to;
    const int kind = std::string(c.ext) == ".png" ? IMPORT_KIND_PNG : IMPORT_KIND_BMP;
    IoFaultLoop loop;
    // A failure ends in a fatal alert: every run in a child.
    loop.limit = 2000;
    loop.op = [&] {
        gProgressDecaPercent = kind;
        doImportPNGorBMP();
        return 1;
    };
    loop.reset = [&] {
        ASSERT_TRUE(writeBytes(dmr, oldRec) && writeBytes(dmd, oldDmd));
        std::error_code ec;
        for (const std::string& p : importLeft(demos, "Imp")) std::filesystem::remove(p, ec);
        std::filesystem::remove(dmd + ".tmp", ec);
        ASSERT_TRUE(writeBytes(authorsTmp, notes) && writeBytes(authorsNext, notes));
        alertLogStop();
        alertLogStart();
    };

    // What the import makes when nothing fails.
    loop.reset();
    IoFaultRun clean = ioFaultRunClean(loop.op);
    ASSERT_TRUE(clean.returned && !clean.fired) << ioFaultDescribe(clean);
    EXPECT_EQ(clean.leakedDescriptors, 0);
    const Bytes newRec = readBytes(dmr), newDmd = readBytes(dmd);
    ASSERT_TRUE(newRec != oldRec);
    EXPECT_EQ(importLeft(demos, "Imp"), std::vector<std::string>{});
    // Checked in a child: loading the demo here would fill the tables,
    // and every later child would have to copy them.
    IoFaultRun check = ioFaultRunClean([&] {
        std::vector<std::string> problems = demoCheckFolder(dir, "Imp");
        for (const std::string& p : problems) ADD_FAILURE() << p;
        return (int)problems.size();
    });
    EXPECT_TRUE(check.returned && check.result == 0) << "the imported demo is sound";

    loop.judge = [&](const IoFaultRun& r) {
        const std::string at = ioFaultDescribe(r);
        // The new data file standing under its own name is the point
        // of no return: the start-up puts it and the new recording in
        // place.
        const bool pastReturn = !importMade(demos, "Imp", MADE_DATA).empty();
        const bool leftAsItWas = holds(dmr, oldRec) && holds(dmd, oldDmd);
        const bool tmpLeft = !importMade(demos, "Imp", MADE_RECORDING).empty() ||
                             !importMade(demos, "Imp", MADE_DATA_TEMP).empty();
        const bool recordLeft = !importMade(demos, "Imp", MADE_RECORD).empty();
        // An import that returns has done all of its work itself.
        const bool imported = holds(dmr, newRec) && holds(dmd, newDmd) && !tmpLeft && !pastReturn;
        EXPECT_EQ(recIndexFile(dmr.c_str(), nullptr, 0), 8) << at << ": the recording is whole";
        libRemoveLeftovers();
        const bool recOld = holds(dmr, oldRec), recNew = holds(dmr, newRec);
        const bool dmdOld = holds(dmd, oldDmd), dmdNew = holds(dmd, newDmd);
        const bool strays = !importLeft(demos, "Imp").empty() || std::filesystem::exists(dmd + ".tmp");
        EXPECT_TRUE(holds(dmw, oldDmw) && holds(imageFile, imageBytes)) << at;
        EXPECT_TRUE(holds(authorsTmp, notes) && holds(authorsNext, notes))
            << at << ": the author's files are never the import's";
        EXPECT_FALSE(strays) << at << ": the start-up leaves no working file";
        const bool before = recOld && dmdOld;
        const bool after = recNew && dmdNew;
        if (!r.fired) {
            EXPECT_TRUE(r.returned && imported) << at;
            EXPECT_EQ(r.leakedDescriptors, 0) << at;
        } else if (r.returned) {
            // The failed call did not matter: the import is whole.
            EXPECT_TRUE(imported) << at << ": returned without an alert, files not whole";
            EXPECT_EQ(r.leakedDescriptors, 0) << at;
        } else if (k == IO_FAULT_END) {
            EXPECT_TRUE(r.killed) << at;
            EXPECT_TRUE(pastReturn ? after : before || after) << at << ": the start-up makes the demo whole";
        } else {
            EXPECT_TRUE(r.exited && r.status == 0) << at;
            // The alert's own log line is written only while calls work.
            if (k == IO_FAULT_FAIL) {
                EXPECT_NE(alertLogText(), "") << at;
                const bool finishLater = alertLogText().find("the next start") != std::string::npos;
                EXPECT_EQ(finishLater, pastReturn) << at << ": the alert says what is left";
            }
            // Before the point of no return a failure leaves the old
            // recording and data file as they were; after it the
            // start-up finishes the import.
            EXPECT_TRUE(pastReturn ? after : leftAsItWas && before) << at;
            if (k == IO_FAULT_FAIL && !pastReturn) {
                EXPECT_FALSE(tmpLeft || recordLeft)
                    << at << ": the failed import removes what it made, its record last";
            }
        }
        return !HasFailure();
    };
    EXPECT_GT(ioFaultEveryCall(k, loop), 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportFaults, ::testing::Range((size_t)0, 3 * kCaseCount),
                         [](const auto& info) {
                             const size_t way = info.param / kCaseCount;
                             return std::string(info.param % kCaseCount == 0 ? "patched" : "rewritten") +
                                    (way == 0 ? "_fail" : way == 1 ? "_fail_on" : "_end");
                         });

}  // namespace
