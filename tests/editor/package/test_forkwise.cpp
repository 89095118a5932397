// Forkwise branching: clicks copied, with their destinations, to exactly the
// candidate frames that look the same inside the click's rectangle; repeated
// clicks dropped; highlighted buttons compared before the highlight; the
// thresholds of the picture and overlap tests; the saved demo stays sound;
// and the screen from the demo start screen and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/package/forkwise.h"
#include "editor/screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_checker.h"
#include "support/demo_writer.h"
#include "support/instr_compare.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<unsigned char> Bytes;

// Screen 40 x 30, crop 36 x 28 at (2, 1); rectangles in screen pixels.
const int kScreenW = 40, kScreenH = 30;
const int kBg = 0x202020;
struct Box {
    int left, top, right, bottom;
};
const Box kButton = {6, 6, 16, 11};   // compared: x 6..15, y 6..10 (50 pixels, 10 may differ)
const Box kGreen = {22, 16, 32, 21};
const Box kCorner = {34, 2, 38, 5};

RecGenStep paint(int x, int y, int w, int h, int colour)
{
    RecGenStep s;
    s.x = x, s.y = y, s.w = w, s.h = h, s.colour = colour;
    return s;
}

RecGenStep paint(const Box& b, int colour)
{
    return paint(b.left, b.top, b.right - b.left, b.bottom - b.top, colour);
}

InstrRecord instr(int frame, int target, int type, const Box& b)
{
    return {frame, target, type, b.left, b.top, b.right, b.bottom};
}

InstrRecord wait(int frame, int ms)
{
    return {frame, -1, 'T', ms, 0, 0, 0};
}

std::vector<InstrRecord> instructionsFrom(int first)
{
    return std::vector<InstrRecord>(gInstrData + first, gInstrData + gInstrCount);
}

class Forkwise : public ::testing::Test {
public:
    std::string dir;
    WrittenDemo d;

    void SetUp() override
    {
        pal_InitPAL();
        dir = demoTestDir("forkwise");
        pkgTestMakeSystemFiles(dir);
        pkgTestUseAlertLog(dir);
    }
    void TearDown() override
    {
        screenWaitFor([] { return gProgressDecaPercent >= 1000; }, kScreenDeadlineMs);
        pal_TestDetach();
        pal_DisableAllTimers();
    }

    // Frame i shows record i (the first a full record in the background
    // colour, then the painted steps); no notes; the given instructions;
    // saved to disk.
    void writeDemo(const std::vector<RecGenStep>& steps, const std::vector<InstrRecord>& instructions)
    {
        GenRecording rec = recgenBuild(kScreenW, kScreenH, steps, true, 1, kBg);
        d.name = "Fork";
        d.folder = dir + "/Demos/Fork/";
        d.dmr = d.folder + "Fork.DMR";
        d.dmw = d.folder + "Fork.DMW";
        d.dmd = d.folder + "Fork.DMD";
        d.rec = rec;
        fs::create_directories(d.folder);
        ASSERT_TRUE(recgenWriteFile(rec, d.dmr));
        ASSERT_TRUE(pkgTestWrite(d.dmw, {'2', ',', '1', ',', '3', '8', ',', '2', '9', '\r', '\n'}));
        DemoWriterOptions opt;
        opt.cropX = 2, opt.cropY = 1, opt.cropW = 36, opt.cropH = 28;
        demoFillTables(rec, opt);
        for (int f = 0; f < gFrameCount; f++) gFrameData[f].noteText = 0;
        gInstrCount = 0;
        for (const InstrRecord& in : instructions) gInstrData[gInstrCount++] = in;
        snprintf(gDemoFilePath, sizeof gDemoFilePath, "%s/Demos/", dir.c_str());
        snprintf(gCurrDemoName, sizeof gCurrDemoName, "Fork");
        ASSERT_EQ(demoSaveDataFile(d.dmd.c_str()), 1);
    }

