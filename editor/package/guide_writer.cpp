// The demo guide's worker: the HTML head and title page, then for every
// annotated step its heading, its speaker note and its picture as an
// embedded Base64 PNG. The guide is written under a temporary name and
// takes its real name only once complete, so an earlier guide of the same
// name stays whole until the new one is.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/editor_globals.h"
#include "editor/package/guide_screens.h"
#include "editor/present/run_demo.h"
#include "engine/boxes_notes.h"
#include "engine/demo_model.h"
#include "engine/frame_image.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

const char kPartSuffix[] = ".part";

[[noreturn]] void guideFatal(const char* path)
{
    char body[PAL_PATH_MAX + 64];
    snprintf(body, sizeof body, "Unexpected PG2-002 - '%s'", path);
    fflush(stdout);
    pal_Alert(1, "Exiting...", body);
    exit(0);
}

// What the step rule needs of each frame, gathered in one pass over the
// instruction table.
struct FrameSummary {
    int count;       // instructions of the frame
    bool onlyWait;   // its one instruction is a timed wait
    bool mouseover;  // it has an 'M' instruction
};

std::vector<FrameSummary> summarise()
{
    std::vector<FrameSummary> s((size_t)gFrameCount, FrameSummary{0, false, false});
    for (int r = 0; r < gInstrCount; r++) {
        const InstrRecord& in = gInstrData[r];
        if (in.frame < 0 || in.frame >= gFrameCount) continue;
        FrameSummary& f = s[(size_t)in.frame];
        f.count++;
        f.onlyWait = f.count == 1 && in.type == 'T';
        if (in.type == 'M') f.mouseover = true;
    }
    return s;
}

// A frame with a note is a step unless it only waits, or it is the frame
// that shows the hover state of the step before it.
bool isStep(const std::vector<FrameSummary>& s, int frame)
{
    if (gFrameData[frame].noteText < DEMO_TEXT_FIRST) return false;
    if (s[(size_t)frame].onlyWait) return false;
    return frame == 0 || !s[(size_t)frame - 1].mouseover;
}

int displayWidth()
{
    return gCropSize[2] <= 1280 ? gCropSize[2] : 1024;
}

// Rounded top corners of the presenting window: these pixels lie outside it.
void clearCorners(unsigned char* rgba, int w, int h)
{
    static const int kCut[4] = {4, 2, 1, 1};  // pixels cut at each end of rows 0 to 3
    for (int y = 0; y < 4 && y < h; y++) {
        for (int k = 0; k < kCut[y] && k < w; k++) {
            memset(rgba + ((size_t)y * w + k) * 4, 0, 4);
            memset(rgba + ((size_t)y * w + (w - 1 - k)) * 4, 0, 4);
        }
    }
}

// The trace shows the note as the guide's reader sees its lines.
void traceNote(const char* note)
{
    putchar('+');
    for (const char* p = note; *p; p++) {
        if (*p == '\n') fputs("<BR>", stdout);
        else putchar(*p);
    }
    putchar('+');
}

bool writeStep(FILE* f, int frame, int step, unsigned char* rgba)
{
    fprintf(f, "<BR><BR><BR><BR><H3 style=\"page-break-before:always;\">Step %d</H3>\r\n", step);
    char note[DEMO_TEXT_BYTES];
    if (demoGetTextValue((int)gFrameData[frame].noteText, note) != 0) note[0] = 0;
    traceNote(note);
    guideWriteWithBreaks(f, note);
    fputs("<BR><BR>\r\n", f);

    demoLoadFrameInstructionsToMemory(frame);
    if (!guideFrameImageToRGBA(frame, rgba)) return false;
    char* text = nullptr;
    int r = outputPNGfileOrEncode(nullptr, 1, rgba, gCropSize[2], gCropSize[3], &text);
    // A picture that cannot be encoded leaves the step without one rather
    // than with a broken image.
    if (r == DEMO_PNG_OK && text) fprintf(f, "<IMG SRC=\"data:image/png;base64,%s\" \\></IMG>\r\n", text);
    free(text);
    return true;
}

// A step picture of another frame would tell the reader something false:
// the guide is not written, and the author learns which frame is damaged.
[[noreturn]] void frameNotRebuilt(int frame)
{
    char body[120];
    frameNotRebuiltText(frame, body, sizeof body);
    pkgFatal("Damaged Recording", body);
}

}  // namespace

