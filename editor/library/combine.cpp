// Combining two demos of one crop size (both cropped at the screen's origin)
// into a new demo: the first demo's frame recording followed byte for byte
// by the second's, and the second's frames and instructions appended to the
// first's tables with their numbers, offsets and indices shifted past it.
#include <sys/stat.h>

#include <cstdio>

#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

void trace(const char* text)
{
    fputs(text, stdout);
    fflush(stdout);
}

}  // namespace

void getDMRinfo(const char* name, DmrSummary* summary)
{
    char path[DEMO_PATH_BYTES];
    // The whole recording is walked and checked: frames are appended behind
    // its last record, so a recording that does not end cleanly would shift
    // every one of them onto the wrong record.
    int64_t records = recDemoFilePath(path, name, ".DMR") == 0 ? recIndexFile(path, nullptr, 0)
                                                                : -1;
    struct stat st;
    if (records < 0 || stat(path, &st) != 0) libFatal("Fatal", "Unexpected Err cds031");
    summary->records = records;
    summary->bytes = (int64_t)st.st_size;
}

void writeCombinedDemo(const char* nameA, const char* nameB, const char* nameOut,
                       const int cropSize[2], int reportProgress)
{
    libOpenBuild(nameOut, "Unexpected wcd003");
    snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", nameOut);
    libSaveBuiltData(nameOut);
    trace(" wcd5 ");

    char a[DEMO_PATH_BYTES], b[DEMO_PATH_BYTES], out[DEMO_PATH_BYTES];
    if (recDemoFilePath(a, nameA, ".DMR") != 0 || recDemoFilePath(b, nameB, ".DMR") != 0 ||
        !libBuildFile(out, nameOut, ".DMR"))
        libFatal("Exiting...", "Unexpected wcd003");
    std::atomic<int>* percent = reportProgress == 1 ? &gPcropCombineProgress[1] : nullptr;
    libCopyChecked(a, out, 0, percent, "Unexpected wcd003");
    libCopyChecked(b, out, 1, percent, "Unexpected wcd003");

    if (!libBuildFile(out, nameOut, ".DMW") ||
        recWritePlaceholderWinFile(out, cropSize[0], cropSize[1]) != REC_OK)
        libFatal("Exiting...", "Unexpected wcd016");
    libPlaceBuild(nameOut, "Unexpected wcd003");
}

void combineDemos(const char* nameA, const char* nameB, const char* nameOut, int reportProgress)
{
    // The names may live in gCurrDemoName, which the loads below rewrite.
    char a[DEMO_PATH_BYTES], b[DEMO_PATH_BYTES], out[DEMO_PATH_BYTES];
    snprintf(a, sizeof a, "%s", nameA);
    snprintf(b, sizeof b, "%s", nameB);
    snprintf(out, sizeof out, "%s", nameOut);
    char line[3 * DEMO_PATH_BYTES + 64];
    snprintf(line, sizeof line, "\nCombine: %s + %s = %s ", a, b, out);
    trace(line);

    // The combine's own record, unless it is part of a paste (under the
    // paste's), before the first file it writes.
    const char* keys[3] = {out, a, b};
    const bool own = libBuildBegin(OWN_OP_COMBINE, keys, "Unexpected wcd003");
    int crop[4];
    libLoadDemo(a, "Unexpected Err cds002");
    libReadCrop(crop);
    snprintf(line, sizeof line, "CD1_%d,%d_FC:%ld_", crop[0], crop[1], (long)gFrameCount);
    trace(line);
    if (crop[0] != 0 || crop[1] != 0) libFatal("Fatal", "Unexpected Err cds004a");
    const int size[2] = {crop[2], crop[3]};
    const int framesA = gFrameCount, instrsA = gInstrCount;
    snprintf(line, sizeof line, "CD3_%d,%d_", size[0], size[1]);
    trace(line);

    libLoadDemo(b, "Unexpected Err cds012");
    libReadCrop(crop);
    snprintf(line, sizeof line, "CD2_%d,%d_FC:%ld_", crop[0], crop[1], (long)gFrameCount);
    trace(line);
    if (crop[0] != 0 || crop[1] != 0 || crop[2] != size[0] || crop[3] != size[1])
        libFatal("Fatal", "Unexpected Err cds004b");
    // Refused before anything is written: the tables could not hold the result.
    if ((int64_t)framesA + gFrameCount > DEMO_MAX_FRAMES ||
        (int64_t)instrsA + gInstrCount > DEMO_MAX_INSTRS)
        libFatal("Fatal", "Unexpected Err cds044");

    DmrSummary summary;
    getDMRinfo(a, &summary);
    correctAndStoreToCSVs(b, &summary, framesA);

    const int framesB = gFrameCount, instrsB = gInstrCount;
    libLoadDemo(a, "Unexpected Err cds005");
    appendFromCSVs(b);
    // A staging file that reads short looks like one that ended: every row
    // written must have come back.
    if (gFrameCount != framesA + framesB || gInstrCount != instrsA + instrsB)
        libFatal("Fatal", "Unexpected Err cds042");
    trace(" \nStep6\n ");
    writeCombinedDemo(a, b, out, size, reportProgress);
    libBuildEnd(own);
}
