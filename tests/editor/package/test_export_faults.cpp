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
        {"Tolvex script", runTolvex, "", {"DemoFlow.txt", "DemoStack.qtk"}, true, true, prepareAsSet, writeTolvex},
        {"full simulation script", runFullSim, "", {"FullSimGen.txt"}, true, false},
        {"HTML5 page", runHtml5, "Demo_Packages/Trip Demo", {pkg + ".html"}, true, false, prepareAsSet,
         finishHtml5},
        {"demo guide", runGuide, "Demo_Guides/Trip Demo", {pkg + ".html"}, false, false},
        {"PNG export", runPngExport, "", {"export/+DemoData.txt", "export/000000.png", "export/000001.png",
                                         "export/000002.png"},
         false, false, openPngExport, exportPngs},
    };
    return kinds;
}

const std::vector<Row>& rows()
{
    static const std::vector<Row> all = rowsOf(exportKinds());
    return all;
}

class ExportFaults : public OutputFaults, public ::testing::WithParamInterface<size_t> {};

TEST_P(ExportFaults, EveryFailingFileCallIsSaidAndLeavesNoBrokenOutput)
{
    const Row& row = rows()[GetParam()];
    loopOver(exportKinds()[row.kind], row.fault, row.step);
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportFaults, ::testing::Range((size_t)0, rows().size()),
                         [](const auto& info) { return rowName(exportKinds(), rows()[info.param]); });

// Every output goes to the disk before it takes its name, and the name
// after: at least two syncs for each.
TEST_F(OutputFaults, EveryExportSyncsItsOutputsAroundTheirRenames)
{
    std::vector<Kind> kinds = exportKinds();
    kinds.push_back({"standard package", runStandard, "Demo_Packages/Trip Demo", {}, false, false});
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
