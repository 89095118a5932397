// The start-up's repair of the demos folder: every record an operation left
// finished or undone, oldest first (startup_records.cpp). What no record
// names is the author's and stays as it is, whatever its name.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "editor/capture/name_demo.h"
#include "editor/home/demo_list.h"
#include "editor/library/lib_paths.h"
#include "editor/library/library_files.h"
#include "editor/library/recover.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"

namespace {

const char* const kDemoExts[3] = {".DMR", ".DMW", ".DMD"};

// Which demo file the entry is (0 .DMR, 1 .DMW, 2 .DMD) and its base name in
// base; -1 when it is none.
int demoFileOf(const char* entry, char* base, size_t size)
{
    const size_t n = strlen(entry);
    for (int k = 0; k < 3; k++) {
        const size_t t = strlen(kDemoExts[k]);
        if (n > t && n - t < size && strcmp(entry + n - t, kDemoExts[k]) == 0) {
            memcpy(base, entry, n - t);
            base[n - t] = 0;
            return k;
        }
    }
    return -1;
}

// An image import writes its new recording whole as "<name>.tmp", then its
// data file whole as "<name>.DMD.new" (through that name's own temporary),
// then renames the recording over the .DMR and the data file over the .DMD.
// A data file waiting is the import past its point of no return: it is
// finished, recording first, so that an end here leaves the data file to
// say so again. A ".tmp" without one beside a .DMR is a new recording never
// completed; one with no .DMR is an old recording an older build moved aside,
// and goes back. An empty "<name>.DMD.new" is no data file but an older
// build's mark that its old recording stands aside: it goes back first.
void finishImport(const char* folder, const char* name)
{
    char next[DEMO_PATH_BYTES], saving[DEMO_PATH_BYTES], tmp[DEMO_PATH_BYTES],
        recording[DEMO_PATH_BYTES], data[DEMO_PATH_BYTES];
    if (!libFits(snprintf(next, sizeof next, "%s/%s.DMD.new", folder, name), DEMO_PATH_BYTES) ||
        !libFits(snprintf(saving, sizeof saving, "%s.tmp", next), DEMO_PATH_BYTES) ||
        !libFits(snprintf(tmp, sizeof tmp, "%s/%s.tmp", folder, name), DEMO_PATH_BYTES) ||
        !libFits(snprintf(recording, sizeof recording, "%s/%s.DMR", folder, name), DEMO_PATH_BYTES) ||
        !libFits(snprintf(data, sizeof data, "%s/%s.DMD", folder, name), DEMO_PATH_BYTES))
        return;
    if (libRegularFile(saving)) unlink(saving);
    struct stat st;
    const bool waiting = lstat(next, &st) == 0 && S_ISREG(st.st_mode);
    if (waiting && st.st_size > 0) {
        if (libRegularFile(tmp) && rename(tmp, recording) != 0) return;
        rename(next, data);
        return;
    }
    if (libRegularFile(tmp)) {
        if (!waiting && libRegularFile(recording)) {
            if (unlink(tmp) != 0) return;
        } else if (rename(tmp, recording) != 0) {
            return;
        }
    }
    if (waiting) unlink(next);
}

}  // namespace

void libRepairDemoFolder(const char* name)
{
    char folder[DEMO_PATH_BYTES];
    if (validateDemoNameString(name, 0) != 1 || !libDemoFolder(folder, name) || !libIsFolder(folder))
        return;
    finishImport(folder, name);
    bool own[3] = {}, other[3] = {}, several = false;
    char otherBase[DEMO_PATH_BYTES] = "";
    DIR* dir = opendir(folder);
    if (!dir) return;
    while (struct dirent* e = readdir(dir)) {
        char base[DEMO_PATH_BYTES], path[DEMO_PATH_BYTES];
        const int k = demoFileOf(e->d_name, base, sizeof base);
        if (k < 0 || !libJoin(path, folder, e->d_name) || !libRegularFile(path)) continue;
        if (strcmp(base, name) == 0) {
            own[k] = true;
        } else if (validateDemoNameString(base, 0) == 1) {
            if (otherBase[0] != 0 && strcmp(otherBase, base) != 0) several = true;
            snprintf(otherBase, sizeof otherBase, "%s", base);
            other[k] = true;
        }
    }
    closedir(dir);

    // A rename moves the folder first, then gives the files its name: the
    // files of one other name where the folder's own are missing are that
    // demo, half renamed. With two other names nothing tells which is it.
    if (!several && otherBase[0] != 0 && !(own[0] && own[1] && own[2])) {
        for (int k = 0; k < 3; k++) {
            if (!other[k] || own[k]) continue;
            char from[DEMO_PATH_BYTES], to[DEMO_PATH_BYTES];
            if (libFits(snprintf(from, sizeof from, "%s/%s%s", folder, otherBase, kDemoExts[k]),
                     DEMO_PATH_BYTES) &&
                libFits(snprintf(to, sizeof to, "%s/%s%s", folder, name, kDemoExts[k]),
                     DEMO_PATH_BYTES) &&
                rename(from, to) == 0)
                own[k] = true;
        }
    }

    // A data file saved is written to "<name>.DMD.tmp" first and renamed over
    // the old one: a temporary left is a save that never finished.
    char path[DEMO_PATH_BYTES];
    if (libFits(snprintf(path, sizeof path, "%s/%s.DMD.tmp", folder, name), DEMO_PATH_BYTES) &&
        libRegularFile(path))
        unlink(path);
    // A capture's staging folder is moved into place before its mark goes.
    if (own[0] && own[1] && own[2] && libJoin(path, folder, LIB_CAPTURE_MARK) && libRegularFile(path))
        unlink(path);
}

namespace {

// A capture being named still marks its staging folder (".capture") rather
// than writing a record: finished, or its recording put back and the folder
// removed, as the capture naming says. Goes once that naming writes its
// record.
void finishCaptureStaging()
{
    static char found[DEMO_LIST_CAPACITY][DEMO_PATH_BYTES];
    DIR* dir = opendir(gDemoFilePath);
    if (!dir) return;
    int count = 0;
    while (struct dirent* e = readdir(dir)) {
        if (count >= DEMO_LIST_CAPACITY) break;
        char mark[DEMO_PATH_BYTES];
        const size_t n = strlen(e->d_name);
        if (n > 5 && strcmp(e->d_name + n - 5, ".part") == 0 && libDemoFolder(found[count], e->d_name) &&
            libJoin(mark, found[count], LIB_CAPTURE_MARK) && libRegularFile(mark))
            count++;
    }
    closedir(dir);
    for (int k = 0; k < count; k++)
        if (nameFinishStaging(found[k]) == NAME_STAGING_REMOVABLE) libRemoveEntry(found[k]);
}

}  // namespace

void libRemoveLeftovers()
{
    libFinishRecords();
    // The repairs of a rename, a save and an image import still go by the
    // names they leave, until each writes its record.
    DIR* dir = opendir(gDemoFilePath);
    if (!dir) return;
    while (struct dirent* e = readdir(dir))
        if (validateDemoNameString(e->d_name, 0) == 1) libRepairDemoFolder(e->d_name);
    closedir(dir);
    finishCaptureStaging();
}
