// Loading an import image and comparing it with its frame: the PNG reader,
// the checks both file kinds share (size, visible frame, difference) and the
// working pictures of the import.
#include <lodepng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/edit/diagnostics.h"
#include "editor/edit/image_import.h"
#include "editor/edit/image_import_internal.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/recording.h"

int gImportFrom = 0, gImportTo = 0;
int gImportKind = IMPORT_KIND_PNG;
unsigned char* gImportImage = nullptr;
unsigned char* gImportFrameImage = nullptr;
int gImportDeltaRect[4] = {0, 0, 0, 0};
int gImportAlertMode = 0;

namespace {

size_t sImageBytes = 0;   // room of each working picture

size_t cropPictureBytes()
{
    if (gCropSize[2] <= 0 || gCropSize[3] <= 0) return 0;
    return (size_t)gCropSize[2] * (size_t)gCropSize[3] * 3;
}

int firstVisibleIndex(int frameNumber)
{
    for (int i = 0; i < gFrameCount; i++)
        if (gFrameData[i].frameNumber == frameNumber) return i;
    return -1;
}

}  // namespace

bool importImageBuffers()
{
    size_t need = cropPictureBytes();
    if (need == 0) return false;
    if (need <= sImageBytes && gImportImage && gImportFrameImage) return true;
    free(gImportImage);
    free(gImportFrameImage);
    gImportImage = (unsigned char*)malloc(need);
    gImportFrameImage = (unsigned char*)malloc(need);
    if (!gImportImage || !gImportFrameImage) {
        free(gImportImage);
        free(gImportFrameImage);
        gImportImage = gImportFrameImage = nullptr;
        sImageBytes = 0;
        return false;
    }
    sImageBytes = need;
    return true;
}

// The import file's own path: the frame number alone names it, so nothing
// the author typed ever becomes part of a path.
bool importFilePath(char* out, int size, int frameNumber, const char* ext)
{
    int n = snprintf(out, (size_t)size, "%s%s/%d%s", gDemoFilePath, gCurrDemoName, frameNumber, ext);
    return n > 0 && n < size;
}

// The size check both loaders make before reading any pixel.
bool importSizeMatches(long long width, long long height, int frameNumber, const char* ext)
{
    if (width == gCropSize[2] && height == gCropSize[3]) return true;
    char body[PAL_ALERTBODY];
    snprintf(body, sizeof body, "'%s/%d%s' is the wrong size - it must be %d wide and %d tall",
             gCurrDemoName, frameNumber, ext, gCropSize[2], gCropSize[3]);
    pal_Alert(gImportAlertMode, "Bad import file size", body);
    return false;
}

// Steps both kinds share once the import image holds the file's pixels.
int importCompareWithFrame(int frameNumber, const char* ext, const unsigned char* importImage,
                           unsigned char* frameImage, int rect[4])
{
    char body[PAL_ALERTBODY];
    int index = firstVisibleIndex(frameNumber);
    if (index < 0) {
        snprintf(body, sizeof body, "frame %d must be a visible frame", frameNumber);
        pal_Alert(gImportAlertMode, "Bad frame#", body);
        return IMPORT_NOT_VISIBLE;
    }
    char dmr[DEMO_PATH_BYTES];
    const PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
    const FrameRecord& fr = gFrameData[index];
    // Comparing with a picture the recording could not give would import
    // whatever the memory held.
    if (!importDmrPath(dmr, sizeof dmr) ||
        demoRecframeCroppedToMembuff(dmr, fr.baseOffset, fr.recordOffset, &crop, frameImage, 3, 0) < 0) {
        snprintf(body, sizeof body, "Frame %d cannot be rebuilt from the recording", frameNumber);
        pal_Alert(gImportAlertMode, "Cannot import", body);
        return IMPORT_NO_FRAME;
    }
    if (!frameDifferenceRect(importImage, frameImage, gCropSize[2], gCropSize[3], 3, rect)) {
        snprintf(body, sizeof body, "'%d%s' already matches frame %d", frameNumber, ext, frameNumber);
        pal_Alert(gImportAlertMode, "No difference", body);
        return IMPORT_NO_DIFFERENCE;
    }
    return IMPORT_FOUND;
}

int loadAndComparePNGandCurrimage(int frameNumber, unsigned char* importImage,
                                  unsigned char* frameImage, int rect[4])
{
    char path[PAL_PATH_MAX];
    if (!importFilePath(path, sizeof path, frameNumber, ".png")) return IMPORT_NO_FILE;
    unsigned char* file = nullptr;
    size_t fileSize = 0;
    if (lodepng_load_file(&file, &fileSize, path) != 0) {
        free(file);
        return IMPORT_NO_FILE;
    }
    // The header alone gives the size: a picture of the wrong size is
    // refused before anything is decoded.
    unsigned w = 0, h = 0;
    LodePNGState state;
    lodepng_state_init(&state);
    unsigned error = lodepng_inspect(&w, &h, &state, file, fileSize);
    lodepng_state_cleanup(&state);
    if (error) {
        free(file);
        return IMPORT_NO_FILE;
    }
    if (!importSizeMatches(w, h, frameNumber, ".png")) {
        free(file);
        return IMPORT_WRONG_SIZE;
    }
    unsigned char* rgba = nullptr;
    error = lodepng_decode_memory(&rgba, &w, &h, file, fileSize, LCT_RGBA, 8);
    free(file);
    if (error || w != (unsigned)gCropSize[2] || h != (unsigned)gCropSize[3]) {
        free(rgba);
        return IMPORT_NO_FILE;
    }
    const size_t pixels = (size_t)w * h;
    for (size_t i = 0; i < pixels; i++) memcpy(importImage + i * 3, rgba + i * 4, 3);
    free(rgba);

    int rc = importCompareWithFrame(frameNumber, ".png", importImage, frameImage, rect);
    if (rc != IMPORT_FOUND) return rc;
    printf("\n PNG Import_DeltaRect: %d,%d  %d,%d vs %d,%d ", rect[0], rect[1], rect[2], rect[3],
           gCropSize[2], gCropSize[3]);
    fflush(stdout);
    return IMPORT_FOUND;
}
