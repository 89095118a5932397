// The Tolvex script (with the packaging preparation before it), the full
// simulation script, the HTML5 page, the demo guide and the PNG export with
// each of their file calls failing in turn.
#include "output_faults_fixture.h"

namespace {

using namespace outfaults;

const std::vector<Kind>& exportKinds()
{
    static const std::string pkg = kPackage;
    static const std::vector<Kind> kinds = {
        {"Tolvex script", runTolvex, "", {"DemoFlow.txt", "DemoStack.qtk"}, true, true},
        {"full simulation script", runFullSim, "", {"FullSimGen.txt"}, true, false},
        {"HTML5 page", runHtml5, "Demo_Packages/Trip Demo", {pkg + ".html"}, true, false},
        {"demo guide", runGuide, "Demo_Guides/Trip Demo", {pkg + ".html"}, false, false},
        {"PNG export", runPngExport, "", {"export/+DemoData.txt", "export/000000.png", "export/000001.png",
                                         "export/000002.png"},
         false, false},
    };
    return kinds;
}

// One test for each kind and each way of failing (one call, or every call
// from it on), so that they can run side by side.
class ExportFaults : public OutputFaults, public ::testing::WithParamInterface<size_t> {};

TEST_P(ExportFaults, EveryFailingFileCallIsSaidAndLeavesNoBrokenOutput)
{
    loopOver(exportKinds()[GetParam() / 2], {GetParam() % 2 == 0 ? IO_FAULT_FAIL : IO_FAULT_FAIL_ON});
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportFaults, ::testing::Range((size_t)0, 2 * exportKinds().size()),
                         [](const auto& info) {
                             std::string name = exportKinds()[info.param / 2].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name + (info.param % 2 == 0 ? "_fail" : "_fail_on");
                         });

}  // namespace
