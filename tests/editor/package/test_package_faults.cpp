// The standard and Keynote packages, from the preparation to the wrapped
// files, with each of their file calls failing in turn.
#include "output_faults_fixture.h"

namespace {

using namespace outfaults;

const std::vector<Kind>& packageKinds()
{
    static const std::string pkg = kPackage;
    static const std::vector<Kind> kinds = {
        {"standard package", runStandard, "Demo_Packages/Trip Demo", {pkg + " MacOSX", pkg + " Windows.exe"}, true,
         false, prepareForStandard, finishPackage},
        {"Keynote package", runKeynote, "Demo_Keynotes/Trip Demo", {pkg + " MacOSX", pkg + " Windows.exe"}, false,
         false, prepareForKeynote, finishPackage},
    };
    return kinds;
}

// One test for each kind and each way of failing (one call, or every call
// from it on), so that they can run side by side.
class PackageFaults : public OutputFaults, public ::testing::WithParamInterface<size_t> {};

TEST_P(PackageFaults, EveryFailingFileCallIsSaidAndLeavesNoBrokenOutput)
{
    loopOver(packageKinds()[GetParam() / 2], GetParam() % 2 == 0 ? IO_FAULT_FAIL : IO_FAULT_FAIL_ON);
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageFaults, ::testing::Range((size_t)0, 2 * packageKinds().size()),
                         [](const auto& info) {
                             std::string name = packageKinds()[info.param / 2].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name + (info.param % 2 == 0 ? "_fail" : "_fail_on");
                         });

}  // namespace
