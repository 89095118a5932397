// Building and finding the PayloadMarker.
#include "payload_marker.h"

#include <cstring>
#include <vector>

namespace {

// Read through a volatile so that the compiler cannot fold the marker into a
// constant array that would then sit inside every program linking this file.
volatile int gMarkerFirstByte = 0;

struct MarkerScan {
    int i = 0;
    // Offset behind the marker within data, or -1 when more data is needed.
    int64_t feed(const unsigned char* data, size_t len)
    {
        size_t k = 0;
        while (k < len) {
            if (i == 0) {
                const void* z = memchr(data + k, 0, len - k);
                if (z == nullptr) return -1;
                k = (size_t)((const unsigned char*)z - data) + 1;
                i = 1;
                continue;
            }
            unsigned char b = data[k++];
            if (b == i) {
                if (i == PAYLOAD_MARKER_LEN - 1) return (int64_t)k;
                i++;
            } else {
                i = b == 0 ? 1 : 0;
            }
        }
        return -1;
    }
};

}  // namespace

void pkgBuildPayloadMarker(unsigned char out[PAYLOAD_MARKER_LEN])
{
    int first = gMarkerFirstByte;
    for (int i = 0; i < PAYLOAD_MARKER_LEN; i++) out[i] = (unsigned char)(first + i);
}

int64_t pkgFindPayloadMarker(FILE* f)
{
    std::vector<unsigned char> buf(1 << 16);
    MarkerScan scan;
    int64_t base = 0;
    for (;;) {
        size_t n = fread(buf.data(), 1, buf.size(), f);
        if (n > 0) {
            int64_t at = scan.feed(buf.data(), n);
            if (at >= 0) return base + at;
            base += (int64_t)n;
        }
        if (n < buf.size()) return ferror(f) ? -2 : -1;
    }
}

int64_t pkgFindPayloadMarkerInMemory(const unsigned char* data, size_t len)
{
    MarkerScan scan;
    return scan.feed(data, len);
}
