// Fuzz target: a frame recording of any content behind a demo whose data
// file was made for the recording it replaced (the demo's own tables, a
// damaged or foreign .DMR), through every other reader of recordings: the
// row pool of packaging, the full-simulation replay, cut, combine (with a
// good demo of the same size), and the abstraction loader reading it as a
// fresh capture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/capture/abstract.h"
#include "editor/demo_file.h"
#include "editor/editor_globals.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "editor/package/simscript_replay.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "fuzz/harness.h"
#include "support/demo_writer.h"

namespace fs = std::filesystem;

namespace {

const int kW = 24, kH = 18, kFrames = 6;

WrittenDemo sRec, sGood;
std::vector<unsigned char> sRecDmd, sGoodDmd, sGoodDmr;

void loadRec()
{
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", "Rec");
    if (!fuzzWriteBytes(sRec.dmd, sRecDmd) || syncFileAndMem(SFAM_LOAD) != 1) abort();
}

void rowPool()
{
    loadRec();
    buildStackAndLinePointerFiles();
}

void replay()
{
    loadRec();
    SimReplay r;
    // The crop as the demo's header names it (gCropSize is whatever the
    // previous reader left).
    int c[4];
    libReadCrop(c);
    const PalRect crop = {c[0], c[1], c[2], c[3]};
    if (!simReplayOpen(&r, sRec.dmr.c_str(), crop)) return;
    SimPictureView view;
    for (int f = 0; f < gFrameCount; f++) simReplayFrame(&r, gFrameData[f].baseOffset, gFrameData[f].recordOffset, &view);
    simReplayClose(&r);
}

void cut()
{
    const PalRect rect = {2, 2, 20, 14};
    doPCrop("Rec", "Cut", &rect, 1, kFrames - 2, 0);
}

void combine() { combineDemos("Rec", "Good", "Both", 0); }

void abstractLoad()
{
    gCurrRecName[0] = gCurrWinName[0] = 0;
    gFrameSize[0] = -1;
    getCropBestGuessAndLoadFramesToMem();
    if (gFrameCount < 0 || gFrameCount > DEMO_MAX_FRAMES) abort();
    for (int f = 0; f < gFrameCount; f++)
        if (gFrameData[f].baseOffset < 0 || gFrameData[f].baseOffset > gFrameData[f].recordOffset) abort();
}

// What an operation leaves besides the demos: none of it may stay for the next input.
void clearOutputs()
{
    std::error_code ec;
    for (const char* name : {"Cut", "Both", "Cut.part", "Both.part"})
        fs::remove_all(fs::path(fuzzScratchDir()) / "Demos" / name, ec);
    for (const char* name : {"tmpStackDat.tmp", "tmpLinesDat.tmp"}) fs::remove(sRec.folder + name, ec);
    if (!fuzzWriteBytes(sGood.dmd, sGoodDmd) || !fuzzWriteBytes(sGood.dmr, sGoodDmr)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string capture = [] {
        pal_InitPAL();
        const std::string& dir = fuzzScratchDir();
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        DemoWriterOptions opt = demoCroppedOptions(kFrames, kW, kH, 0, 0, kW, kH);
        opt.seed = 2;
        if (!demoWrite(dir, "Good", opt, &sGood)) abort();
        sGoodDmd = fuzzReadFile(sGood.dmd);
        sGoodDmr = fuzzReadFile(sGood.dmr);
        opt.seed = 1;
        if (!demoWrite(dir, "Rec", opt, &sRec)) abort();
        sRecDmd = fuzzReadFile(sRec.dmd);
        fuzzSaveSeed("demo.DMR", fuzzReadFile(sRec.dmr));
        // The capture's window rectangles: one window inside the screen.
        const char win[] = "2,2,22,16\r\n2,2,22,16\r\n";
        if (!fuzzWriteFile(dir + "/TempCapture.DMW", (const uint8_t*)win, sizeof win - 1)) abort();
        return dir + "/TempCapture.DMR";
    }();
    if (!fuzzWriteFile(sRec.dmr, data, size) || !fuzzWriteFile(capture, data, size)) return 0;

    gBackgroundThreadKillFlag = 0;
    fuzzGuard(rowPool);
    fuzzGuard(replay);
    fuzzGuard(cut);
    clearOutputs();
    fuzzGuard(combine);
    clearOutputs();
    fuzzGuard(abstractLoad);
    return 0;
}
