// Flow data: the exact bytes of small demos, and demos the format cannot
// carry refused before anything is written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/demo_model.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/row_pool.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace {

// Fills the global demo tables with a small hand-made demo, has writeFlowDataTmpFile turn them
// into a file, and checks the bytes or the refusal. Texts end in a 0xFE separator, so an empty one
// is just that byte, and numbers are padded to five characters. SetUp prepares the folder, the
// path globals, the alert log and the demo before each test, which may then alter the tables
// before it runs the writer.
const std::string S = "\xFE";

std::string gDir;

std::string flowPath() { return gDir + "/Demos/Flow/tmpFlowDat.tmp"; }

void addInstr(int frame, int target, int type, int l, int t, int r, int b)
{
    // Appends in call order, not frame order, so the writer has to pick out each frame's
    // instructions itself.
    gInstrData[gInstrCount++] = InstrRecord{frame, target, type, l, t, r, b};
}

// Five frames with the cases worth pinning down; crop origin (10, 20).
void smallDemo()
{
    demoInitDatastores();
    gCropSize[0] = 10;
    gCropSize[1] = 20;
    gCropSize[2] = 100;
    gCropSize[3] = 80;
    gFrameCount = 5;
    for (int f = 0; f < 5; f++) gFrameData[f] = FrameRecord{0, f, 0, 0, 0, DEMO_NONE, DEMO_NONE};
    gFrameData[1].nameText = demoStoreNewTextValue("Start");
    gFrameData[1].noteText = demoStoreNewTextValue("Hi there");
    gFrameData[1].noteX = 5;
    gFrameData[1].noteY = 6;
    gInstrCount = 0;
    addInstr(1, -1, 'L', 8, 20, 50, 40);     // reaches left of the crop
    addInstr(3, -1, 'T', 891, 0, 0, 0);
    // A wait keeps its length in the left field, and the writer passes it on without taking off
    // the crop origin: 891 stays 00891.
    addInstr(2, 0, 'K', 0, 0, 0, 0);         // any key
    addInstr(4, -1, 'U', -5, 30, 60, 70);    // last frame: target N; an up-click loses its box
    // Frame 3's second instruction comes after frame 4's in the table. Less the origin (10, 20)
    // its box becomes 0, 0, 99, 79.
    addInstr(3, 1, 'M', 10, 20, 109, 99);
}

class FlowData : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDir = demoTestDir("flow");
        std::filesystem::create_directories(gDir + "/Demos/Flow");
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", gDir.c_str());
        snprintf(gCurrDemoName, DEMO_PATH_BYTES, "Flow");
        pkgTestUseAlertLog(gDir);
        smallDemo();
    }
};

TEST_F(FlowData, SmallDemoGoldenBytes)
{
    InstrRecord before[8];
    memcpy(before, gInstrData, sizeof before);
    ASSERT_EQ(writeFlowDataTmpFile(), 0);
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);
    std::string want = S +
        // frame 0: nothing, default note position, no instructions
        S + S + "99999" + "99999" + "00000" + S +
        // frame 1
        "Start" + S + "Hi there" + S + "00005" + "00006" + "00001" + S +
        "00002" + "00076" + "-0002" + "00000" + "00040" + "00020" + S +
        // frame 2
        S + S + "99999" + "99999" + "00001" + S +
        "00000" + "00075" + "00000" + "00000" + "00000" + "00000" + S +
        // frame 3: instructions in table order
        S + S + "99999" + "99999" + "00002" + S +
        "00004" + "00084" + "00891" + "00000" + "00000" + "00000" + S +
        "00001" + "00077" + "00000" + "00000" + "00099" + "00079" + S +
        // frame 4: target -1 of the last frame is N
        S + S + "99999" + "99999" + "00001" + S +
        "00005" + "00085" + "00000" + "00000" + "00000" + "00000" + S;
    std::vector<unsigned char> got = pkgTestRead(flowPath());
    EXPECT_EQ(std::string(got.begin(), got.end()), want);
    EXPECT_EQ(memcmp(before, gInstrData, sizeof before), 0) << "the table must not change";
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(FlowData, RefusesWhatTheFormatCannotCarry)
{
    // Each change breaks one rule: five characters hold -9999 to 99999, 99999 already means the
    // default note position, and 0xFE would read as a separator. The box case stores left = -9990,
    // which becomes -10000 once the crop origin 10 is taken off. The name literal is split after
    // \xFE because the b would otherwise be read as another hex digit.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* inAlert;
    } cases[] = {
        {"0xFE in a name", [] { gFrameData[2].nameText = demoStoreNewTextValue("a\xFE" "b"); }, "Frame #2"},
        {"0xFE in a note", [] { gFrameData[3].noteText = demoStoreNewTextValue("\xFE"); }, "Frame #3"},
        {"note x too wide", [] { gFrameData[0].noteX = 100000; }, "Frame #0"},
        {"note x that reads as default", [] { gFrameData[0].noteY = 99999; }, "Frame #0"},
        {"note x too negative", [] { gFrameData[4].noteX = -10000; }, "Frame #4"},
        {"rectangle far left of the crop", [] { gInstrData[0].left = 10 - 10000; }, "Frame #1"},
        {"wait too long", [] { gInstrData[1].left = 100000; }, "Frame #3"},
        {"target too wide", [] { gInstrData[2].target = 123456; }, "Frame #2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the demo so that the previous case's damage is gone and one fault is left to
        // report.
        smallDemo();
        pkgTestUseAlertLog(gDir);
        remove(flowPath().c_str());
        c.spoil();
        EXPECT_LT(writeFlowDataTmpFile(), 0);
        EXPECT_LT(gProgressDecaPercent.load(), 0);
        EXPECT_FALSE(pkgTestExists(flowPath())) << "nothing may be written";
        std::vector<std::string> alerts = pkgTestAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].rfind("Package Fail\t", 0), 0u);
        EXPECT_NE(alerts[0].find(c.inAlert), std::string::npos) << alerts[0];
    }
}

TEST_F(FlowData, LimitsThemselvesAreWritten)
{
    gFrameData[0].noteX = 99998;
    gFrameData[0].noteY = -9999;
    gInstrData[1].left = 99999;
    ASSERT_EQ(writeFlowDataTmpFile(), 0);
    std::vector<unsigned char> got = pkgTestRead(flowPath());
    std::string s(got.begin(), got.end());
    // Frame 0 starts after three separators: the leading one, the empty name's and the empty
    // note's. Then come x, y and the instruction count 0, 15 characters together.
    EXPECT_EQ(s.substr(3, 15), "99998-999900000");
    // Target 4, type 84 ('T') and the wait, run together.
    EXPECT_NE(s.find("000040008499999"), std::string::npos);
}

}  // namespace
