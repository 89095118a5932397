// Fuzz target: frame recordings of any content through the record index and
// both rebuild variants.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"
#include "fuzz/harness.h"
#include "support/recgen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        fuzzSaveSeed("random.DMR", recgenRandom(12, 9, 8, 3, false).bytes);
        return fuzzScratchDir() + "/fuzz.DMR";
    }();
    if (!fuzzWriteFile(path, data, size)) return 0;

    RecIndexEntry idx[64];
    int64_t n = recIndexFile(path.c_str(), idx, 64);
    if (n > 64) n = 64;
    PalRect rect = {0, 0, 4, 4};
    std::vector<unsigned char> out(4 * 4 * 4);
    int64_t end = size > 0 ? (int64_t)size - 1 : 0;
    demoRecframeCroppedToMembuff(path.c_str(), 0, end, &rect, out.data(), 4, 1);
    demoRecframeCroppedToMembuff(path.c_str(), 0, end, nullptr, nullptr, 3, 0);
    for (int64_t i = 0; i < n; i++) {
        int64_t r = demoRecframeCroppedToMembuff(path.c_str(), idx[i].full ? idx[i].offset : 0, idx[i].offset,
                                                 &rect, out.data(), 3, 1);
        // A recording the index accepted rebuilds at every record (or the
        // rectangle is larger than its screen).
        if (r < 0 && r != -10) abort();
    }
    return 0;
}
