// The editor window's size and the editor's display scale: the frame image
// gets what the usable desktop leaves beside the 400-pixel control panel,
// and is never enlarged.
#include <cstdint>

#include "editor/edit/editor_window.h"
#include "editor/screens.h"
#include "engine/demo_model.h"

void editorSizesFor(const PalBounds* area) {
    gEdSizes[0] = 400;
    gEdSizes[1] = 0;
    int64_t W = (int64_t)area->right - area->left;
    int64_t H = (int64_t)area->bottom - area->top - 23;
    int64_t cropW = gCropSize[2], cropH = gCropSize[3];

    int64_t scale = 1000;
    if (cropW > 0) {
        int64_t byWidth = (W * 1000 - 402000) / cropW;
        if (byWidth < scale) scale = byWidth;
    }
    if (cropH > 0) {
        int64_t byHeight = H * 1000 / cropH;
        if (byHeight < scale) scale = byHeight;
    }
    // A desktop too small for any picture still needs a scale that maps
    // window points (a division by it) and draws a picture.
    if (scale < 1) scale = 1;
    gDemoScale = (int)scale;

    gEdSizes[2] = (int)(cropW * scale / 1000);
    gEdSizes[3] = (int)(cropH * scale / 1000);
    int width = 400 + gEdSizes[2];
    gEdSizes[6] = width < 1020 ? 1020 : width;
    int64_t height = (int64_t)gEdSizes[3] + 180;
    if (H < height) height = H;
    gEdSizes[7] = height < 710 ? 710 : (int)height;
}

void setEditorSizes() {
    PalBounds area;
    pal_GetAvailableScreenPixels(1, &area);
    editorSizesFor(&area);
}
