// Fuzz target: a full-simulation script of any content (written by hand or
// by another tool) imported into a demo: the frames it keeps, its waits,
// clicks copied across frames that look alike, its notes, and the demo
// saved. Whatever the import saves must load again within the tables.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/package/simscript_screens.h"
#include "engine/demo_model.h"
#include "fuzz/harness.h"
#include "support/demo_writer.h"

namespace {

WrittenDemo sDemo;
std::vector<unsigned char> sDmd;

void import() { doFullSim1(); }
void exportScript() { exportFullSim1(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string script = [] {
        pal_InitPAL();
        if (!demoWrite(fuzzScratchDir(), "Sim", demoCroppedOptions(8, 40, 30, 2, 2, 36, 26), &sDemo))
            abort();
        sDmd = fuzzReadFile(sDemo.dmd);
        const std::string path = sDemo.folder + "FullSimGen.txt";
        if (getenv("VT_FUZZ_SEEDS")) {
            // The demo's own script, and one with a note and a second click.
            if (!fuzzGuard(exportScript)) abort();
            std::vector<unsigned char> script = fuzzReadFile(path);
            fuzzSaveSeed("exported.txt", script);
            const std::string more = "Note,3,-999,-999,first`second\r\nClick,1,7,5,_,4,10,10,20,20,3,3,3,3\r\n";
            script.insert(script.end(), more.begin(), more.end());
            fuzzSaveSeed("edited.txt", script);
        }
        return path;
    }();
    if (!fuzzWriteFile(script, data, size) || !fuzzWriteBytes(sDemo.dmd, sDmd)) return 0;
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", "Sim");
    if (syncFileAndMem(SFAM_LOAD) != 1) abort();
    if (!fuzzGuard(import)) return 0;

    if (syncFileAndMem(SFAM_LOAD) != 1) abort();
    if (gFrameCount < 1 || gFrameCount > DEMO_MAX_FRAMES) abort();
    for (int k = 0; k < gInstrCount; k++) {
        const InstrRecord& in = gInstrData[k];
        if (in.frame < 0 || in.frame >= gFrameCount || in.target < -1 || in.target >= gFrameCount) abort();
    }
    return 0;
}