    // Frames: 0 background; 1 a red button; 2 a green panel beside it; 3 the
    // button blue; 4 the button red again. Frame 0 only waits.
    void writeToolbarDemo()
    {
        writeDemo({paint(kButton, 0xFF0000), paint(kGreen, 0x00FF00), paint(kButton, 0x0000FF),
                   paint(kButton, 0xFF0000)},
                  {
                      instr(1, -1, 'L', kButton),
                      instr(2, 3, 'L', kGreen),
                      instr(3, 4, 'L', kGreen),   // repeats the click above: the panel looks the same
                      instr(4, 0, 'L', kCorner),  // frame 0 only waits: copies lead to frame 1
                      wait(0, 500),
                  });
    }

    void runWorker()
    {
        gProgressDecaPercent = 0;
        doAddForkwise();
        EXPECT_EQ(gProgressDecaPercent.load(), 1001);
    }

    // The saved demo, loaded back.
    std::vector<InstrRecord> savedInstructions()
    {
        EXPECT_EQ(syncFileAndMem(SFAM_LOAD), 1);
        return instructionsFrom(0);
    }
};

TEST_F(Forkwise, ClicksGoExactlyToTheCandidateFramesThatLookAlike)
{
    writeToolbarDemo();
    const int before = gInstrCount;
    runWorker();
    const std::vector<InstrRecord> added = {
        instr(1, 1, 'L', kCorner),
        instr(2, 2, 'L', kButton),
        instr(2, 1, 'L', kCorner),
        instr(3, 1, 'L', kCorner),
        instr(4, 2, 'L', kButton),
        instr(4, 3, 'L', kGreen),
    };
    EXPECT_EQ(instructionsFrom(before), added);
    std::vector<InstrRecord> saved = savedInstructions();
    ASSERT_EQ(saved.size(), (size_t)before + added.size());
    EXPECT_EQ(std::vector<InstrRecord>(saved.begin() + before, saved.end()), added);
    EXPECT_EQ(demoCheckFolder(dir, "Fork"), std::vector<std::string>{});
}

// A click on a highlighted button is compared in the frame before the
// highlight; a frame showing the highlight is not the same picture.
TEST_F(Forkwise, HighlightedButtonsAreComparedBeforeTheHighlight)
{
    writeDemo({paint(kButton, 0xFF0000), paint(kButton, 0xFFFF00), paint(kGreen, 0x00FF00),
               paint(kButton, 0xFF0000), paint(kButton, 0xFFFF00)},
              {
                  instr(1, -1, 'M', kButton),
                  instr(2, 3, 'L', kButton),
                  instr(2, 1, 'E', kButton),
                  instr(4, -1, 'L', kGreen),
                  instr(5, 0, 'L', kGreen),
              });
    EXPECT_EQ(forkwiseBaseFrame(2, 1), 1);
    EXPECT_EQ(forkwiseBaseFrame(4, 3), 4);
    ForkwisePicture A, B;
    EXPECT_EQ(checkDupeInstructionsFW(1, 1, 1, &A, &B, FW_PERCENT), FW_SAME_FRAME) << "frame 1 is the base frame";
    const int before = gInstrCount;
    runWorker();
    // Frame 5 shows the highlight (yellow), frame 4 the plain red button of
    // frame 1; frame 5 already has the panel's click.
    EXPECT_EQ(instructionsFrom(before), std::vector<InstrRecord>{instr(4, 3, 'L', kButton)});
    EXPECT_EQ(demoCheckFolder(dir, "Fork"), std::vector<std::string>{});
}

TEST_F(Forkwise, ADemoWithoutClicksIsSavedUnchanged)
{
    writeDemo({paint(kButton, 0xFF0000), paint(kButton, 0x0000FF)},
              {wait(0, 500), instr(1, -1, 'M', kButton), {2, 0, 'K', 0, 0, 0, 0}});
    const Bytes dmd = pkgTestRead(d.dmd);
    runWorker();
    EXPECT_EQ(gInstrCount, 3);
    EXPECT_EQ(pkgTestRead(d.dmd), dmd);
}

// A click on the last frame that leads to "the next frame" has no frame to
// send a copy to; the others are copied as usual.
TEST_F(Forkwise, AClickLeadingPastTheLastFrameIsNotCopied)
{
    writeDemo({paint(kGreen, 0x00FF00), paint(kGreen, 0x00FF00)},
              {instr(0, 1, 'L', kButton), instr(2, -1, 'L', kCorner)});
    EXPECT_EQ(getInstructionResultFrameFW(1), 3);
    runWorker();
    EXPECT_EQ(instructionsFrom(2), std::vector<InstrRecord>{instr(2, 1, 'L', kButton)});
    EXPECT_EQ(demoCheckFolder(dir, "Fork"), std::vector<std::string>{});
}

