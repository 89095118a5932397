// The PNG export's worker: one PNG file per frame, named by frame number,
// and the listing "+DemoData.txt" (a frame line and an instruction line per
// frame) from which other tools can rebuild the demo. Files are written
// under a temporary name and renamed once complete, so a reader of the
// export folder never takes a half-written file for a frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lodepng.h>

#include "editor/package/export_png_screen.h"
#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

const char kListingName[] = "+DemoData.txt";
const char kPartSuffix[] = ".part";

// The listing's temporary name while it is being written: a fatal failure
// takes it away, so no half listing is left beside the frames.
char gExportListingTemp[PAL_PATH_MAX + sizeof kPartSuffix];

[[noreturn]] void exportFatal(const char* code)
{
    if (gExportListingTemp[0]) remove(gExportListingTemp);
    fflush(stdout);
    pkgFatal("Fatal Export Error", code);
}

// Renames a finished temporary file over its final name.
bool moveIntoPlace(const char* temp, const char* path)
{
    if (pkgReplaceFile(temp, path)) return true;
    remove(temp);
    return false;
}

bool writeWholeFile(const char* path, const unsigned char* data, size_t n)
{
    char temp[PAL_PATH_MAX + sizeof kPartSuffix];
    int len = snprintf(temp, sizeof temp, "%s%s", path, kPartSuffix);
    if (len < 0 || len >= (int)sizeof temp) return false;
    FILE* f = fopen(temp, "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, n, f) == n;
    ok = fclose(f) == 0 && ok;
    if (!ok) {
        remove(temp);
        return false;
    }
    return moveIntoPlace(temp, path);
}

// The number a frame index is known by in the listing. The last frame's
// "next frame" does not exist: it is written as the number after its own,
// as is any index outside the table (no part of the system reads it).
int targetNumber(int frame, int target)
{
    int index = target == -1 ? frame + 1 : target;
    if (index >= 0 && index < gFrameCount) return (int)gFrameData[index].frameNumber;
    return (int)gFrameData[frame].frameNumber + 1;
}

// Bytes that would break the line (controls) or that the listing's readers
// do not expect (non-ASCII) become backquotes.
void writeFrameLine(FILE* f, int frame)
{
    fprintf(f, "%06d", (int)gFrameData[frame].frameNumber);
    char note[DEMO_TEXT_BYTES];
    const int64_t slot = gFrameData[frame].noteText;
    if (slot >= DEMO_TEXT_FIRST && slot <= DEMO_TEXT_LAST && demoGetTextValue((int)slot, note) == 0 &&
        note[0] != 0) {
        for (unsigned char* p = (unsigned char*)note; *p; p++)
            if (*p < 15 || *p >= 128) *p = '`';
        fputc(',', f);
        fputs(note, f);
    }
    fputs("\r\n", f);
}

void writeInstruction(FILE* f, int frame, const InstrRecord& in)
{
    fprintf(f, "%c,%06d,", (char)in.type, targetNumber(frame, in.target));
    if (in.type == 'K' || in.type == 'T') {
        fprintf(f, "%ld", (long)in.left);
        return;
    }
    fprintf(f, "%ld,%ld,%ld,%ld", (long)in.left - gCropSize[0], (long)in.top - gCropSize[1],
            (long)in.right - gCropSize[0], (long)in.bottom - gCropSize[1]);
}

}  // namespace

int exportFolderPath(char* out, int size, const char* file)
{
    int n = file ? snprintf(out, (size_t)size, "%s%s/export/%s", gDemoFilePath, gCurrDemoName, file)
                 : snprintf(out, (size_t)size, "%s%s/export", gDemoFilePath, gCurrDemoName);
    return n > 0 && n < size ? 0 : -1;
}

void exportFramePng(int index, int frameNumber)
{
    char dmr[DEMO_PATH_BYTES];
    char name[32];
    char path[PAL_PATH_MAX];
    snprintf(name, sizeof name, "%06d.png", frameNumber);
    if (recDemoFilePath(dmr, gCurrDemoName, ".DMR") != 0 ||
        exportFolderPath(path, sizeof path, name) != 0)
        exportFatal("Err Exp002");

    const int w = gCropSize[2], h = gCropSize[3];
    const PalRect crop = {gCropSize[0], gCropSize[1], w, h};
    unsigned char* rgba = w > 0 && h > 0 ? (unsigned char*)malloc((size_t)w * (size_t)h * 4) : nullptr;
    // A frame the recording cannot give would come out as a picture of
    // whatever the memory held: that is a failure, not a frame.
    if (!rgba) exportFatal("Err Exp003");
    const FrameRecord& fr = gFrameData[index];
    if (demoRecframeCroppedToMembuff(dmr, fr.baseOffset, fr.recordOffset, &crop, rgba, 4, 0) < 0) {
        free(rgba);
        // The author needs to know which frame the recording lost.
        char body[120];
        snprintf(body, sizeof body, "Err Exp003 - Frame #%d cannot be rebuilt from the recording",
                 frameNumber);
        exportFatal(body);
    }
    const size_t pixels = (size_t)w * (size_t)h;
    for (size_t i = 0; i < pixels; i++) rgba[i * 4 + 3] = 255;

    unsigned char* png = nullptr;
    size_t pngSize = 0;
    unsigned error = lodepng_encode_memory(&png, &pngSize, rgba, (unsigned)w, (unsigned)h, LCT_RGBA, 8);
    free(rgba);
    if (error) {
        free(png);
        exportFatal("Err Exp004");
    }
    bool written = writeWholeFile(path, png, pngSize);
    free(png);
    if (!written) exportFatal("Err Exp002");
}

void doExportDemo()
{
    char path[PAL_PATH_MAX];
    char* temp = gExportListingTemp;
    temp[0] = 0;
    if (exportFolderPath(path, sizeof path, kListingName) != 0) exportFatal("Err Exp002");
    snprintf(temp, sizeof gExportListingTemp, "%s%s", path, kPartSuffix);
    FILE* f = fopen(temp, "wb");
    if (!f) {
        temp[0] = 0;
        exportFatal("Err Exp002");
    }

    // Instruction indices grouped by frame, table order kept inside a frame.
    std::vector<int> order;
    order.reserve((size_t)gInstrCount);
    for (int r = 0; r < gInstrCount; r++)
        if (gInstrData[r].frame >= 0 && gInstrData[r].frame < gFrameCount) order.push_back(r);
    std::stable_sort(order.begin(), order.end(),
                     [](int a, int b) { return gInstrData[a].frame < gInstrData[b].frame; });

    size_t next = 0;
    for (int i = 0; i < gFrameCount; i++) {
        exportFramePng(i, (int)gFrameData[i].frameNumber);
        writeFrameLine(f, i);
        bool first = true;
        for (; next < order.size() && gInstrData[order[next]].frame == i; next++) {
            if (!first) fputc('`', f);
            writeInstruction(f, i, gInstrData[order[next]]);
            first = false;
        }
        fputs("\r\n", f);
        if (fflush(f) != 0) {
            fclose(f);
            remove(temp);
            exportFatal("Err Exp002");
        }
        gProgressDecaPercent = (int)((long long)i * 1000 / gFrameCount);
    }
    bool ok = ferror(f) == 0;
    ok = fclose(f) == 0 && ok;
    if (!ok) {
        remove(temp);
        exportFatal("Err Exp002");
    }
    const bool placed = moveIntoPlace(temp, path);
    temp[0] = 0;
    if (!placed) exportFatal("Err Exp002");
    gProgressDecaPercent = 1000;
}
