// Fuzz target: an import image of any content, as "<frame>.png" and as
// "<frame>.bmp" in the demo's folder, through both loaders and their checks
// (size, visible frame, difference); an image the checks accept is imported
// by the worker, and the demo's files are put back for the next input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/image_import.h"
#include "engine/demo_model.h"
#include "engine/frame_image.h"
#include "engine/pkg/row_pool.h"
#include "fuzz/harness.h"
#include "support/demo_writer.h"

namespace {

const int kFrame = 2;

WrittenDemo sDemo;
std::vector<unsigned char> sDmr, sDmd;
int sKind = IMPORT_KIND_PNG;

// The frame's crop with a block painted over it: as a PNG by the frame
// image encoder, and as an uncompressed 24-bit BMP.
void saveSeeds()
{
    const int cx = gCropSize[0], cy = gCropSize[1], w = gCropSize[2], h = gCropSize[3];
    const std::vector<unsigned char>& pic = sDemo.rec.pictures[kFrame];
    std::vector<unsigned char> rgba((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* p = &pic[((size_t)(y + cy) * sDemo.rec.width + x + cx) * 3];
            unsigned char* o = &rgba[((size_t)y * w + x) * 4];
            const bool painted = x >= 5 && x < 11 && y >= 4 && y < 9;
            o[0] = painted ? 0x20 : p[2];
            o[1] = painted ? 0xC0 : p[1];
            o[2] = painted ? 0x40 : p[0];
            o[3] = 255;
        }
    const std::string png = fuzzScratchDir() + "/seed.png";
    std::vector<unsigned char> copy = rgba;
    if (outputPNGfileOrEncode(png.c_str(), 0, copy.data(), w, h) == DEMO_PNG_OK)
        fuzzSaveSeed("changed.png", fuzzReadFile(png));

    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<unsigned char> bmp(54 + (size_t)stride * h, 0);
    auto le = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) bmp[at + i] = (unsigned char)(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    le(2, (uint32_t)bmp.size(), 4);
    le(10, 54, 4);
    le(14, 40, 4);
    le(18, (uint32_t)w, 4);
    le(22, (uint32_t)h, 4);
    le(26, 1, 2);
    le(28, 24, 2);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* p = &rgba[((size_t)(h - 1 - y) * w + x) * 4];
            unsigned char* o = &bmp[54 + (size_t)y * stride + (size_t)x * 3];
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
        }
    fuzzSaveSeed("changed.bmp", bmp);
}

void runWorker()
{
    gProgressDecaPercent = sKind;
    doImportPNGorBMP();
}

void restoreDemo()
{
    if (!fuzzWriteBytes(sDemo.dmr, sDmr) || !fuzzWriteBytes(sDemo.dmd, sDmd)) abort();
    remove((sDemo.folder + sDemo.name + ".tmp").c_str());
    if (syncFileAndMem(SFAM_LOAD) != 1) abort();
}

void check(int rc)
{
    if (rc != IMPORT_FOUND) return;
    for (int k = 0; k < 2; k++)
        if (gImportDeltaRect[k] < 0 || gImportDeltaRect[k] > gImportDeltaRect[k + 2] ||
            gImportDeltaRect[k + 2] >= gCropSize[2 + k])
            abort();
    gImportFrom = gImportTo = kFrame;
    fuzzGuard(runWorker);
    // Whatever the import did, the demo it leaves loads.
    if (syncFileAndMem(SFAM_LOAD) != 1) abort();
    restoreDemo();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        pal_InitPAL();
        DemoWriterOptions opt = demoCroppedOptions(4, 40, 30, 4, 3, 24, 18);
        if (!demoWrite(fuzzScratchDir(), "Img", opt, &sDemo)) abort();
        sDmr = fuzzReadFile(sDemo.dmr);
        sDmd = fuzzReadFile(sDemo.dmd);
        if (getenv("VT_FUZZ_SEEDS")) saveSeeds();
        return importImageBuffers();
    }();
    if (!ready) abort();
    const std::string base = sDemo.folder + std::to_string(kFrame);
    fuzzWriteFile(base + ".png", data, size);
    fuzzWriteFile(base + ".bmp", data, size);

    sKind = IMPORT_KIND_PNG;
    check(loadAndComparePNGandCurrimage(kFrame, gImportImage, gImportFrameImage, gImportDeltaRect));
    sKind = IMPORT_KIND_BMP;
    check(loadAndCompareBMPandCurrimage(kFrame, gImportImage, gImportFrameImage, gImportDeltaRect));
    return 0;
}
