// The abstraction's file work when the disk fails: every file call of the
// start-up's copy of a pending pair over the TempCapture pair, and of the
// loading that reads the capture, fails or ends the program in turn. A
// failure is said (an answer, a load result or an alert); the capture pair
// is the copy or what it was, as a pair; the capture is only read; no
// descriptor stays open.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "abstract_fixture.h"
#include "platform/pal_test.h"
#include "support/io_faults.h"

namespace {

using namespace abstractfix;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AbstractFaults : public AbstractTest {
protected:
    std::string vtraRec, vtraWin, oldRec, oldWin, newRec, newWin;

    void SetUp() override {
        AbstractTest::SetUp();
        // A pending pair, and an earlier capture that waits for abstraction.
        GenRecording pending = recgenBuild(64, 48, {paint(4, 4, 8, 8, 0x102030, 100, 6, 6),
                                                    click(10, 10, 300), paint(20, 20, 9, 9, 0, 500)},
                                           false, 1, kGrey);
        newRec.assign(pending.bytes.begin(), pending.bytes.end());
        newWin = "5,5,60,44\r\n5,5,60,44\r\n";
        vtraRec = dir + "/vtra.DMR";
        vtraWin = dir + "/vtra.DMW";
        writeFile(vtraRec, newRec);
        writeFile(vtraWin, newWin);
        GenRecording earlier = recgenBuild(64, 48, {paint(1, 1, 3, 3, 0xFFFFFF, 100)}, false, 1, 0x204060);
        oldRec.assign(earlier.bytes.begin(), earlier.bytes.end());
        oldWin = "1,1,50,40\r\n";
    }

    // The earlier capture under the TempCapture names and nothing else of
    // the editor's in the working folder.
    void restart() {
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name != "vtra.DMR" && name != "vtra.DMW") std::filesystem::remove_all(e.path());
        }
        writeFile(recPath, oldRec);
        writeFile(winPath, oldWin);
        alertLogStop();
        alertLogStart();
    }

    // The entries of the working folder besides the pending pair.
    std::set<std::string> others() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name != "vtra.DMR" && name != "vtra.DMW") names.insert(name);
        }
        return names;
    }
};

const std::set<std::string> kPairNames = {"TempCapture.DMR", "TempCapture.DMW"};

