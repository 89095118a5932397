// The start-up finishing a capture's naming that the editor ended part way:
// from every state the naming's record can leave, on one disk and with the
// demos folder on another (a rename between it and the editor's folder
// fails, and files are copied), the start-up ended or failing at every
// call still leaves the next one a state it brings to one whole end: the
// demo named and placed, or the capture's recording back where capture left
// it, nothing else. And a failing repair is said once and holds the name.
#include <climits>

#include "../library/crash_fixture.h"
#include "engine/own_record.h"

using namespace libtest;

namespace {

class NameCaptureRecover : public CrashTest {
protected:
    enum Left { STAGING_EMPTY, DATA_IN, RECORDING_IN, WHOLE, COPY_CUT_SHORT, COPY_BACK_CUT_SHORT, PLACED };

    Bytes dmr, dmw, dmd;   // the capture's recording and window file, the abstracted data file

    CrashRow leftRow(Left left, bool otherDisk)
    {
        CrashRow r;
        r.setup = [this, left] {
            for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
            authorsDemo("Keep", 1);
            dmr = readBytes(demoFile("Keep", ".DMR"));
            dmw = readBytes(demoFile("Keep", ".DMW"));
            dmd = readBytes(demoFile("Keep", ".DMD"));
            const std::string capR = dir + "/TempCapture.DMR", capW = dir + "/TempCapture.DMW";
            ASSERT_TRUE(writeFile(capR, dmr) && writeFile(capW, dmw));
            OwnRecord record;
            const char* keys[1] = {"Named"};
            ASSERT_EQ(ownRecordBegin(&record, gDemoFilePath, OWN_OP_NAME_CAPTURE, keys), 1);
            const std::string staging = demoDir("Named") + ".part", in = staging + "/Named";
            fs::create_directories(staging);
            if (left == STAGING_EMPTY) return;
            ASSERT_TRUE(writeFile(in + ".DMD", dmd));
            const Bytes half(dmr.begin(), dmr.begin() + dmr.size() / 2);
            switch (left) {
            case RECORDING_IN:
                fs::rename(capR, in + ".DMR");
                break;
            case WHOLE:
            case PLACED:
                fs::rename(capR, in + ".DMR");
                fs::rename(capW, in + ".DMW");
                if (left == PLACED) fs::rename(staging, demoDir("Named"));
                break;
            case COPY_CUT_SHORT:
                ASSERT_TRUE(writeFile(in + ".DMR", half));
                break;
            case COPY_BACK_CUT_SHORT:
                ASSERT_TRUE(writeFile(in + ".DMR", dmr) && writeFile(capR, half));
                break;
            default:
                break;
            }
        };
        const std::string cross = otherDisk ? dir + "/Demos/" : "";
        r.prepare = [cross] { ioFaultCrossDevice(cross); };
        r.op = [] {
            libRemoveLeftovers();
            return 1;
        };
        r.mustFinish = true;
        r.inProcess = true;
        const bool finished = left == WHOLE || left == PLACED;
        r.checkDone = [this, finished](const Tree&, const Tree& d) {
            std::set<std::string> top;
            for (const auto& e : d) top.insert(e.first.substr(0, e.first.find('/', e.first.find('/') + 1)));
            if (finished) {
                EXPECT_EQ(listedDemos(), (std::set<std::string>{"Keep", "Named"}));
                ASSERT_TRUE(d.count("Demos/Named/Named.DMR") && d.count("Demos/Named/Named.DMW"));
                EXPECT_TRUE(d.at("Demos/Named/Named.DMR") == dmr && d.at("Demos/Named/Named.DMW") == dmw &&
                            d.at("Demos/Named/Named.DMD") == dmd);
                EXPECT_FALSE(d.count("TempCapture.DMR") || d.count("TempCapture.DMW"));
            } else {
                EXPECT_EQ(listedDemos(), std::set<std::string>{"Keep"});
                ASSERT_TRUE(d.count("TempCapture.DMR") && d.count("TempCapture.DMW"));
                EXPECT_TRUE(d.at("TempCapture.DMR") == dmr && d.at("TempCapture.DMW") == dmw);
                EXPECT_FALSE(d.count("Demos/Named/") || d.count("Demos/Named.part/"));
            }
            for (const auto& e : d) EXPECT_EQ(e.first.find(".vt-"), std::string::npos) << e.first;
        };
        return r;
    }

    static bool writeFile(const std::string& path, const Bytes& b)
    {
        std::ofstream f(path, std::ios::binary);
        f.write((const char*)b.data(), (std::streamsize)b.size());
        return (bool)f;
    }
};

// Each state the naming can leave, on one disk and with the demos folder on
// another: a test of its own, so that the states' loops spread over shards.
struct Case {
    int left;
    bool otherDisk;
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (bool otherDisk : {false, true})
        for (int left = 0; left <= 6; left++) out.push_back({left, otherDisk});
    return out;
}

std::string caseName(const Case& c)
{
    const char* names[] = {"StagingEmpty", "DataIn", "RecordingIn", "Whole", "CopyInCutShort",
                           "CopyBackCutShort", "Placed"};
    return std::string(names[c.left]) + (c.otherDisk ? "_OtherDisk" : "");
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << caseName(c);
}

class NameCaptureRecoverFrom : public NameCaptureRecover, public ::testing::WithParamInterface<Case> {
protected:
    CrashRow caseRow() { return leftRow((Left)GetParam().left, GetParam().otherDisk); }
};

TEST_P(NameCaptureRecoverFrom, TheStartUpKilledFinishingANamingIsFinishedByTheNext)
{
    killAtEveryStep(caseRow());
}

TEST_P(NameCaptureRecoverFrom, TheStartUpFailingOnANamingLeavesItForTheNext)
{
    failEveryCall(caseRow());
}

INSTANTIATE_TEST_SUITE_P(LeftStates, NameCaptureRecoverFrom, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return caseName(info.param); });

// A repair that cannot be made (the recording cannot go back: its place is
// a folder) is said once, naming the demo, and left for the next start.
TEST_F(NameCaptureRecover, ARepairThatFailsIsSaidOnceAndLeftForTheNextStart)
{
    const CrashRow r = leftRow(RECORDING_IN, false);
    r.setup();
    ASSERT_FALSE(HasFailure());
    fs::create_directories(dir + "/TempCapture.DMR/x");
    const Tree was = tree();
    const size_t mark = alertLogText().size();
    libRemoveLeftovers();
    EXPECT_EQ(alertLogText().substr(mark),
              "Demos Not Repaired\tVantorile ended in the middle of changing these demos, and they "
              "could not be set right now; they are left as they are, set right when Vantorile starts "
              "again, and not opened until then: 'Named'\n");
    EXPECT_TRUE(tree() == was) << treeDiff(tree(), was);
    fs::remove_all(dir + "/TempCapture.DMR");
    libRemoveLeftovers();
    EXPECT_TRUE(readBytes(dir + "/TempCapture.DMR") == dmr);
    EXPECT_FALSE(exists(demoDir("Named") + ".part"));
}

}  // namespace
