// Each operation that changes the demo folder, ended as a kill would end it
// before its 1st, 2nd, ... file call until it completes: after the next
// start-up's clean-up every demo is listed under exactly one name with its
// bytes, the operation is done or not done, and nothing else is left. The
// clean-up itself, ended at every step over leftovers of every kind, is
// finished by the next one.
#include "crash_fixture.h"

using namespace libtest;

namespace {

struct Case {
    const char* row;
    CallPart part;
};

// A paste, which makes a thousand calls, and the clean-up over leftovers
// of every kind, whose every run is long, in parts, so that no test holds
// the program's time alone.
std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const char* row : {"Copy", "Paste", "Cut", "Combine", "Rename", "Delete", "SaveDataFile", "NameCapture",
                            "NameCaptureOtherDisk", "StartUpCleanUp"}) {
        const std::string name = row;
        if (name == "Paste") {
            for (CallPart part : {CallPart{1, 350}, CallPart{351, 700}, CallPart{701, 0}})
                out.push_back({row, part});
        } else if (name == "StartUpCleanUp") {
            for (CallPart part : {CallPart{1, 100}, CallPart{101, 200}, CallPart{201, 0}})
                out.push_back({row, part});
        } else {
            out.push_back({row, {}});
        }
    }
    return out;
}

std::string caseName(const Case& c)
{
    return c.row + partName(c.part);
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << caseName(c);
}

class KillEveryStep : public CrashTest, public ::testing::WithParamInterface<Case> {};

TEST_P(KillEveryStep, TheNextStartUpFindsItDoneOrNotDone)
{
    const Case& c = GetParam();
    killAtEveryStep(row(c.row), c.part);
}

INSTANTIATE_TEST_SUITE_P(Operations, KillEveryStep, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
