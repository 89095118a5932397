// The standard and Keynote packages, from the preparation to the wrapped
// files, with each of their file calls failing in turn.
#include "output_faults_fixture.h"

namespace {

using namespace outfaults;

// Spreads the two package kinds into one parameterised test. rowsOf() expands packageKinds() into
// rows of kind, fault and step, and a test's parameter is an index into rows(). Since row.kind in
// turn indexes packageKinds(), both tables are built once and stay fixed.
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

const std::vector<Row>& rows()
{
    static const std::vector<Row> all = rowsOf(packageKinds());
    return all;
}

class PackageFaults : public OutputFaults, public ::testing::WithParamInterface<size_t> {};

TEST_P(PackageFaults, EveryFailingFileCallIsSaidAndLeavesNoBrokenOutput)
{
    const Row& row = rows()[GetParam()];
    loopOver(packageKinds()[row.kind], row.fault, row.step);
}

// The range excludes its end, so the last parameter is rows().size() - 1; the cast gives both ends
// one type.
INSTANTIATE_TEST_SUITE_P(Packages, PackageFaults, ::testing::Range((size_t)0, rows().size()),
                         [](const auto& info) { return rowName(packageKinds(), rows()[info.param]); });

}  // namespace
