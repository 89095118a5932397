// Writing the shown frame as a PNG named by its frame number into the demo's
// folder: the picture an author edits and imports back.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "editor/edit/editor_window.h"
#include "editor/edit/frame_export.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "engine/frame_image.h"
#include "engine/frame_rebuild.h"

namespace {

// 1 written; 0 the frame could not be rebuilt, encoded or written.
int writeFramePng(int index, const char* path)
{
    const int w = gCropSize[2], h = gCropSize[3];
    if (w <= 0 || h <= 0) return 0;
    char dmr[DEMO_PATH_BYTES];
    if (recDemoFilePath(dmr, gCurrDemoName, ".DMR") != 0) return 0;
    unsigned char* rgba = (unsigned char*)malloc((size_t)w * (size_t)h * 4);
    if (!rgba) return 0;
    // A frame the recording cannot give is a failure, not a picture of
    // whatever the memory held.
    const PalRect crop = {gCropSize[0], gCropSize[1], w, h};
    const FrameRecord& fr = gFrameData[index];
    int rc = 0;
    if (demoRecframeCroppedToMembuff(dmr, fr.baseOffset, fr.recordOffset, &crop, rgba, 4, 0) >= 0)
        rc = outputPNGfileOrEncode(path, 0, rgba, w, h) == DEMO_PNG_OK ? 1 : 0;
    free(rgba);
    return rc;
}

}  // namespace

void exportPNGfile(int index)
{
    if (index < 0 || index >= gFrameCount) return;
    const long long number = (long long)gFrameData[index].frameNumber;
    char text[DEMO_PATH_BYTES + 80];
    snprintf(text, sizeof text, "Exporting frame %lld...", number);
    PalRect box = editorMessageBox(text, 34);
    pal_UpdateWindowFromBuffer(&box);

    // The file is named by the frame number alone, beside the recording.
    char path[PAL_PATH_MAX];
    int n = snprintf(path, sizeof path, "%s%s/%lld.png", gDemoFilePath, gCurrDemoName, number);
    bool written = n > 0 && n < (int)sizeof path && writeFramePng(index, path) == 1;
    if (written)
        snprintf(text, sizeof text, "Frame Image was output to 'Demos/%s/%lld.png'", gCurrDemoName, number);
    else
        snprintf(text, sizeof text, "Error exporting PNG for frame: %lld", number);
    editorMessageBox(text, 34);
}
