// Each operation that changes the demo folder with its n-th file call failing
// (once, or from then on), for every n: it ends in its alert, an error code or
// its fatal alert, or it did all its work; it never returns with a descriptor
// open; and after the next start-up's clean-up the demo folder is as before
// or as after the operation, every file of the author's byte for byte.
#include "crash_fixture.h"

using namespace libtest;

namespace {

class FailEveryCall : public CrashTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailEveryCall, ItSaysSoAndLeavesTheFolderSound)
{
    failEveryCall(row(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Operations, FailEveryCall,
                         ::testing::Values("Copy", "Paste", "Cut", "Combine", "Rename", "Delete",
                                           "SaveDataFile", "NameCapture", "NameCaptureOtherDisk",
                                           "StartUpCleanUp"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
