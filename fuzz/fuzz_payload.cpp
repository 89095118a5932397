// Fuzz target for the payload reader and the row expander: the input is
// taken as a whole wrapped file (marker, table, pieces, trailer) and, from its
// third byte on, as a compressed line stack whose row width is given by the
// first two bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/pkg/line_stack.h"
#include "engine/pkg/payload_reader.h"

namespace {

std::string tempPath(const char* tag)
{
    return std::string("/tmp/vt_fuzz_payload_") + tag + "_" + std::to_string(getpid());
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    if (size > 0) fwrite(data, 1, size, f);
    fclose(f);
}

std::string gIn, gOut;

void removeTemps()
{
    remove(gIn.c_str());
    remove(gOut.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gIn.empty()) {
        gIn = tempPath("in");
        gOut = tempPath("out");
        atexit(removeTemps);
    }
    const std::string& in = gIn;
    const std::string& out = gOut;
    writeFile(in, data, size);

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
