// Folder and file handling shared by the library operations. Every new demo
// (a copy, a cut, a combine, a paste) is written into a staging folder that
// its record names and moved into place by one rename, so a failure part way
// never leaves a half-written demo under a real name, and never touches an
// existing one.
#include "editor/library/library_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "editor/demo_file.h"
#include "editor/home/demo_list.h"
#include "editor/library/lib_op.h"
#include "engine/demo_name.h"
#include "platform/pal.h"

bool libDemoFolder(char* out, const char* name)
{
    return libFits(snprintf(out, DEMO_PATH_BYTES, "%s%s", gDemoFilePath, name), DEMO_PATH_BYTES);
}

bool libStagingFolder(char* out, const char* name)
{
    return libFits(snprintf(out, DEMO_PATH_BYTES, "%s%s.part", gDemoFilePath, name),
                DEMO_PATH_BYTES);
}

bool libStagingFile(char* out, const char* name, const char* ext)
{
    return libFits(snprintf(out, DEMO_PATH_BYTES, "%s%s.part/%s%s", gDemoFilePath, name, name, ext),
                DEMO_PATH_BYTES);
}

int libRemoveEntry(const char* path)
{
    struct stat st;
    // Only a path that is not there is removed already.
    if (lstat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 1 : -1;
    if (!S_ISDIR(st.st_mode)) return unlink(path) == 0 ? 1 : -1;
    int rc = pal_DeleteDirectory(path, 2);
    return rc == 1 ? 1 : (rc < 0 ? rc : -1);
}

void libFatal(const char* header, const char* text)
{
    // What the operation under way made goes first; when it cannot, its
    // record stays for the next start-up, and the alert says so.
    if (libOpUndo()) {
        pal_Alert(1, header, text);
    } else {
        char body[PAL_ALERTBODY];
        snprintf(body, sizeof body, "%s%s", text, LIB_OP_LEFT_TEXT);
        pal_Alert(1, header, body);
    }
    exit(0);
}

namespace {

// The record id whose new demo's staging folder is made (a copy's is made on
// the screen, before its worker starts).
char sStagingMadeBy[OWN_ID_BYTES] = "";

// What the operation under way builds at name: 1 its new demo (built in its
// staging folder and moved into place), 2 one of its temporary demos (built
// in its own folder and used there), 0 nothing: no name its record lacks is
// ever made.
int buildKind(const char* name)
{
    const OwnRecord* r = libOpRecord();
    if (!r) return 0;
    if (strcmp(name, r->keys[0]) == 0) return 1;
    const OwnOpRow* row = ownOpRow(r->op);
    for (int m = 0; row && m < row->madeCount; m++) {
        char text[DEMO_PATH_BYTES];
        if (row->made[m].key < 0 && ownNameText(row->made[m].name, nullptr, r->id, text, sizeof text) &&
            strcmp(text, name) == 0)
            return 2;
    }
    return 0;
}

bool buildFolder(char* out, const char* name, int kind)
{
    return kind == 1 ? libStagingFolder(out, name) : kind == 2 && libDemoFolder(out, name);
}

}  // namespace

bool libBuildFile(char* out, const char* name, const char* ext)
{
    char folder[DEMO_PATH_BYTES];
    return buildFolder(folder, name, buildKind(name)) &&
           libFits(snprintf(out, DEMO_PATH_BYTES, "%s/%s%s", folder, name, ext), DEMO_PATH_BYTES);
}

bool libBuildBegin(OwnOp op, const char* const* keys, const char* fatalText)
{
    if (libOpUnderWay()) return false;
    // A name the operation makes that is taken is the author's: refused,
    // nothing made.
    if (libOpBegin(op, keys) != 1) libFatal("Exiting...", fatalText);
    return true;
}

void libBuildEnd(bool begunHere)
{
    if (begunHere) libOpEnd();
}

int libMakeStaging(const char* name)
{
    // mkdir, never remove-then-make: whatever stands at the path may be the
    // author's.
    char path[DEMO_PATH_BYTES];
    return libStagingFolder(path, name) && mkdir(path, 0777) == 0 ? 1 : 0;
}

void libOpenBuild(const char* name, const char* fatalText)
{
    const int kind = buildKind(name);
    const OwnRecord* r = libOpRecord();
    if (kind == 1 && strcmp(sStagingMadeBy, r->id) == 0) return;
    char folder[DEMO_PATH_BYTES];
    if (!buildFolder(folder, name, kind) || mkdir(folder, 0777) != 0) libFatal("Exiting...", fatalText);
    if (kind == 1) snprintf(sStagingMadeBy, sizeof sStagingMadeBy, "%s", r->id);
}

void libPlaceBuild(const char* name, const char* fatalText)
{
    const int kind = buildKind(name);
    char folder[DEMO_PATH_BYTES], target[DEMO_PATH_BYTES];
    if (!buildFolder(folder, name, kind)) libFatal("Exiting...", fatalText);
    // A temporary demo is used where it was built, and never outlives its
    // record: nothing of it needs to survive a power cut.
    if (kind == 2) return;
    // What the rename commits is on the disk before it: the three files,
    // then the folder's own entries. rename() replaces the empty folder a
    // copy made and refuses one that holds anything, so no demo is ever
    // overwritten.
    for (const char* ext : {".DMR", ".DMW", ".DMD"}) {
        char file[DEMO_PATH_BYTES];
        if (!libBuildFile(file, name, ext) || pal_SyncPath(file) != 1) libFatal("Exiting...", fatalText);
    }
    if (pal_SyncPath(folder) != 1 || !libDemoFolder(target, name) || rename(folder, target) != 0)
        libFatal("Exiting...", fatalText);
    // Not checked: the demo is whole whichever way a power cut finds the
    // folder, with its record still naming the staging folder.
    pal_SyncParentFolder(target);
}

void libCopyChecked(const char* from, const char* to, int append, std::atomic<int>* percent,
                    const char* fatalText)
{
    // Copied here rather than by pal_CopyOrAppendFile, which ends the
    // program itself: every failure goes through libFatal, which takes the
    // operation under way back first. The codes are that call's.
    const char* toFailure = append == 1 ? "Unexpected Err PCOAF02" : "Unexpected Err PCOAF04";
    struct stat in, out;
    int64_t before = 0;
    if (append == 1 && stat(to, &out) == 0) before = (int64_t)out.st_size;
    if (stat(from, &in) != 0) libFatal("Exiting...", "Unexpected Err PCOAF06");
    FILE* target = fopen(to, append == 1 ? "ab" : "wb");
    if (!target) libFatal("Exiting...", toFailure);
    FILE* source = fopen(from, "rb");
    if (!source) {
        fclose(target);
        libFatal("Exiting...", "Unexpected Err PCOAF06");
    }
    enum { kChunk = 99996 };
    unsigned char* chunk = static_cast<unsigned char*>(malloc(kChunk));
    if (!chunk) libFatal("Exiting...", toFailure);
    int64_t done = 0;
    bool writeFailed = false;
    for (;;) {
        const size_t n = fread(chunk, 1, kChunk, source);
        if (n == 0) break;
        if (fwrite(chunk, 1, n, target) != n) {
            writeFailed = true;
            break;
        }
        done += (int64_t)n;
        if (percent && in.st_size > 0) percent->store((int)(done * 100 / (int64_t)in.st_size));
    }
    free(chunk);
    const bool readFailed = ferror(source) != 0;
    fclose(source);
    if (fclose(target) != 0 || writeFailed) libFatal("Exiting...", toFailure);
    if (readFailed) libFatal("Exiting...", "Unexpected Err PCOAF06");
    // A read from a wrong place would still pass the calls above: the size
    // is the proof.
    if (stat(to, &out) != 0 || (int64_t)out.st_size != before + (int64_t)in.st_size)
        libFatal("Exiting...", fatalText);
}

void libSaveBuiltData(const char* name)
{
    char path[DEMO_PATH_BYTES];
    if (!libBuildFile(path, name, ".DMD") || demoSaveDataFile(path) != 1) {
        char body[DEMO_PATH_BYTES + 40];
        snprintf(body, sizeof body, "Unexpected SFAM002 - '%s'", path);
        libFatal("Exiting...", body);
    }
}

void libSaveStagedData(const char* name)
{
    char path[DEMO_PATH_BYTES];
    if (!libStagingFile(path, name, ".DMD") || demoSaveDataFile(path) != 1) {
        char body[DEMO_PATH_BYTES + 40];
        snprintf(body, sizeof body, "Unexpected SFAM002 - '%s'", path);
        libFatal("Exiting...", body);
    }
}

void libLoadDemo(const char* name, const char* fatalText)
{
    if (name != gCurrDemoName) snprintf(gCurrDemoName, sizeof gCurrDemoName, "%s", name);
    if (syncFileAndMem(SFAM_LOAD) != 1) libFatal("Fatal", fatalText);
}

void libReadCrop(int crop[4])
{
    char text[DEMO_TEXT_BYTES];
    if (gHeaderCount < 1 || demoGetTextValue(gHeaderData[0], text) != 0) text[0] = 0;
    for (int k = 0; k < 4; k++) {
        int64_t v = getLinePosValue(text, k);
        crop[k] = v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : (int)v);
    }
    if (text[0] == 0) crop[0] = 0;
}

