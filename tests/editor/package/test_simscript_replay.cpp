// The frame pictures of the full-simulation import: a crop that does not lie
// on the recorded screen (a damaged crop text) gives no picture, on the
// replayed road and on the plain rebuild, instead of reading past the
// screen or asking for an impossible allocation; a crop on the screen gives
// the recording's own pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/package/simscript_replay.h"
#include "engine/demo_model.h"
#include "support/demo_writer.h"

namespace {

const int kW = 24, kH = 18;

class SimReplayCrop : public ::testing::Test {
protected:
    WrittenDemo demo;

    void SetUp() override
    {
        ASSERT_TRUE(demoWrite(demoTestDir("sim_replay"), "Replay",
                              demoCroppedOptions(4, kW, kH, 0, 0, kW, kH), &demo));
    }

    // Frame f's picture for crop, or false.
    bool frame(const PalRect& crop, int f, std::vector<unsigned char>* out)
    {
        SimReplay r;
        EXPECT_TRUE(simReplayOpen(&r, demo.dmr.c_str(), crop));
        SimPictureView view;
        bool ok = simReplayFrame(&r, gFrameData[f].baseOffset, gFrameData[f].recordOffset, &view);
        if (ok && out) {
            out->clear();
            for (int y = 0; y < crop.h; y++)
                out->insert(out->end(), view.origin + y * view.stride, view.origin + y * view.stride + crop.w * 3);
        }
        simReplayClose(&r);
        return ok;
    }
};

TEST_F(SimReplayCrop, CropOffTheScreenGivesNoPicture)
{
    const PalRect crops[] = {
        {0, 0, -5, 10},       // negative width: once a request for all of memory
        {0, 0, 10, -1},
        {-1, 0, 10, 10},
        {0, -3, 10, 10},
        {20, 0, 10, 10},      // past the right edge: once read beyond each row
        {0, 10, 24, 9},       // past the bottom: once read beyond the screen
        {0, 0, kW + 1, kH},
    };
    for (const PalRect& c : crops) {
        for (int f = 0; f < 4; f++)
            EXPECT_FALSE(frame(c, f, nullptr)) << c.x << "," << c.y << "," << c.w << "," << c.h << " frame " << f;
    }
}

TEST_F(SimReplayCrop, CropOnTheScreenGivesTheRecordedPixels)
{
    const PalRect crops[] = {{0, 0, kW, kH}, {2, 3, 20, 14}, {23, 17, 1, 1}};
    for (const PalRect& c : crops) {
        for (int f = 0; f < 4; f++) {
            std::vector<unsigned char> got;
            ASSERT_TRUE(frame(c, f, &got)) << f;
            const std::vector<unsigned char>& pic = demo.rec.pictures[f];
            std::vector<unsigned char> want;
            for (int y = 0; y < c.h; y++)
                want.insert(want.end(), pic.begin() + ((y + c.y) * kW + c.x) * 3,
                            pic.begin() + ((y + c.y) * kW + c.x + c.w) * 3);
            EXPECT_EQ(got, want) << c.x << "," << c.y << " frame " << f;
        }
    }
}

}  // namespace
