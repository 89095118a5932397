// The fixture of the full-simulation script tests: a demo over a generated
// recording in a folder of its own, with the crop the whole screen, and the
// helpers that write a script and read the tables back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/frame_table_edits.h"
#include "editor/package/simscript_screens.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/instr_compare.h"
#include "support/package_screen_test.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<unsigned char> Bytes;

inline std::vector<InstrRecord> instructions()
{
    return std::vector<InstrRecord>(gInstrData, gInstrData + gInstrCount);
}

inline std::string textOf(int64_t slot)
{
    char text[DEMO_TEXT_BYTES];
    if (demoGetTextValue((int)slot, text) != 0) return "<none>";
    return text;
}

std::string fileText(const std::string& path)
{
    Bytes b = pkgTestRead(path);
    return std::string(b.begin(), b.end());
}

class SimScript : public ::testing::Test {
public:
    std::string dir;
    WrittenDemo d;

    void SetUp() override
    {
        dir = packageTestFolder("simscript");
    }
    void TearDown() override
    {
        screenWaitFor([] { return gProgressDecaPercent == 1000 || gProgressDecaPercent < 0; }, kScreenDeadlineMs);
        pal_TestDetach();
        pal_DisableAllTimers();
    }

    // A demo over the given recording, crop = the whole screen, frame i on
    // record i, no notes; instructions are set by the caller.
    void writeDemo(const GenRecording& rec)
    {
        d.name = "Sim";
        d.folder = dir + "/Demos/Sim/";
        d.dmr = d.folder + "Sim.DMR";
        d.dmw = d.folder + "Sim.DMW";
        d.dmd = d.folder + "Sim.DMD";
        d.rec = rec;
        fs::create_directories(d.folder);
        ASSERT_TRUE(recgenWriteFile(rec, d.dmr));
        ASSERT_TRUE(pkgTestWrite(d.dmw, {'0', ',', '0', ',', '6', '4', ',', '4', '8', '\r', '\n'}));
        DemoWriterOptions opt;
        opt.cropX = opt.cropY = 0;
        opt.cropW = rec.width;
        opt.cropH = rec.height;
        demoFillTables(rec, opt);
        for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
        gInstrCount = 0;
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Sim");
    }

    // Every record a full picture of its own: no click pattern shows
    // anywhere but where it was recorded.
    void writeDistinctDemo(int frames)
    {
        std::vector<RecGenStep> steps;
        for (int i = 1; i < frames; i++) {
            RecGenStep s;
            s.kind = RECGEN_FULL;
            s.seed = 100 + (uint32_t)i;
            steps.push_back(s);
        }
        writeDemo(recgenBuild(64, 48, steps));
    }

    void save() { ASSERT_EQ(demoSaveDataFile(d.dmd.c_str()), 1); }

    // Five distinct frames with a click on frame 0 and a note on frame 1,
    // saved; the data file's bytes, which a refused script must leave alone.
    Bytes writeSavedDemo()
    {
        writeDistinctDemo(5);
        gInstrData[gInstrCount++] = {0, -1, 'L', 1, 1, 5, 5};
        gFrameData[1].noteText = demoStoreNewTextValue("kept");
        save();
        return pkgTestRead(d.dmd);
    }
    void writeScript(const std::string& text) { ASSERT_TRUE(pkgTestWrite(d.folder + "FullSimGen.txt", Bytes(text.begin(), text.end()))); }
    std::string script() { return fileText(d.folder + "FullSimGen.txt"); }
    void reload() { ASSERT_EQ(demoLoadDataFile(d.dmd.c_str()), 1); }
};

}  // namespace
