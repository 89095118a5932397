// Fuzz target: demo data files of any content through the loader; whatever is
// accepted must lie within the tables.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/demo_file.h"
#include "engine/demo_model.h"
#include "fuzz/harness.h"
#include "support/demo_writer.h"

// Writes each input to a scratch file, runs it through demoLoadDataFile and aborts if an accepted
// load leaves a count outside its table or a text too long. Rejected inputs end without further
// checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The initializer runs once per process, so the optional seed is saved on the first call only
    // and later inputs reuse the same path.
    static const std::string path = [] {
        WrittenDemo demo;
        if (getenv("VT_FUZZ_SEEDS") && demoWriteSmall(fuzzScratchDir(), "Seed", 4, 16, 12, &demo))
            fuzzSaveSeed("small.DMD", fuzzReadFile(demo.dmd));
        return fuzzScratchDir() + "/fuzz.DMD";
    }();
    if (!fuzzWriteFile(path, data, size)) return 0;

    int rc = demoLoadDataFile(path.c_str());
    // SFAM_ERR_TRAILING is held to the same table limits as a full success.
    if (rc == 1 || rc == SFAM_ERR_TRAILING) {
        if (gHeaderCount < 0 || gHeaderCount > DEMO_HEADER_WORDS) abort();
        if (gFrameCount < 0 || gFrameCount > DEMO_MAX_FRAMES) abort();
        if (gInstrCount < 0 || gInstrCount > DEMO_MAX_INSTRS) abort();
        if (gHighestUsedTextRec < 0 || gHighestUsedTextRec > DEMO_TEXT_SLOTS) abort();
        for (int s = DEMO_TEXT_FIRST; s < gHighestUsedTextRec; s++)
            if (strnlen(gTxtRecVals[s], DEMO_TEXT_BYTES) > DEMO_TEXT_MAXLEN) abort();
        char text[DEMO_TEXT_BYTES];
        // The results are ignored: a free slot may rightly give -2, and it is the copying that is
        // exercised.
        for (int s = DEMO_TEXT_FIRST; s < gHighestUsedTextRec; s++) demoGetTextValue(s, text);
    }
    return 0;
}
