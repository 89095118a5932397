// Reading a package header's entries back and checking that its section
// offsets and sizes agree with each other and with the bytes the package
// has. The presenter checks before it plays, the unwrapper before it writes:
// a header whose sizes disagree would otherwise assemble frames from rows of
// other frames, or from bytes that are no rows at all.
#include <cstring>
#include <initializer_list>

#include "engine/demo_model.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/pkg_io.h"

bool pkgReadHeaderEntries(FILE* f, int64_t start, int32_t words[PKG_HEADER_ENTRIES][2])
{
    unsigned char b[PKG_HEADER_FIXED];
    if (pkgSeek(f, start, SEEK_SET) != 0 || fread(b, 1, sizeof b, f) != sizeof b) return false;
    for (int n = 0; n < PKG_HEADER_ENTRIES; n++) {
        words[n][0] = (int32_t)pkgGetBE32(b + 10 + 8 * n);
        words[n][1] = (int32_t)pkgGetBE32(b + 14 + 8 * n);
    }
    return true;
}

int pkgCheckHeaderLayout(const int32_t words[PKG_HEADER_ENTRIES][2], int64_t packageBytes)
{
    if (words[0][0] != PKG_HEADER_ENTRIES) return PKG_LAYOUT_HEADER;
    const int64_t headerLen = (int64_t)words[0][1] + 10;
    if (headerLen < PKG_HEADER_FIXED || headerLen > packageBytes) return PKG_LAYOUT_HEADER;
    // Name, notes and branding lie in the blob behind the fixed entries.
    for (int n : {15, 16, 26}) {
        const int64_t at = words[n][0], len = words[n][1];
        if (len < 0) return PKG_LAYOUT_STRING;
        if (len > 0 && (at < PKG_HEADER_FIXED || at + len > headerLen)) return PKG_LAYOUT_STRING;
    }
    const int64_t frames = words[18][0], W = words[19][0], H = words[19][1];
    if (frames < 0 || frames > DEMO_MAX_FRAMES) return PKG_LAYOUT_SIZE;
    if (W < 1 || W > PKG_MAX_SIDE || H < 1 || H > PKG_MAX_SIDE) return PKG_LAYOUT_SIZE;
    // Row references: 3 bytes for every row of every frame, right behind the header.
    if (words[1][0] != headerLen || words[1][1] != frames * H * 3) return PKG_LAYOUT_LINES;
    // The stack: whole rows, at least one when there are frames, behind the references.
    const int64_t rowBytes = W * 3, stackBytes = words[2][1];
    if ((int64_t)words[2][0] != (int64_t)words[1][0] + words[1][1]) return PKG_LAYOUT_STACK;
    if (stackBytes < 0 || stackBytes % rowBytes != 0 || (frames > 0 && stackBytes == 0))
        return PKG_LAYOUT_STACK;
    // The flow data last, inside the package (its own reader tells what it holds).
    const int64_t flowAt = words[3][0], flowBytes = words[3][1];
    if (flowAt != (int64_t)words[2][0] + stackBytes) return PKG_LAYOUT_FLOW;
    if (flowBytes < 0 || flowAt + flowBytes > packageBytes) return PKG_LAYOUT_FLOW;
    return PKG_LAYOUT_OK;
}
