// Test support: writes a complete demo -- Demos/<name>/ with <name>.DMR,
// <name>.DMW and <name>.DMD -- into a working folder, and leaves the demo
// tables in memory filled to match.
//
//   WrittenDemo d;
//   ASSERT_TRUE(demoWriteSmall(workDir, "Sample", 6, 64, 48, &d));
//   // d.rec.pictures[n]: expected W x H x 3 (B G R) picture of frame n
//
// What the tables hold (frame i shows record i of the recording):
//   - header: 4 words {crop text slot, 0, home frame number 0, cut corners};
//     the crop text "%d,%d,%d,%d\r\n" is left, top, width, height;
//   - frame i: frameNumber i, recordOffset of record i, baseOffset the last
//     full record at or before it; even frames named "Frame <i>", odd ones
//     unnamed; frames 1 and 2 share one note (frame 1 at -999, -999, frame 2
//     at 5, 6);
//   - instructions: every frame has an 'L' click on a box inside the crop,
//     target -1 (the last frame's targets frame 0); every third frame has a
//     'K' any-key instruction after it; frame 0 ends with a 'T' 500 ms wait.
// gDemoFilePath and gCurrDemoName are set to the demo.
#pragma once

#include <cstdint>
#include <string>

#include "engine/demo_model.h"
#include "support/recgen.h"

struct DemoWriterOptions {
    int frames = 5;
    int width = 64, height = 48;
    uint32_t seed = 1;
    bool keepPictures = true;
    int cropX = -1, cropY = -1, cropW = -1, cropH = -1;  // -1: an inset of 1/8 on every side
    int scale = 1000;
    int cutCorners = 0;
};

struct WrittenDemo {
    std::string name;
    std::string folder;        // <workDir>/Demos/<name>/
    std::string dmr, dmw, dmd;
    GenRecording rec;
};

// Options for a demo of that many frames on a width x height screen,
// cropped to the rectangle at (cropX, cropY) of cropW x cropH.
DemoWriterOptions demoCroppedOptions(int frames, int width, int height, int cropX, int cropY,
                                     int cropW, int cropH);

bool demoWrite(const std::string& workDir, const std::string& name, const DemoWriterOptions& opt,
               WrittenDemo* out);
bool demoWriteSmall(const std::string& workDir, const std::string& name, int frames, int width,
                    int height, WrittenDemo* out);

// Fills the tables for a recording as described above (no files written).
void demoFillTables(const GenRecording& rec, const DemoWriterOptions& opt);
// The same with the other options at their defaults and this crop.
void demoFillTablesCropped(const GenRecording& rec, int cropX, int cropY, int cropW, int cropH);

// A fresh empty folder for a test (under the system's temporary folder, with a
// Demos/ folder inside), ending without "/"; removed when the test program ends.
std::string demoTestDir(const std::string& tag);

// Keeps only the 'L' clicks of the instruction table (in memory), in order:
// every frame then waits for its click alone.
void demoKeepClicksOnly();

// An instruction record: type, the frame it belongs to, its target frame
// (-1: the next) and its rectangle, or its value in left (a wait's time, a
// key's code).
InstrRecord demoInstr(int frame, int type, int target, int left, int top = 0, int right = 0,
                      int bottom = 0);
