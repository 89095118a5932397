// Each operation that changes the demo folder, ended as a kill would end it
// before its 1st, 2nd, ... file call until it completes: after the next
// start-up's clean-up every demo is listed under exactly one name with its
// bytes, the operation is done or not done, and nothing else is left. The
// clean-up itself, ended at every step over leftovers of every kind, is
// finished by the next one.
#include "crash_fixture.h"

using namespace libtest;

namespace {

class KillEveryStep : public CrashTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KillEveryStep, TheNextStartUpFindsItDoneOrNotDone)
{
    killAtEveryStep(row(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Operations, KillEveryStep,
                         ::testing::Values("Copy", "Paste", "Cut", "Combine", "Rename", "Delete",
                                           "SaveDataFile", "NameCapture", "NameCaptureOtherDisk",
                                           "StartUpCleanUp"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
