// Fuzz target for the payload reader and the row expander: the input is
// taken as a whole wrapped file (marker, table, pieces, trailer) and, from its
// third byte on, as a compressed line stack whose row width is given by the
// first two bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/pkg/line_stack.h"
#include "engine/pkg/payload_reader.h"
#include "engine/demo_model.h"
#include "fuzz/harness.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string in = [] {
        if (getenv("VT_FUZZ_SEEDS")) {
            // A wrapped file as packaging writes it, and its compressed stack.
            const std::string& dir = fuzzScratchDir();
            fuzzSmallPackage(dir);
            std::vector<unsigned char> program(64, 'p');
            fuzzWriteBytes(dir + "/BHX", program);
            const std::string folder = dir + "/Demos/Pkg/";
            if (pkgTestWritePieceFiles() &&
                pkgTestWrapDemo(dir + "/BHX", folder, {}, "Pkg", dir + "/wrapped").empty())
                fuzzSaveSeed("wrapped", fuzzReadFile(dir + "/wrapped"));
            std::vector<unsigned char> stack = {(unsigned char)(gCropSize[2] >> 8), (unsigned char)gCropSize[2]};
            const std::vector<unsigned char> compressed = fuzzReadFile(folder + "tmpStackCompr.tmp");
            stack.insert(stack.end(), compressed.begin(), compressed.end());
            fuzzSaveSeed("line_stack", stack);
        }
        return fuzzScratchDir() + "/payload_in";
    }();
    static const std::string out = fuzzScratchDir() + "/payload_out";
    if (!fuzzWriteFile(in, data, size)) return 0;

    int64_t start = payloadFindStart(in.c_str());
    WrapInfo info;
    if (start >= 0 && payloadReadInfo(in.c_str(), start, &info) == PAY_OK) {
        for (int n = 0; n < WRAP_PIECES; n++)
            payloadPlacePiece(in.c_str(), &info, n, out.c_str(), n == 2 ? 3 : 1, nullptr);
    }

    if (size >= 2) {
        int width = (data[0] << 8 | data[1]) % 4100;
        FILE* fi = fopen(in.c_str(), "rb");
        FILE* fo = fopen(out.c_str(), "w+b");
        if (fi != nullptr && fo != nullptr) {
            fseek(fi, 2, SEEK_SET);
            // Height hint 1 sends older references back to the output file.
            lineStackExpand(fi, fo, (int64_t)size - 2, width, data[0] & 1 ? 1 : 7, nullptr, nullptr);
        }
        if (fi) fclose(fi);
        if (fo) fclose(fo);
    }
    return 0;
}
