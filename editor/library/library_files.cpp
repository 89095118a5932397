// Folder and file handling shared by the library operations. Every new demo
// (a copy, a cut, a combine) is written into a staging folder and moved into
// place by one rename, so a failure part way never leaves a half-written
// demo under a real name, and never touches an existing one.
#include "editor/library/library_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "editor/demo_file.h"
#include "editor/home/demo_list.h"
#include "engine/demo_name.h"
#include "platform/pal.h"

namespace {

bool fits(int n, int size)
{
    return n >= 0 && n < size;
}

}  // namespace

bool libDemoFolder(char* out, const char* name)
{
    return fits(snprintf(out, DEMO_PATH_BYTES, "%s%s", gDemoFilePath, name), DEMO_PATH_BYTES);
}

bool libStagingFolder(char* out, const char* name)
{
    return fits(snprintf(out, DEMO_PATH_BYTES, "%s%s.part", gDemoFilePath, name),
                DEMO_PATH_BYTES);
}

bool libStagingFile(char* out, const char* name, const char* ext)
{
    return fits(snprintf(out, DEMO_PATH_BYTES, "%s%s.part/%s%s", gDemoFilePath, name, name, ext),
                DEMO_PATH_BYTES);
}

void libPasteTempName(char* out, int size, long stamp)
{
    snprintf(out, (size_t)size, ".tmp_%ld_tmp", stamp);
}

