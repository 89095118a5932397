// Shared set-up of the abstraction tests: a fresh working folder whose
// TempCapture pair holds a recording built from solid-colour steps, and
// small builders for the steps the tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/capture/abstract.h"
#include "editor/editor_globals.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "support/alert_log.h"
#include "support/demo_writer.h"
#include "support/recgen.h"

namespace abstractfix {

const int kGrey = 0x808080;   // background: colour sum 384

inline RecGenStep paint(int x, int y, int w, int h, int colour, int64_t time, int mx = 0,
                        int my = 0) {
    RecGenStep s;
    s.kind = RECGEN_CHANGE;
    s.x = x, s.y = y, s.w = w, s.h = h;
    s.colour = colour;
    s.timeMs = time;
    s.mouseX = mx, s.mouseY = my;
    return s;
}

inline RecGenStep texture(int x, int y, int w, int h, uint32_t seed, int64_t time, int mx = 0,
                          int my = 0) {
    RecGenStep s = paint(x, y, w, h, -1, time, mx, my);
    s.seed = seed;
    return s;
}

// A full record of one colour: everything painted before changes at once.
inline RecGenStep reset(int colour, int64_t time, int mx = 0, int my = 0) {
    RecGenStep s;
    s.kind = RECGEN_FULL;
    s.colour = colour;
    s.timeMs = time;
    s.mouseX = mx, s.mouseY = my;
    return s;
}

inline RecGenStep click(int mx, int my, int64_t time) {
    RecGenStep s;
    s.kind = RECGEN_CLICK;
    s.mouseX = mx, s.mouseY = my;
    s.timeMs = time;
    return s;
}

class AbstractTest : public ::testing::Test {
protected:
    std::string dir, recPath, winPath;

    void SetUp() override {
        alertLogStart();
        dir = demoTestDir("abstract");
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
        recPath = dir + "/TempCapture.DMR";
        winPath = dir + "/TempCapture.DMW";
        snprintf(gCurrRecName, sizeof gCurrRecName, "%s", recPath.c_str());
        snprintf(gCurrWinName, sizeof gCurrWinName, "%s", winPath.c_str());
        remove(recPath.c_str());
        remove(winPath.c_str());
        gFrameSize[0] = -1;
        gFrameCount = 0;
        gInstrCount = 0;
    }
    void TearDown() override { alertLogStop(); }

    // Writes the recording (first record a solid background) and loads it
    // as screen 30's worker does; the crop is guessed from winLines.
    GenRecording load(int W, int H, const std::vector<RecGenStep>& steps,
                      const std::string& winLines = "", int background = kGrey) {
        GenRecording g = recgenBuild(W, H, steps, false, 1, background);
        EXPECT_TRUE(recgenWriteFile(g, recPath));
        if (!winLines.empty()) writeFile(winPath, winLines);
        gFrameSize[0] = -1;
        getCropBestGuessAndLoadFramesToMem();
        return g;
    }

    static void writeFile(const std::string& path, const std::string& text) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    static std::vector<int> frameNumbers() {
        std::vector<int> out;
        for (int i = 0; i < gFrameCount; i++) out.push_back((int)gFrameData[i].frameNumber);
        return out;
    }
    static std::string types() {
        std::string out;
        for (int i = 0; i < gInstrCount; i++) out += (char)gInstrData[i].type;
        return out;
    }
    static std::string text(int64_t slot) {
        char out[DEMO_TEXT_BYTES];
        if (demoGetTextValue((int)slot, out) != 0) return "<none>";
        return out;
    }
};

}  // namespace abstractfix
