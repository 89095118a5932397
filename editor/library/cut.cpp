// Cutting a section: a new demo from a range of frame numbers of a loaded
// demo and a crop rectangle, whose captured screen is the crop itself with
// its origin at 0, 0. The tables are trimmed here; the recording is
// re-encoded by pCropGenDMR_keepHidden.
#include <cstdio>
#include <cstring>

#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/recording.h"

namespace {

int32_t lessClamped(int32_t v, int32_t by)
{
    int64_t r = (int64_t)v - by;
    return r < 0 ? 0 : (r > INT32_MAX ? INT32_MAX : (int32_t)r);
}

bool slotValid(int64_t slot)
{
    return slot >= DEMO_TEXT_FIRST && slot <= DEMO_TEXT_LAST;
}

// Slots a kept frame or the header still refers to (one flag per slot).
unsigned char gCutSlotKept[DEMO_TEXT_SLOTS];

}  // namespace

void scrubPCropRange(int fromNumber, int toNumber, const PalRect* rect)
{
    int g = -1, f = -1;
    for (int i = 0; i < gFrameCount; i++) {
        if (g < 0 && gFrameData[i].frameNumber == fromNumber) g = i;
        if (f < 0 && gFrameData[i].frameNumber == toNumber) f = i;
    }
    if (g < 0 || f < 0 || f < g) {
        char text[160];
        snprintf(text, sizeof text, "Frame numbers %d and/or %d are not visible (Err SPCR002)",
                 fromNumber, toNumber);
        libFatal("Fatal", text);
    }

    int kept = 0;
    for (int i = 0; i < gInstrCount; i++) {
        InstrRecord in = gInstrData[i];
        if (in.frame < g || in.frame > f) continue;
        if (in.target >= 0 && (in.target < g || in.target > f)) continue;
        in.frame -= g;
        if (in.target >= 0) in.target -= g;
        if (in.type != 'K' && in.type != 'T') {
            in.left = lessClamped(in.left, rect->x);
            in.right = lessClamped(in.right, rect->x);
            in.top = lessClamped(in.top, rect->y);
            in.bottom = lessClamped(in.bottom, rect->y);
        }
        gInstrData[kept++] = in;
    }
    gInstrCount = kept;

    memset(gCutSlotKept, 0, sizeof gCutSlotKept);
    for (int i = g; i <= f; i++) {
        if (slotValid(gFrameData[i].nameText)) gCutSlotKept[gFrameData[i].nameText] = 1;
        if (slotValid(gFrameData[i].noteText)) gCutSlotKept[gFrameData[i].noteText] = 1;
    }
    if (gHeaderCount > 0 && slotValid(gHeaderData[0])) gCutSlotKept[gHeaderData[0]] = 1;
    for (int i = 0; i < gFrameCount; i++) {
        if (i >= g && i <= f) continue;
        const int64_t slots[2] = {gFrameData[i].nameText, gFrameData[i].noteText};
        for (int64_t s : slots)
            if (slotValid(s) && !gCutSlotKept[s]) demoDeleteTextValue((int)s);
    }

    memmove(gFrameData, gFrameData + g, sizeof(FrameRecord) * (size_t)(f - g + 1));
    gFrameCount = f - g + 1;
}

void doPCrop(const char* sourceName, const char* newName, const PalRect* rect, int fromNumber,
             int toNumber, int reportProgress)
{
    char source[DEMO_PATH_BYTES], name[DEMO_PATH_BYTES];
    snprintf(source, sizeof source, "%s", sourceName);
    snprintf(name, sizeof name, "%s", newName);
    const PalRect r = *rect;

    // The cut's own record, unless it is part of a paste (under the paste's).
    const char* keys[2] = {name, source};
    const bool own = libBuildBegin(OWN_OP_CUT, keys, "Unexpected sfpzz031");
    libLoadDemo(source, "Unexpected Err dpc002");
    libOpenBuild(name, "Unexpected sfpzz031");
    scrubPCropRange(fromNumber, toNumber, &r);

    char path[DEMO_PATH_BYTES];
    if (!libBuildFile(path, name, ".DMW") || recWritePlaceholderWinFile(path, r.w, r.h) != REC_OK)
        libFatal("Exiting...", "Unexpected wnw016");
    pCropGenDMR_keepHidden(source, name, &r, fromNumber, toNumber, reportProgress);

    char crop[64], check[DEMO_TEXT_BYTES];
    snprintf(crop, sizeof crop, "0,0,%d,%d\r\n", r.w, r.h);
    if (gHeaderCount < 1) gHeaderCount = 1;
    // A crop slot that is not a used slot of the store gets a new one.
    if (demoUpdateTextValue(gHeaderData[0], crop) < 0 ||
        demoGetTextValue(gHeaderData[0], check) != 0) {
        int slot = demoStoreNewTextValue(crop);
        if (slot < 0) libFatal("Fatal", "Unexpected Err dpc002");
        gHeaderData[0] = slot;
    }

    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", name);
    libSaveBuiltData(name);
    libPlaceBuild(name, "Unexpected sfpzz031");
    libBuildEnd(own);
}