TEST_F(Forkwise, ResultFramesPassOverFramesThatOnlyWait)
{
    // Frames 0..5; 2 and 3 only wait, 4 has a click, 5 waits, takes a key and has clicks.
    writeDemo({paint(kButton, 1), paint(kButton, 2), paint(kButton, 3), paint(kButton, 4), paint(kButton, 5)},
              {
                  instr(0, 2, 'L', kButton),   // 2, 3 wait -> 4
                  instr(1, -1, 'L', kButton),  // 1: next frame 2 -> 4
                  wait(2, 100),
                  wait(3, 100),
                  instr(5, 1, 'L', kButton),   // 5 -> 1 (has a click)
                  instr(5, 3, 'L', kButton),   // 3 -> 4
                  wait(5, 100),
                  {5, -1, 'K', 0, 0, 0, 0},
                  instr(4, 5, 'L', kButton),   // 5 has more than a wait
                  instr(5, -1, 'L', kButton),  // past the last frame: its own target
              });
    const int want[] = {4, 4, -99, -99, 1, 4, -99, -99, 5, 6};
    for (int i = 0; i < gInstrCount; i++)
        if (want[i] != -99) {
            EXPECT_EQ(getInstructionResultFrameFW(i), want[i]) << i;
        }
    // All frames after the target only wait: the click's own target.
    gInstrCount = 0;
    gInstrData[gInstrCount++] = instr(0, 4, 'L', kButton);
    gInstrData[gInstrCount++] = wait(4, 100);
    gInstrData[gInstrCount++] = wait(5, 100);
    EXPECT_EQ(getInstructionResultFrameFW(0), 4);
}