void guideWriteWithBreaks(FILE* file, const char* text)
{
    for (const char* p = text; *p; p++) {
        if (*p == '\n') fputs("<BR>", file);
        else fputc(*p, file);
    }
}

void writeGuideSection(int part, FILE* f)
{
    if (part != 1) return;
    fputs("<!DOCTYPE HTML>\r\n<HEAD>\r\n<META CHARSET=\"UTF-8\">\r\n", f);
    fputs("<TITLE>", f);
    guideWriteWithBreaks(f, gPackageName);
    fputs(" - Vantorile Demo Guide</TITLE>\r\n", f);
    fputs("<STYLE type=\"text/css\">\r\n", f);
    fputs("body { background-color: #444444; font-family: \"Trebuchet MS\"; font-size: 20px; "
          "color: #FFFFFF; }\r\n",
          f);
    fprintf(f, "img { width: %dpx; }\r\n", displayWidth());
    fputs("</STYLE>\r\n</HEAD>\r\n<BODY>\r\n<H2>", f);
    guideWriteWithBreaks(f, gPackageName);
    fputs(" - Vantorile Demo Guide</H2>\r\n", f);
    fputs("<BR><BR><BR><CENTER><H3>", f);
    guideWriteWithBreaks(f, gPackageNotes);
    fputs("</H3></CENTER><BR><BR><BR>\r\n", f);
}

bool guideFrameImageToRGBA(int frame, unsigned char* rgba)
{
    const int w = gCropSize[2], h = gCropSize[3];
    if (!rebuildFrameIntoBuffer1(frame)) return false;
    demoDrawRedInstructionBoxes(0);
    const unsigned char* bits = gpal_ImageBuffBits[1];
    if (!bits || gpal_ImageBuffSize[1][0] != w || gpal_ImageBuffSize[1][1] != h) return false;
    const size_t n = (size_t)w * (size_t)h;
    for (size_t i = 0; i < n; i++) {
        rgba[i * 4] = bits[i * 4 + PAL_R];
        rgba[i * 4 + 1] = bits[i * 4 + PAL_G];
        rgba[i * 4 + 2] = bits[i * 4 + PAL_B];
        rgba[i * 4 + 3] = 255;
    }
    if (gHeaderData[3] == 1) clearCorners(rgba, w, h);
    return true;
}

void doCreateGuide()
{
    char path[PAL_PATH_MAX];
    char temp[PAL_PATH_MAX + sizeof kPartSuffix];
    int n = snprintf(path, sizeof path, "%sDemo_Guides/%s/%s.html", gPathToFiles, gPackageName, gPackageName);
    if (n < 0 || n >= (int)sizeof path) guideFatal(gPackageName);
    snprintf(temp, sizeof temp, "%s%s", path, kPartSuffix);
    FILE* f = fopen(temp, "wb");
    if (!f) guideFatal(path);
    gProgressDecaPercent = 40;
    writeGuideSection(1, f);

    const int w = gCropSize[2], h = gCropSize[3];
    pal_InitWinBuf(1, w, h);
    unsigned char* rgba = w > 0 && h > 0 ? (unsigned char*)malloc((size_t)w * (size_t)h * 4) : nullptr;
    if (!rgba) {
        fclose(f);
        remove(temp);
        pal_DestroyWinBuff(1);
        guideFatal(path);
    }
    const std::vector<FrameSummary> summary = summarise();
    int step = 0;
    for (int i = 0; i < gFrameCount; i++) {
        gProgressDecaPercent = (int)((long long)i * 1000 / gFrameCount);
        if (isStep(summary, i) && !writeStep(f, i, ++step, rgba)) {
            free(rgba);
            pal_DestroyWinBuff(1);
            fclose(f);
            remove(temp);
            frameNotRebuilt(i);
        }
    }
    free(rgba);
    pal_DestroyWinBuff(1);

    bool ok = fflush(f) == 0 && ferror(f) == 0;
    ok = fclose(f) == 0 && ok;
    if (!ok || !pkgReplaceFile(temp, path)) {
        remove(temp);
        guideFatal(path);
    }
    gProgressDecaPercent = 1000;
}
