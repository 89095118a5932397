// Test and benchmark support: a synthetic screen recording that looks like a
// real walk-through -- desktop, windows with text, hover highlights, typing,
// menus opening and closing, and an occasional switch to another screen --
// written as a .DMR with the demo tables filled to show one frame per record.
//
//   ScreenSimOptions o;                 // 1920 x 1080, 1000 records
//   screenSimWriteDemo(workDir, "Sim", o);
//   screenSimRun(o, [](const CaptureRecord& r, const unsigned char* screen) { ... });
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/recording.h"

struct ScreenSimOptions {
    int width = 1920, height = 1080;
    int records = 1000;
    int switchEvery = 50;        // a full record with another screen this often
    uint32_t seed = 1;
};

// Calls back once per record with its header and the whole screen after it
// (W x H x 3 bytes, B, G, R). Deterministic for given options.
void screenSimRun(const ScreenSimOptions& o,
                  const std::function<void(const CaptureRecord&, const unsigned char*)>& record);

// Writes <workDir>/Demos/<name>/<name>.DMR and fills the demo tables: frame i
// shows record i, crop = the whole screen, no names, notes or instructions;
// gDemoFilePath and gCurrDemoName name the demo. false on a write failure.
bool screenSimWriteDemo(const std::string& workDir, const std::string& name, const ScreenSimOptions& o);