// The picture test over the click's rectangle: channel tolerance 8, at most
// 21 % of the pixels differing, the right column and bottom row not
// compared; and the overlap test against a click the frame already has.
TEST_F(Forkwise, PictureAndOverlapThresholds)
{
    const struct Case {
        const char* what;
        std::vector<RecGenStep> steps;  // frame 1 is the last record
        std::vector<InstrRecord> frame1;
        int want;
        Box click = kButton;
    } cases[] = {
        {"every channel 8 off", {paint(kButton, kBg + 0x080808)}, {}, FW_ADD},
        {"one channel 9 off", {paint(kButton, kBg + 0x000009)}, {}, FW_NO_MATCH},
        {"10 of 50 pixels differ", {paint(6, 6, 10, 1, 0xFFFFFF)}, {}, FW_ADD},
        {"11 of 50 pixels differ", {paint(6, 6, 10, 1, 0xFFFFFF), paint(6, 7, 1, 1, 0xFFFFFF)}, {}, FW_NO_MATCH},
        {"right column differs", {paint(8, 6, 1, 21, 0xFFFFFF)}, {}, FW_ADD, {6, 6, 8, 26}},
        {"bottom row differs", {paint(6, 8, 21, 1, 0xFFFFFF)}, {}, FW_ADD, {6, 6, 26, 8}},
        {"the column before it differs", {paint(7, 6, 1, 21, 0xFFFFFF)}, {}, FW_NO_MATCH, {6, 6, 8, 26}},
        {"a click over 10 of its pixels", {}, {instr(0, -1, 'L', {6, 6, 16, 7})}, FW_ADD},
        {"a click over 11 of its pixels", {}, {instr(0, -1, 'L', {6, 6, 17, 7})}, FW_FRAME_HAS_CLICK},
        {"a flat click is no click", {}, {instr(0, -1, 'L', {0, 0, 40, 0})}, FW_ADD},
        {"a mouse-enter is no click", {}, {instr(0, -1, 'M', kButton)}, FW_ADD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RecGenStep> steps = c.steps;
        if (steps.empty()) steps.push_back(paint(kGreen, 0x00FF00));
        std::vector<InstrRecord> in = {instr(0, -1, 'L', c.click)};
        const int last = (int)steps.size();
        for (InstrRecord k : c.frame1) {
            k.frame = last;
            in.push_back(k);
        }
        writeDemo(steps, in);
        ForkwisePicture A, B;
        EXPECT_EQ(checkDupeInstructionsFW(0, last, 1, &A, &B, FW_PERCENT), c.want);
    }
}

TEST_F(Forkwise, DuplicateTest)
{
    writeDemo({paint(kButton, 0xFF0000), paint(kGreen, 0x00FF00), paint(kButton, 0x0000FF)},
              {
                  instr(1, -1, 'L', kButton),
                  instr(1, 2, 'L', kButton),   // same frame
                  instr(2, 3, 'L', kButton),   // frame 2: the button is still red
                  instr(3, 0, 'L', kButton),   // frame 3: blue
                  instr(2, 3, 'L', kGreen),    // another rectangle
              });
    ForkwisePicture A, B;
    EXPECT_EQ(checkDupeInstructionsFW(0, 1, 0, &A, &B, FW_PERCENT), FW_SAME_FRAME);
    EXPECT_EQ(checkDupeInstructionsFW(0, 2, 0, &A, &B, FW_PERCENT), FW_DUPLICATE);
    EXPECT_EQ(checkDupeInstructionsFW(0, 3, 0, &A, &B, FW_PERCENT), FW_NO_MATCH);
    EXPECT_EQ(checkDupeInstructionsFW(0, 4, 0, &A, &B, FW_PERCENT), FW_OTHER_RECT);
    // A click's own frame always holds the click itself.
    EXPECT_EQ(checkDupeInstructionsFW(3, 3, 1, &A, &B, FW_PERCENT), FW_FRAME_HAS_CLICK);
}

// A click rectangle reaching outside the crop compares only what the crop
// shows, and a damaged recording matches nothing.
TEST_F(Forkwise, RectanglesOutsideTheCropAndDamagedFramesAreSafe)
{
    const Box wide = {-50, -50, 90, 12};
    writeDemo({paint(kGreen, 0x00FF00), paint(kGreen, 0x0000FF)},
              {instr(0, -1, 'L', wide), instr(1, -1, 'K', kButton), instr(2, 0, 'K', kButton)});
    ForkwisePicture A, B;
    EXPECT_EQ(checkDupeInstructionsFW(0, 1, 1, &A, &B, FW_PERCENT), FW_ADD);
    Bytes dmr = pkgTestRead(d.dmr);
    dmr.resize((size_t)d.rec.offsets[2] + 5);
    pkgTestWrite(d.dmr, dmr);
    ForkwisePicture A2, B2;
    EXPECT_EQ(checkDupeInstructionsFW(0, 2, 1, &A2, &B2, FW_PERCENT), FW_NO_MATCH);
}

TEST_F(Forkwise, ScreenFromTheStartScreenAndBack)
{
    writeToolbarDemo();
    const int before = gInstrCount;
    pal_TestAttachHandler(900, 600, demoSplashScreenHandler);
    ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    screenPress(400, 580);  // "Add Forkwise"
    ASSERT_EQ(gpal_CurrentEventHandler, addForkwiseHandler);
    EXPECT_EQ(screenHit(210, 530), "Add Forkwise");
    screenPress(600, 530);  // "Cancel"
    ASSERT_EQ(gpal_CurrentEventHandler, demoSplashScreenHandler);
    EXPECT_EQ(gInstrCount, before);

    screenPress(400, 580);
    ASSERT_EQ(gpal_CurrentEventHandler, addForkwiseHandler);
    screenPress(210, 530);
    EXPECT_EQ(screenHit(210, 530), "") << "no button while the worker runs";
    EXPECT_EQ(screenHit(600, 530), "");
    ASSERT_TRUE(screenTickUntil(demoSplashScreenHandler, kScreenDeadlineMs));
    EXPECT_EQ(gInstrCount, before + 6) << "the start screen loaded the saved demo";
    EXPECT_TRUE(pkgTestAlerts().empty());
    EXPECT_EQ(demoCheckFolder(dir, "Fork"), std::vector<std::string>{});
}

}  // namespace
