// The start-up's repair of the demos folder: every record an operation left
// finished or undone, oldest first (startup_records.cpp). What no record
// names is the author's and stays as it is, whatever its name.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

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

}  // namespace

void libRepairDemoFolder(const char* name)
{
    char folder[DEMO_PATH_BYTES];
    if (validateDemoNameString(name, 0) != 1 || !libDemoFolder(folder, name) || !libIsFolder(folder))
        return;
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
}

void libRemoveLeftovers()
{
    libFinishRecords();
    // The repairs of a rename and a save still go by the names they leave,
    // until each writes its record.
    DIR* dir = opendir(gDemoFilePath);
    if (!dir) return;
    while (struct dirent* e = readdir(dir))
        if (validateDemoNameString(e->d_name, 0) == 1) libRepairDemoFolder(e->d_name);
    closedir(dir);
}
