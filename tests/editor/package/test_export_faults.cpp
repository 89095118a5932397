// The Tolvex script (with the packaging preparation before it), the full
// simulation script, the HTML5 page, the demo guide and the PNG export with
// each of their file calls failing in turn.
#include "output_faults_fixture.h"

namespace {

using namespace outfaults;

TEST_F(OutputFaults, EveryFailingFileCallOfTheExportsIsSaidAndLeavesNoBrokenOutput)
{
    const std::string pkg = kPackage;
    const std::vector<Kind> kinds = {
        {"Tolvex script", runTolvex, "", {"DemoFlow.txt", "DemoStack.qtk"}, true, true},
        {"full simulation script", runFullSim, "", {"FullSimGen.txt"}, true, false},
        {"HTML5 page", runHtml5, "Demo_Packages/Trip Demo", {pkg + ".html"}, true, false},
        {"demo guide", runGuide, "Demo_Guides/Trip Demo", {pkg + ".html"}, false, false},
        {"PNG export", runPngExport, "", {"export/+DemoData.txt", "export/000000.png", "export/000001.png",
                                         "export/000002.png"},
         false, false},
    };
    for (const Kind& k : kinds) loopOver(k);
}

// Every output goes to the disk before it takes its name, and the name
// after: at least two syncs for each.
TEST_F(OutputFaults, EveryExportSyncsItsOutputsAroundTheirRenames)
{
    const std::string pkg = kPackage;
    const std::vector<Kind> kinds = {
        {"Tolvex script", runTolvex, "", {"DemoFlow.txt", "DemoStack.qtk"}, true, true},
        {"full simulation script", runFullSim, "", {"FullSimGen.txt"}, true, false},
        {"HTML5 page", runHtml5, "Demo_Packages/Trip Demo", {pkg + ".html"}, true, false},
        {"demo guide", runGuide, "Demo_Guides/Trip Demo", {pkg + ".html"}, false, false},
        {"PNG export", runPngExport, "", {"export/+DemoData.txt", "export/000000.png", "export/000001.png",
                                         "export/000002.png"},
         false, false},
        {"standard package", runStandard, "Demo_Packages/Trip Demo", {}, false, false},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        seed(k);
        const long before = pal_TestSyncCount();
        ASSERT_EQ(k.run(), (int)DONE);
        // The package's files are named by the platform; it makes at least one.
        const long outputs = k.outputs.empty() ? 1 : (long)k.outputs.size();
        EXPECT_GE(pal_TestSyncCount() - before, 2 * outputs);
    }
}

}  // namespace
