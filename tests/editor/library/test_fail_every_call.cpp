// Each operation that changes the demo folder with its n-th file call failing
// (once, or from then on), for every n: it ends in its alert, an error code or
// its fatal alert, or it did all its work; it never returns with a descriptor
// open; and after the next start-up's clean-up the demo folder is as before
// or as after the operation, every file of the author's byte for byte.
#include "crash_fixture.h"

using namespace libtest;

namespace {

struct Case {
    const char* row;
    IoFaultKind kind;
    CallPart part;
};

// Each operation once per kind of fault; a paste, which makes a thousand
// calls, in parts, so that no test holds the program's time alone.
std::vector<Case> cases()
{
    std::vector<Case> out;
    for (IoFaultKind kind : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON})
        for (const char* row : {"Copy", "Paste", "Cut", "Combine", "Rename", "Delete", "SaveDataFile",
                                "NameCapture", "NameCaptureOtherDisk", "StartUpCleanUp"}) {
            if (std::string(row) != "Paste") {
                out.push_back({row, kind, {}});
                continue;
            }
            for (CallPart part : {CallPart{1, 350}, CallPart{351, 700}, CallPart{701, 0}})
                out.push_back({row, kind, part});
        }
    return out;
}

std::string caseName(const Case& c)
{
    return std::string(c.row) + (c.kind == IO_FAULT_FAIL ? "_Fail" : "_FailOn") + partName(c.part);
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << caseName(c);
}

class FailEveryCall : public CrashTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FailEveryCall, ItSaysSoAndLeavesTheFolderSound)
{
    const Case& c = GetParam();
    failEveryCall(row(c.row), {c.kind}, c.part);
}

INSTANTIATE_TEST_SUITE_P(Operations, FailEveryCall, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
