// The standard and Keynote packages, from the preparation to the wrapped
// files, with each of their file calls failing in turn.
#include "output_faults_fixture.h"

namespace {

using namespace outfaults;

TEST_F(OutputFaults, EveryFailingFileCallOfThePackagesIsSaidAndLeavesNoBrokenOutput)
{
    const std::string pkg = kPackage;
    const std::vector<Kind> kinds = {
        {"standard package", runStandard, "Demo_Packages/Trip Demo", {pkg + " MacOSX", pkg + " Windows.exe"}, true,
         false},
        {"Keynote package", runKeynote, "Demo_Keynotes/Trip Demo", {pkg + " MacOSX", pkg + " Windows.exe"}, false,
         false},
    };
    for (const Kind& k : kinds) loopOver(k);
}

}  // namespace