namespace {

bool endsWith(const char* s, size_t n, const char* tail)
{
    const size_t t = strlen(tail);
    return n >= t && strcmp(s + n - t, tail) == 0;
}

// ".tmp_<digits>_tmp", as libPasteTempName makes it, in the first n bytes.
bool pasteTempName(const char* name, size_t n)
{
    if (n < 10 || strncmp(name, ".tmp_", 5) != 0 || strncmp(name + n - 4, "_tmp", 4) != 0)
        return false;
    for (size_t i = 5; i < n - 4; i++)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

bool isFolder(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Which file of a staging folder of the demo base, from a build that wrote no
// mark, the entry is: 0 to 2 its .DMR, .DMW, .DMD, 3 a data file being
// saved; -1 anything else.
int unmarkedStagingFile(const char* folder, const char* entry, const char* base)
{
    static const char* const kExts[] = {".DMR", ".DMW", ".DMD", ".DMD.tmp"};
    const size_t n = strlen(base);
    if (strncmp(entry, base, n) != 0) return -1;
    int which = -1;
    for (int k = 0; k < 4; k++)
        if (strcmp(entry + n, kExts[k]) == 0) which = k;
    char path[DEMO_PATH_BYTES];
    struct stat st;
    if (which < 0 || !fits(snprintf(path, sizeof path, "%s/%s", folder, entry), DEMO_PATH_BYTES) ||
        lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return which;
}

// The staging folder of base at folder: it holds the mark, or, from a build
// that wrote none, part of base's own demo files and nothing else. Anything
// else in it, or a whole demo, may be the author's, and keeps it.
bool stagingFolder(const char* folder, const char* base)
{
    char mark[DEMO_PATH_BYTES];
    struct stat st;
    for (const char* name : {LIB_STAGING_MARK, LIB_CAPTURE_MARK})
        if (fits(snprintf(mark, sizeof mark, "%s/%s", folder, name), DEMO_PATH_BYTES) &&
            lstat(mark, &st) == 0 && S_ISREG(st.st_mode))
            return true;
    DIR* dir = opendir(folder);
    if (!dir) return false;
    bool ours = true;
    int demoFiles = 0;
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        const int which = unmarkedStagingFile(folder, e->d_name, base);
        if (which < 0) {
            ours = false;
            break;
        }
        if (which < 3) demoFiles++;
    }
    closedir(dir);
    return ours && demoFiles < 3;
}

}  // namespace

bool libIsLeftover(const char* name)
{
    const size_t n = strlen(name);
    const bool staged = endsWith(name, n, ".part");
    const size_t baseLength = staged ? n - 5 : n;
    if (pasteTempName(name, baseLength)) return true;
    char folder[DEMO_PATH_BYTES], base[DEMO_PATH_BYTES];
    if (!staged || baseLength == 0 || baseLength >= sizeof base || !libDemoFolder(folder, name) ||
        !isFolder(folder))
        return false;
    memcpy(base, name, baseLength);
    base[baseLength] = 0;
    return stagingFolder(folder, base);
}

bool libPathExists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

int libRemoveEntry(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0) return 1;
    if (!S_ISDIR(st.st_mode)) return unlink(path) == 0 ? 1 : -1;
    int rc = pal_DeleteDirectory(path, 2);
    return rc == 1 ? 1 : (rc < 0 ? rc : -1);
}

void libFatal(const char* header, const char* text)
{
    pal_Alert(1, header, text);
    exit(0);
}

namespace {

bool stagingMark(char* out, const char* name)
{
    char folder[DEMO_PATH_BYTES];
    return libStagingFolder(folder, name) &&
           fits(snprintf(out, DEMO_PATH_BYTES, "%s/%s", folder, LIB_STAGING_MARK), DEMO_PATH_BYTES);
}

}  // namespace

int libMakeStaging(const char* name)
{
    // mkdir, never remove-then-make: whatever stands at the path may be the
    // author's. The mark comes before any demo file, so a start-up after a
    // failure at any later point knows the folder for the library's own.
    char path[DEMO_PATH_BYTES], mark[DEMO_PATH_BYTES];
    if (!libStagingFolder(path, name) || !stagingMark(mark, name) || mkdir(path, 0777) != 0)
        return 0;
    FILE* f = fopen(mark, "wb");
    if (f && fclose(f) == 0) return 1;
    if (unlink(mark) == 0 || !libPathExists(mark)) rmdir(path);
    return 0;
}

bool libStagingJustMade(const char* name)
{
    char path[DEMO_PATH_BYTES], mark[DEMO_PATH_BYTES];
    struct stat st;
    if (!libStagingFolder(path, name) || !stagingMark(mark, name) || lstat(path, &st) != 0 ||
        !S_ISDIR(st.st_mode) || lstat(mark, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    DIR* dir = opendir(path);
    if (!dir) return false;
    int others = 0;
    while (struct dirent* e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0 &&
            strcmp(e->d_name, LIB_STAGING_MARK) != 0)
            others++;
    closedir(dir);
    return others == 0;
}

void libOpenStaging(const char* name, const char* fatalText)
{
    // One made with the empty folder of the name is kept: were it made
    // again, an end of the editor in between would leave that folder alone,
    // with nothing beside it to tell it for the library's own.
    if (!libStagingJustMade(name) && libMakeStaging(name) != 1) libFatal("Exiting...", fatalText);
}

void libPlaceStaging(const char* name, const char* fatalText)
{
    char staging[DEMO_PATH_BYTES], folder[DEMO_PATH_BYTES], mark[DEMO_PATH_BYTES];
    // rename() replaces an empty folder of the final name and refuses one
    // that holds anything, so an existing demo is never overwritten. The mark
    // goes only after the move: an end of the editor in between leaves a
    // whole demo with a stray mark in it, never a staging folder the next
    // start-up must keep as maybe the author's beside the empty folder. The
    // demo is whole once moved; a mark that stays is the start-up's to
    // remove.
    if (!libStagingFolder(staging, name) || !libDemoFolder(folder, name) ||
        !fits(snprintf(mark, sizeof mark, "%s/%s", folder, LIB_STAGING_MARK), DEMO_PATH_BYTES) ||
        rename(staging, folder) != 0)
        libFatal("Exiting...", fatalText);
    unlink(mark);
}

void libCopyChecked(const char* from, const char* to, int append, std::atomic<int>* percent,
                    const char* fatalText)
{
    // The copy ends the program on the failures it sees; one that reads from
    // a wrong place (a seek that failed) would still pass, so the size is
    // the proof.
    struct stat in, out;
    int64_t before = 0;
    if (append == 1 && stat(to, &out) == 0) before = (int64_t)out.st_size;
    if (stat(from, &in) != 0 || pal_CopyOrAppendFile(from, to, append, percent) != PAL_COPY_DONE ||
        stat(to, &out) != 0 || (int64_t)out.st_size != before + (int64_t)in.st_size)
        libFatal("Exiting...", fatalText);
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
    // Something at the staging path that the library did not just make may
    // be the author's: the name is refused rather than that removed.
    if ((libDemoFolder(folder, name) && libPathExists(folder)) ||
        (libStagingFolder(staging, name) && libPathExists(staging) && !libStagingJustMade(name))) {
        pal_Alert(0, "Demo Exists", "A Demo of the same name already exists");
        return 0;
    }
    return 1;
}

int libMakeNewDemoFolder(const char* name)
{
    if (!libCheckNewDemoName(name)) return 0;
    // The staging folder first: from the moment the name's folder exists, an
    // end of the editor at any point leaves the two together, and the next
    // start-up frees the name.
    char folder[DEMO_PATH_BYTES];
    const bool kept = libStagingJustMade(name);
    if (!libDemoFolder(folder, name) || (!kept && libMakeStaging(name) != 1)) {
        pal_Alert(0, "Unknown Error", "Cannot create new directory for Demo");
        return 0;
    }
    if (mkdir(folder, 0777) != 0) {
        // Only the staging folder made here is taken away, mark last.
        char staging[DEMO_PATH_BYTES], mark[DEMO_PATH_BYTES];
        if (!kept && libStagingFolder(staging, name) && stagingMark(mark, name) &&
            (unlink(mark) == 0 || !libPathExists(mark)))
            rmdir(staging);
        pal_Alert(0, "Unknown Error", "Cannot create new directory for Demo");
        return 0;
    }
    return 1;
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
