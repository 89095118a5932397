// The copy worker: a demo's three files copied into the staging folder its
// record names (begun on the screen, libMakeNewDemoFolder) and moved into
// the new demo's (empty) folder in one step; the record ends last. Its percent word
// reaches 100 only once the copy is in place, because the screens that wait
// for it (the demo actions and the editor's save-as-copy) go on to list the
// copy or to write into it as soon as they see 100.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "editor/editor_globals.h"
#include "editor/library/lib_op.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

const size_t kChunk = 99996;

// The frame recording, with its progress held below 100 until the caller
// has put the copy in place. Failures end the program as a failed
// pal_CopyOrAppendFile does, with the same codes.
void copyReporting(const char* source, const char* target, std::atomic<int>* percent)
{
    FILE* out = fopen(target, "wb");
    if (!out) libFatal("Exiting...", "Unexpected Err PCOAF04");
    FILE* in = fopen(source, "rb");
    if (!in) {
        fclose(out);
        libFatal("Exiting...", "Unexpected Err PCOAF06");
    }
    // The size the copy must reach: a read cut short looks like the end of
    // the file, and a shorter copy is never a finished one. A source that is
    // no plain file (a pipe) has no size: it is read as it comes, its
    // percent unknown.
    struct stat st;
    if (fstat(fileno(in), &st) != 0) {
        fclose(in);
        fclose(out);
        libFatal("Exiting...", "Unexpected Err PCOAF06");
    }
    const int64_t size = S_ISREG(st.st_mode) ? (int64_t)st.st_size : -1;
    unsigned char* chunk = static_cast<unsigned char*>(malloc(kChunk));
    if (!chunk) libFatal("Exiting...", "Unexpected Err PCOAF04");
    int64_t done = 0;
    for (;;) {
        size_t n = fread(chunk, 1, kChunk, in);
        if (n == 0) break;
        if (fwrite(chunk, 1, n, out) != n) libFatal("Exiting...", "Unexpected Err PCOAF04");
        done += (int64_t)n;
        if (size > 0) {
            int64_t p = done * 100 / size;
            percent->store(p > 99 ? 99 : (int)p);
        }
    }
    free(chunk);
    bool readFailed = ferror(in) != 0 || (size >= 0 && done != size);
    fclose(in);
    if (fclose(out) != 0) libFatal("Exiting...", "Unexpected Err PCOAF04");
    if (readFailed) libFatal("Exiting...", "Unexpected Err PCOAF06");
}

}  // namespace

void doCopyDemo()
{
    char target[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded("DemoCopyEditBox", target, sizeof target);
    char source[DEMO_PATH_BYTES];
    snprintf(source, sizeof source, "%s", gCurrDemoName);
    // The screens have checked both names; a worker still builds no path
    // from anything else.
    if (validateDemoNameString(target, 0) != 1 || validateDemoNameString(source, 0) != 1)
        libFatal("Exiting...", "Unexpected Err PCOAF04");

    libOpenBuild(target, "Unexpected Err PCOAF04");
    const char* exts[3] = {".DMW", ".DMD", ".DMR"};
    for (const char* ext : exts) {
        char from[DEMO_PATH_BYTES], to[DEMO_PATH_BYTES];
        if (recDemoFilePath(from, source, ext) != 0 || !libBuildFile(to, target, ext))
            libFatal("Exiting...", "Unexpected Err PCOAF04");
        if (ext[3] == 'R')
            copyReporting(from, to, &gEditorClickPt[0]);
        else
            libCopyChecked(from, to, 0, nullptr, "Unexpected Err PCOAF04");
    }
    libPlaceBuild(target, "Unexpected Err PCOAF04");
    libOpEnd();
    gEditorClickPt[0] = 100;
}
