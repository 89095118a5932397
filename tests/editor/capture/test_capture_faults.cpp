// The capture's recording files when the disk fails: every file call of a
// capture run (the start that clears the files of an earlier capture, the
// grabber's records and window-rectangle lines) fails or ends the program in
// turn. The run ends in an alert, or completes with the files it should
// have; the files keep whole records and lines only, of this capture; and
// nothing else of the author's changes.
#include <algorithm>

#include "grabber_fixture.h"
#include "support/io_faults.h"
#include "support/recgen.h"

namespace {

using namespace grabfix;

typedef std::vector<unsigned char> Bytes;

Bytes readOrEmpty(const std::string& path, bool* exists) {
    *exists = fs::exists(path);
    return *exists ? recgenReadFile(path) : Bytes();
}

void writeOrRemove(const std::string& path, const Bytes* bytes) {
    std::error_code ec;
    fs::remove(path, ec);
    if (bytes) {
        ASSERT_TRUE(recgenWriteBytes(*bytes, path));
    }
}

// Where the whole entries of a file end: after every record of a recording,
// after every line of a window-rectangle file.
std::vector<size_t> recordEnds(const std::string& path) {
    std::vector<size_t> ends = {0};
    int64_t n = recIndexFile(path.c_str(), nullptr, 0);
    EXPECT_GT(n, 0);
    std::vector<RecIndexEntry> index((size_t)std::max<int64_t>(n, 0));
    recIndexFile(path.c_str(), index.data(), n);
    for (size_t k = 1; k < index.size(); k++) ends.push_back((size_t)index[k].offset);
    ends.push_back((size_t)fs::file_size(path));
    return ends;
}

std::vector<size_t> lineEnds(const Bytes& b) {
    std::vector<size_t> ends = {0};
    for (size_t k = 0; k < b.size(); k++)
        if (b[k] == '\n') ends.push_back(k + 1);
    return ends;
}

// got is the whole file's first entries, at least as many bytes as from.
bool wholePrefix(const Bytes& got, const Bytes& whole, const std::vector<size_t>& ends, size_t from) {
    return got.size() >= from && std::find(ends.begin(), ends.end(), got.size()) != ends.end() &&
           std::equal(got.begin(), got.end(), whole.begin());
}

class CaptureFaults : public Grabber {
protected:
    // A click, a still pass that logs the window, changes, a second click
    // whose window line comes with the ninth change after it.
    void arrange(unsigned seed) {
        Script& s = script;
        s.reset();
        Picture p = base(s, seed);
        s.pictures = {p, withRect(s, p, 3, 4, 5, 6, 7)};
        s.pictures.push_back(s.pictures.back());
        for (int k = 0; k < 11; k++) s.pictures.push_back(withRect(s, s.pictures.back(), k * 4, k, 3, 2, 9));
        s.buttonsFrom = {-1, 1, 0, -1, 1, 0};
        s.stopAfter = (int)s.pictures.size() - 1;
        s.front = [](int) { return PalBounds{5, 5, 300, 300}; };
    }
};

TEST_F(CaptureFaults, EveryFailedCallEndsInAnAlertAndLeavesWholeRecordsOfThisCapture) {
    const std::string keep = dir + "/Demos/Keep/Keep.DMR";
    fs::create_directories(dir + "/Demos/Keep");
    const GenRecording other = recgenBuild(64, 48, {RecGenStep{}}, false, 3);
    ASSERT_TRUE(recgenWriteFile(other, keep));

    struct Case {
        const char* what;
        bool fresh;   // a new capture (over the files of an earlier one), or Capture More
    };
    for (const Case& c : {Case{"a new capture over an earlier one's files", true},
                          Case{"Capture More appending to the first run", false}}) {
        SCOPED_TRACE(c.what);
        initCapture();
        const std::string dmr = gCurrRecName, dmw = gCurrWinName;
        // The files as the run finds them.
        Bytes startRec, startWin;
        if (c.fresh) {
            startRec = other.bytes;
            startWin = {'1', ',', '2', ',', '3', ',', '4', '\r', '\n'};
            writeOrRemove(dmr, &startRec);
            writeOrRemove(dmw, &startWin);
        } else {
            arrange(20);
            run(true);
            bool e;
            startRec = readOrEmpty(dmr, &e);
            startWin = readOrEmpty(dmw, &e);
            ASSERT_FALSE(startWin.empty());
        }
        arrange(30);
        auto op = [&] {
            run(c.fresh);
            return 1;
        };
        auto restart = [&] {
            writeOrRemove(dmr, &startRec);
            writeOrRemove(dmw, &startWin);
            alertLogStop();
            alertLogStart();
        };

        // The files the run makes when nothing fails.
        restart();
        IoFaultRun clean = ioFaultRunClean(op);
        ASSERT_TRUE(clean.returned && !clean.fired);
        bool exists;
        const Bytes wholeRec = readOrEmpty(dmr, &exists);
        const Bytes wholeWin = readOrEmpty(dmw, &exists);
        const std::vector<size_t> recEnds = recordEnds(dmr), winEnds = lineEnds(wholeWin);
        const size_t fromRec = c.fresh ? 0 : startRec.size(), fromWin = c.fresh ? 0 : startWin.size();
        ASSERT_GE(recEnds.size(), 6u) << "records enough";
        ASSERT_GE(winEnds.size() - 1, (size_t)(c.fresh ? 2 : 4)) << "window lines enough";
        EXPECT_EQ(alertLogText(), "");

        IoFaultLoop loop;
        loop.reset = restart;
        loop.op = op;
        loop.limit = 400;
        loop.judge = [&](const IoFaultRun& r) {
            const IoFaultKind kind = r.plan.kind;
            const std::string at = ioFaultDescribe(r);
            bool recThere, winThere;
            const Bytes gotRec = readOrEmpty(dmr, &recThere);
            const Bytes gotWin = readOrEmpty(dmw, &winThere);
            EXPECT_TRUE(recgenReadFile(keep) == other.bytes) << at;
            if (!r.fired) {
                EXPECT_TRUE(r.returned) << at;
                EXPECT_TRUE(gotRec == wholeRec && gotWin == wholeWin) << at;
                return !HasFailure();
            }
            const bool completed = r.returned && gotRec == wholeRec && gotWin == wholeWin;
            if (r.returned) {
                EXPECT_TRUE(completed) << at << ": returned without an alert, files not whole";
                EXPECT_EQ(r.leakedDescriptors, 0) << at;
            } else if (kind == IO_FAULT_END) {
                EXPECT_TRUE(r.killed) << at;
            } else {
                // A fatal alert.
                EXPECT_TRUE(r.exited && r.status == 0) << at;
                EXPECT_EQ(alertLogText().rfind("Exiting...\tUnexpected RecErr", 0), 0u) << at << ": " << alertLogText();
            }
            if (completed) return !HasFailure();
            // What an earlier capture left, as it was (its files are
            // cleared first), or whole records and lines of this one. On a
            // disk that has died the record that failed cannot be cut off
            // again either: a part of it may follow the whole ones.
            const bool recKept = c.fresh && recThere && gotRec == startRec;
            auto deadDisk = [&](const Bytes& got, const Bytes& whole, size_t from) {
                return kind == IO_FAULT_FAIL_ON && got.size() >= from && got.size() <= whole.size() &&
                       std::equal(got.begin(), got.end(), whole.begin());
            };
            const bool winKept = c.fresh && winThere && gotWin == startWin;
            EXPECT_TRUE(recKept || (c.fresh && !recThere) || wholePrefix(gotRec, wholeRec, recEnds, fromRec) ||
                        deadDisk(gotRec, wholeRec, fromRec))
                << at << ": recording of " << gotRec.size() << " bytes";
            EXPECT_TRUE(winKept || (c.fresh && !winThere) || wholePrefix(gotWin, wholeWin, winEnds, fromWin) ||
                        deadDisk(gotWin, wholeWin, fromWin))
                << at << ": window file of " << gotWin.size() << " bytes";
            if (recThere && !recKept && !gotRec.empty()) {
                EXPECT_FALSE(winKept) << at << ": an earlier capture's window lines with this one's records";
            }
            return !HasFailure();
        };
        for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON, IO_FAULT_END}) ioFaultEveryCall(kind, loop);
    }
}

}  // namespace