// Every call of the start-up's copy ended or failed in turn. Straight after
// it the abstraction, which opens the recording first, finds the earlier
// capture, the copy, or no recording at all (the next start then sets the
// pair right), never the recording of one beside the window file of the
// other. The next start, even without the pending pair, leaves one of the
// two pairs whole and nothing else of the editor's.
TEST_F(AbstractFaults, APendingPairIsCopiedWholeOrNotAtAll) {
    IoFaultKind kind = IO_FAULT_FAIL;
    IoFaultLoop loop;
    // The copy only answers, its alert goes to the log: a failing call runs
    // in this process, the names it sets on success put back each time.
    loop.inProcess = true;
    loop.limit = 300;
    loop.reset = [&] {
        restart();
        snprintf(gCurrRecName, sizeof gCurrRecName, "%s", recPath.c_str());
        snprintf(gCurrWinName, sizeof gCurrWinName, "%s", winPath.c_str());
    };
    loop.op = [] { return checkPendingAbstraction(); };
    loop.judge = [&](const IoFaultRun& r) {
        const std::string at = ioFaultDescribe(r);
        const std::string rec = readAll(recPath), win = readAll(winPath);
        EXPECT_TRUE(readAll(vtraRec) == newRec && readAll(vtraWin) == newWin) << at;
        const bool oldPair = rec == oldRec && win == oldWin, newPair = rec == newRec && win == newWin;
        const bool noGate = rec == "<missing>" && (win == oldWin || win == newWin || win == "<missing>");
        EXPECT_TRUE(oldPair || newPair || noGate)
            << at << ": a recording of " << rec.size() << " bytes beside a window file of " << win.size();
        if (r.returned) {
            EXPECT_EQ(r.leakedDescriptors, 0) << at;
            EXPECT_TRUE(r.result == 1 ? newPair : !newPair) << at << ": answered " << r.result;
            // A single failure is undone at once, unsaid. (Where every
            // later call fails, the alert of a pair left part way cannot
            // reach the log either.)
            if (kind == IO_FAULT_FAIL || !r.fired) {
                EXPECT_TRUE(r.result == 1 || oldPair) << at;
                EXPECT_EQ(alertLogText(), "") << at;
            }
        } else {
            EXPECT_TRUE(kind == IO_FAULT_END && r.killed) << at;
        }
        if (!r.fired) {
            EXPECT_TRUE(r.returned && r.result == 1) << at;
            EXPECT_EQ(others(), kPairNames) << at;
            return !HasFailure();
        }

        // The next start without the pending pair: only the record of
        // the cut copy acts.
        std::filesystem::rename(vtraRec, vtraRec + ".aside");
        std::filesystem::rename(vtraWin, vtraWin + ".aside");
        alertLogStop();
        alertLogStart();
        EXPECT_EQ(checkPendingAbstraction(), -1) << at;
        std::filesystem::rename(vtraRec + ".aside", vtraRec);
        std::filesystem::rename(vtraWin + ".aside", vtraWin);
        const std::string rec2 = readAll(recPath), win2 = readAll(winPath);
        const bool oldAfter = rec2 == oldRec && win2 == oldWin, newAfter = rec2 == newRec && win2 == newWin;
        EXPECT_TRUE(oldAfter || newAfter) << at << ": after the next start " << rec2.size() << ", "
                                          << win2.size() << " bytes";
        if (oldPair || newPair) {
            EXPECT_TRUE(oldPair ? oldAfter : newAfter) << at << ": the next start changed a whole pair";
        }
        EXPECT_EQ(others(), kPairNames) << at;
        EXPECT_EQ(alertLogText(), "") << at;
        return !HasFailure();
    };
    for (IoFaultKind k : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON, IO_FAULT_END}) {
        kind = k;
        // The record, two copies, their syncs and the moves: dozens of calls.
        EXPECT_GT(ioFaultEveryCall(kind, loop), 20);
    }
}

// The copies and their names reach the disk before the pair is placed, and
// the placed names after: the record (file and folder), each copy, the
// folder before the moves and after them.
TEST_F(AbstractFaults, ThePendingCopyIsSyncedBeforeAndAfterItIsPlaced) {
    restart();
    const long before = pal_TestSyncCount();
    ASSERT_EQ(checkPendingAbstraction(), 1);
    EXPECT_EQ(pal_TestSyncCount() - before, 6);
    EXPECT_EQ(others(), kPairNames);
}

// One test for each way of failing, so that they can run side by side.
class AbstractEveryFault : public AbstractFaults, public ::testing::WithParamInterface<IoFaultKind> {};