int libCheckNewDemoName(const char* name)
{
    if (validateDemoNameString(name, 1) != 1) return 0;
    char folder[DEMO_PATH_BYTES], staging[DEMO_PATH_BYTES];
    // Something at the staging path may be the author's: the name is
    // refused rather than that removed.
    if ((libDemoFolder(folder, name) && libPathExists(folder)) ||
        (libStagingFolder(staging, name) && libPathExists(staging))) {
        pal_Alert(0, "Demo Exists", "A Demo of the same name already exists");
        return 0;
    }
    return 1;
}

int libMakeNewDemoFolder(const char* name)
{
    if (!libCheckNewDemoName(name)) return 0;
    // The copy's record first, then its staging folder, then the empty
    // folder of the name: an end of the editor at any point leaves what the
    // record names, and the next start-up frees the name.
    const char* keys[2] = {name, gCurrDemoName};
    const int begun = libOpBegin(OWN_OP_COPY, keys);
    if (begun == 0) {
        pal_Alert(0, "Demo Exists", "A Demo of the same name already exists");
        return 0;
    }
    char folder[DEMO_PATH_BYTES];
    if (begun == 1 && libDemoFolder(folder, name) && libMakeStaging(name) == 1) {
        snprintf(sStagingMadeBy, sizeof sStagingMadeBy, "%s", libOpRecord()->id);
        if (mkdir(folder, 0777) == 0) return 1;
    }
    if (begun == 1 && !libOpUndo()) {
        pal_Alert(0, "Unknown Error", "Cannot create new directory for Demo" LIB_OP_LEFT_TEXT);
        return 0;
    }
    pal_Alert(0, "Unknown Error", "Cannot create new directory for Demo");
    return 0;
}

int libFieldNumber(const char* fieldName)
{
    char text[PAL_TEXTHOLDER];
    pal_GetMarkedTextEditBounded(fieldName, text, sizeof text);
    const char* p = text;
    while (*p == ' ') p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < 1000000000LL) v = v * 10 + (*p - '0');
        p++;
    }
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    return (int)(negative ? -v : v);
}
