// The standard and Keynote packages and the Tolvex script, which share the
// packaging preparation, with each of their file calls failing in turn.
#include "output_faults_fixture.h"

namespace {

using namespace outfaults;

TEST_F(OutputFaults, EveryFailingFileCallOfPackagingIsSaidAndLeavesNoBrokenOutput)
{
    const std::string pkg = kPackage;
    const std::vector<Kind> kinds = {
        {"standard package", runStandard, "Demo_Packages/Trip Demo", {pkg + " MacOSX", pkg + " Windows.exe"}, true,
         false},
        {"Keynote package", runKeynote, "Demo_Keynotes/Trip Demo", {pkg + " MacOSX", pkg + " Windows.exe"}, false,
         false},
        {"Tolvex script", runTolvex, "", {"DemoFlow.txt", "DemoStack.qtk"}, true, true},
    };
    for (const Kind& k : kinds) loopOver(k);
}

}  // namespace