TEST_P(AbstractEveryFault, LoadingTheCaptureSaysWhenItCannotReadIt) {
    writeFile(recPath, newRec);
    writeFile(winPath, newWin);
    // 1: the same frames and crop as without the fault; 2: a load result
    // that reports the damage; 0: something else, which only an alert may
    // explain.
    int cleanFrames = -1, cleanCrop[4] = {0, 0, 0, 0};
    auto op = [&] {
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        if (gAbstractLoadResult.load() != ABSTRACT_LOAD_OK) return 2;
        return gFrameCount == cleanFrames && memcmp(gCropSize, cleanCrop, sizeof cleanCrop) == 0 ? 1 : 0;
    };
    IoFaultRun clean = ioFaultRunClean([&] {
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        return gAbstractLoadResult.load() == ABSTRACT_LOAD_OK ? gFrameCount * 100000 + gCropSize[2] * 100 + gCropSize[3]
                                                              : -1;
    });
    ASSERT_TRUE(clean.returned && clean.result > 0);
    // Reading the capture in this process too gives the crop and count to
    // compare with (the crop is guessed from the window lines).
    gFrameSize[0] = -1;
    getCropBestGuessAndLoadFramesToMem();
    ASSERT_EQ(gAbstractLoadResult.load(), ABSTRACT_LOAD_OK);
    cleanFrames = gFrameCount;
    memcpy(cleanCrop, gCropSize, sizeof cleanCrop);
    ASSERT_EQ(clean.result, cleanFrames * 100000 + cleanCrop[2] * 100 + cleanCrop[3]);
    ASSERT_EQ(cleanFrames, 4);
    ASSERT_EQ(cleanCrop[2], 55) << "the crop comes from the window lines";

    const IoFaultKind kind = GetParam();
    IoFaultLoop loop;
    // A recording that does not open ends the program in a fatal alert:
    // every run in a child.
    loop.limit = 200;
    loop.reset = [] {
        alertLogStop();
        alertLogStart();
    };
    loop.op = op;
    loop.judge = [&](const IoFaultRun& r) {
        const std::string at = ioFaultDescribe(r);
        EXPECT_TRUE(readAll(recPath) == newRec && readAll(winPath) == newWin) << at;
        if (!r.fired) {
            EXPECT_TRUE(r.returned && r.result == 1) << at;
        } else if (!r.returned) {
            // The recording did not open: a fatal alert.
            EXPECT_TRUE(r.exited && r.status == 0) << at;
            if (kind == IO_FAULT_FAIL) {
                EXPECT_NE(alertLogText(), "") << at;
            }
        } else {
            EXPECT_EQ(r.leakedDescriptors, 0) << at;
            if (r.result == 0) {
                EXPECT_TRUE(kind == IO_FAULT_FAIL && alertLogText() != "") << at << ": a different demo, unsaid";
            }
        }
        return !HasFailure();
    };
    EXPECT_GT(ioFaultEveryCall(kind, loop), 5);
}

// The loading and the background abstraction of a capture cut short in a
// picture, with every call failing in turn: each ends, said or not, with
// no file of the capture left open and the capture only read.
TEST_P(AbstractEveryFault, TheAbstractionOfACutCaptureLeavesNoFileOpen) {
    std::vector<RecGenStep> steps;
    for (int i = 1; i <= 5; i++) steps.push_back(paint(i * 10, 10, 8, 8, 0x102030 * i, i * 100, i * 10 + 2, 12));
    steps.insert(steps.begin() + 2, click(22, 12, 250));
    GenRecording g = recgenBuild(80, 60, steps, false, 1, kGrey);
    const std::string cut(g.bytes.begin(), g.bytes.begin() + g.offsets[5] + 40);
    writeFile(recPath, cut);
    writeFile(winPath, "2,2,70,50\r\n2,2,70,50\r\n");
    IoFaultLoop loop;
    // A recording that does not open ends the program: every run in a child.
    loop.limit = 500;
    loop.op = [] {
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        completeAbstractionBackground();
        return gAbstractLoadResult.load();
    };
    IoFaultRun clean = ioFaultRunClean(loop.op);
    ASSERT_TRUE(clean.returned);
    EXPECT_EQ(clean.result, REC_ERR_TRUNC_PIXELS);
    EXPECT_EQ(clean.leakedDescriptors, 0);
    loop.judge = [&](const IoFaultRun& r) {
        const std::string at = ioFaultDescribe(r);
        EXPECT_TRUE(readAll(recPath) == cut) << at;
        if (r.returned) {
            EXPECT_EQ(r.leakedDescriptors, 0) << at;
        } else {
            EXPECT_TRUE(r.exited && r.status == 0) << at;
        }
        return !HasFailure();
    };
    EXPECT_GT(ioFaultEveryCall(GetParam(), loop), 5);
}

INSTANTIATE_TEST_SUITE_P(Ways, AbstractEveryFault, ::testing::Values(IO_FAULT_FAIL, IO_FAULT_FAIL_ON),
                         [](const auto& info) { return info.param == IO_FAULT_FAIL ? "fail" : "fail_on"; });

}  // namespace
