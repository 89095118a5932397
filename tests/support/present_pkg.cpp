// Test support for the presenter (see present_pkg.h).
#include "present_pkg.h"

#include <cstdio>

#include "engine/demo_model.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "support/pkg_support.h"

// Makes the presenter tests' input: a branding file with a picture computed from a seed, and a
// package joined in memory from its piece files. The same seed and position give the same pixel,
// so a test can work out what a shown picture should hold. The package is built from the demo
// already in the tables.
void presentTestPicturePixel(uint32_t seed, int x, int y, unsigned char out[3])
{
    // Broad bands, so that a screenshot or a scaled copy still shows them.
    out[0] = (unsigned char)(seed * 40 + (x / 30) * 16);
    // Seed 1 at x 30, y 20 gives 56, 78, 90; at y 0 the last byte is 190. Larger sums wrap at 256.
    out[1] = (unsigned char)(seed * 70 + (y / 20) * 8);
    out[2] = (unsigned char)(seed * 90 + ((x / 30 + y / 20) % 2) * 100);
}

std::vector<unsigned char> presentTestBranding(const BrandingSpec& s)
{
    std::vector<unsigned char> b(180 + 900 * 600 * 3, 0);
    auto put = [&](int n, int v) { pkgPutBE32(b.data() + 4 + 4 * n, (uint32_t)v); };
    put(4, s.centreX);
    put(9, s.titleY);
    put(14, s.background);
    put(19, s.colour);
    put(29, s.ownTitle);
    put(34, s.noHelp);
    put(39, s.noButtons);
    // The rows are stored bottom first: y 0 lands in stored row 599.
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 900; x++)
            presentTestPicturePixel(s.pictureSeed, x, y, &b[180 + ((size_t)(599 - y) * 900 + x) * 3]);
    return b;
}

bool presentTestWriteBranding(const std::string& dir, const BrandingSpec& spec)
{
    pkgTestMakeSystemFiles(dir);
    // This must come second, since pkgTestMakeSystemFiles writes a JDT of its own.
    return pkgTestWrite(dir + "/zVantorileSystemFiles/JDT", presentTestBranding(spec));
}

bool presentTestBuildPackage(std::vector<unsigned char>* out)
{
    static const char* const pieces[4] = {"tmpHeadDat.tmp", "tmpLinesDat.tmp", "tmpStackDat.tmp",
                                          "tmpFlowDat.tmp"};
    out->clear();
    if (writeFlowDataTmpFile() != 0) return false;
    if (buildStackAndLinePointerFiles() != POOL_DONE) return false;
    if (writeHeaderTmpFile() != 0) return false;
    bool ok = true;
    for (const char* piece : pieces) {
        char path[500];
        if (pkgDemoFolderFile(path, sizeof path, piece) != 0) return false;
        // A missing piece does not end the loop, so the remaining ones are still removed and
        // cannot slip into a later build.
        if (!pkgTestExists(path)) ok = false;
        std::vector<unsigned char> b = pkgTestRead(path);
        out->insert(out->end(), b.begin(), b.end());
        remove(path);
    }
    return ok;
}
