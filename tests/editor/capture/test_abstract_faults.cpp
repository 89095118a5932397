// The abstraction's file work when the disk fails: every file call of the
// start-up's copy of a pending pair over the TempCapture pair, and of the
// loading that reads the capture, fails or ends the program in turn. A
// failure is said (an answer, a load result or an alert); the capture files
// are each whole, the copy or what they were; the capture is only read; no
// descriptor stays open.
#include <cstring>
#include <fstream>
#include <sstream>

#include "abstract_fixture.h"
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

    void restart() {
        writeFile(recPath, oldRec);
        writeFile(winPath, oldWin);
        std::remove((recPath + ".tmp").c_str());
        std::remove((winPath + ".tmp").c_str());
        alertLogStop();
        alertLogStart();
    }
};

TEST_F(AbstractFaults, APendingPairIsCopiedWholeOrNotAtAll) {
    IoFaultLoop loop;
    loop.reset = [&] { restart(); };
    loop.op = [] { return checkPendingAbstraction(); };
    // It only answers: no fork for a failing call.
    loop.inProcess = true;
    loop.limit = 200;
    loop.judge = [&](const IoFaultRun& r) {
        const std::string at = ioFaultDescribe(r);
        const std::string rec = readAll(recPath), win = readAll(winPath);
        EXPECT_TRUE(readAll(vtraRec) == newRec && readAll(vtraWin) == newWin) << at;
        if (!r.fired || (r.returned && r.result == 1)) {
            EXPECT_TRUE(r.returned && r.result == 1) << at;
            EXPECT_TRUE(rec == newRec && win == newWin) << at << ": answered 1 with a copy not whole";
            EXPECT_EQ(r.leakedDescriptors, 0) << at;
            return !HasFailure();
        }
        if (r.plan.kind == IO_FAULT_END) {
            EXPECT_TRUE(r.killed) << at;
        } else {
            EXPECT_TRUE(r.returned && r.result == -1) << at;
            EXPECT_EQ(r.leakedDescriptors, 0) << at;
            if (r.plan.kind == IO_FAULT_FAIL) {
                EXPECT_EQ(readAll(recPath + ".tmp"), "<missing>") << at;
                EXPECT_EQ(readAll(winPath + ".tmp"), "<missing>") << at;
            }
        }
        // Each file is the whole copy or the earlier capture's, never
        // a part, and never gone.
        EXPECT_TRUE(rec == oldRec || rec == newRec) << at << ": recording of " << rec.size() << " bytes";
        EXPECT_TRUE(win == oldWin || win == newWin) << at << ": window file of " << win.size() << " bytes";
        return !HasFailure();
    };
    for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON, IO_FAULT_END}) ioFaultEveryCall(kind, loop);
}

TEST_F(AbstractFaults, LoadingTheCaptureSaysWhenItCannotReadIt) {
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

    IoFaultLoop loop;
    loop.reset = [] {
        alertLogStop();
        alertLogStart();
    };
    loop.op = op;
    loop.limit = 200;
    loop.judge = [&](const IoFaultRun& r) {
        const std::string at = ioFaultDescribe(r);
        EXPECT_TRUE(readAll(recPath) == newRec && readAll(winPath) == newWin) << at;
        if (!r.fired) {
            EXPECT_TRUE(r.returned && r.result == 1) << at;
        } else if (!r.returned) {
            // The recording did not open: a fatal alert.
            EXPECT_TRUE(r.exited && r.status == 0) << at;
            EXPECT_NE(alertLogText(), "") << at;
        } else {
            EXPECT_EQ(r.leakedDescriptors, 0) << at;
            if (r.result == 0) {
                EXPECT_NE(alertLogText(), "") << at << ": a different demo, unsaid";
            }
        }
        return !HasFailure();
    };
    for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) ioFaultEveryCall(kind, loop);
}

// The loading and the background abstraction of a capture cut short in a
// picture, with every call failing in turn: each ends, said or not, with
// no file of the capture left open and the capture only read.
TEST_F(AbstractFaults, TheAbstractionOfACutCaptureLeavesNoFileOpen) {
    std::vector<RecGenStep> steps;
    for (int i = 1; i <= 5; i++) steps.push_back(paint(i * 10, 10, 8, 8, 0x102030 * i, i * 100, i * 10 + 2, 12));
    steps.insert(steps.begin() + 2, click(22, 12, 250));
    GenRecording g = recgenBuild(80, 60, steps, false, 1, kGrey);
    const std::string cut(g.bytes.begin(), g.bytes.begin() + g.offsets[5] + 40);
    writeFile(recPath, cut);
    writeFile(winPath, "2,2,70,50\r\n2,2,70,50\r\n");
    auto op = [] {
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        completeAbstractionBackground();
        return gAbstractLoadResult.load();
    };
    IoFaultRun clean = ioFaultRunClean(op);
    ASSERT_TRUE(clean.returned);
    EXPECT_EQ(clean.result, REC_ERR_TRUNC_PIXELS);
    EXPECT_EQ(clean.leakedDescriptors, 0);
    IoFaultLoop loop;
    loop.op = op;
    loop.limit = 500;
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
    for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) ioFaultEveryCall(kind, loop);
}

}  // namespace
