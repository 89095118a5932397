// The start-up clean-up of the demo folder. Every interrupted operation leaves
// a state this recognises: a staging folder or temporary demo (removed, or a
// capture's staging folder finished), a demo folder moved by a rename whose
// files still carry the old name (renamed after the folder), a data file's
// temporary and the marks of a placed demo (removed). Every step is ordered so
// that an end of the editor in the middle of it leaves a state the next
// clean-up still recognises.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "editor/home/demo_list.h"
#include "editor/library/library_files.h"
#include "editor/library/recover.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"

namespace {

const char* const kDemoExts[3] = {".DMR", ".DMW", ".DMD"};

bool fits(int n, int size)
{
    return n >= 0 && n < size;
}

bool regularFile(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool realFolder(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool entryPath(char* out, const char* folder, const char* entry)
{
    return fits(snprintf(out, DEMO_PATH_BYTES, "%s/%s", folder, entry), DEMO_PATH_BYTES);
}

bool isMark(const char* entry)
{
    return strcmp(entry, LIB_STAGING_MARK) == 0 || strcmp(entry, LIB_CAPTURE_MARK) == 0;
}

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
    if (validateDemoNameString(name, 0) != 1 || !libDemoFolder(folder, name) || !realFolder(folder))
        return;
    bool own[3] = {}, other[3] = {}, several = false;
    char otherBase[DEMO_PATH_BYTES] = "";
    DIR* dir = opendir(folder);
    if (!dir) return;
    while (struct dirent* e = readdir(dir)) {
        char base[DEMO_PATH_BYTES], path[DEMO_PATH_BYTES];
        const int k = demoFileOf(e->d_name, base, sizeof base);
        if (k < 0 || !entryPath(path, folder, e->d_name) || !regularFile(path)) continue;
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
            if (fits(snprintf(from, sizeof from, "%s/%s%s", folder, otherBase, kDemoExts[k]),
                     DEMO_PATH_BYTES) &&
                fits(snprintf(to, sizeof to, "%s/%s%s", folder, name, kDemoExts[k]),
                     DEMO_PATH_BYTES) &&
                rename(from, to) == 0)
                own[k] = true;
        }
    }

    // A data file saved is written to "<name>.DMD.tmp" first and renamed over
    // the old one: a temporary left is a save that never finished.
    char path[DEMO_PATH_BYTES];
    if (fits(snprintf(path, sizeof path, "%s/%s.DMD.tmp", folder, name), DEMO_PATH_BYTES) &&
        regularFile(path))
        unlink(path);
    // A staging folder is moved into place before its marks are removed.
    if (own[0] && own[1] && own[2])
        for (const char* mark : {LIB_CAPTURE_MARK, LIB_STAGING_MARK})
            if (entryPath(path, folder, mark) && regularFile(path)) unlink(path);
}

int libRemoveStagingFolder(const char* path)
{
    const size_t n = strlen(path);
    if (n <= 5 || n >= DEMO_PATH_BYTES || strcmp(path + n - 5, ".part") != 0) return -1;
    // The empty folder of its name first: while the staging folder stays the
    // next clean-up knows that folder for the library's own; after, nothing
    // would tell it from an author's. rmdir refuses a folder that holds
    // anything, and anything that is not a folder; any other refusal keeps
    // the staging folder for the next clean-up.
    char target[DEMO_PATH_BYTES];
    memcpy(target, path, n - 5);
    target[n - 5] = 0;
    if (rmdir(target) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST &&
        errno != ENOTDIR)
        return -1;

    // Every entry but the marks, then the marks, then the folder: a folder
    // left part way holds its mark, or nothing, and is known again.
    DIR* dir = opendir(path);
    if (!dir) return -1;
    static char found[DEMO_LIST_CAPACITY][DEMO_PATH_BYTES];
    bool more = true;
    while (more) {
        int count = 0;
        more = false;
        rewinddir(dir);
        while (struct dirent* e = readdir(dir)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 || isMark(e->d_name))
                continue;
            if (count == DEMO_LIST_CAPACITY) {
                more = true;
                break;
            }
            if (entryPath(found[count], path, e->d_name)) count++;
        }
        int removed = 0;
        for (int k = 0; k < count; k++)
            if (libRemoveEntry(found[k]) == 1) removed++;
        if (removed < count) {
            closedir(dir);
            return -1;
        }
    }
    closedir(dir);
    char mark[DEMO_PATH_BYTES];
    for (const char* m : {LIB_CAPTURE_MARK, LIB_STAGING_MARK})
        if (entryPath(mark, path, m) && unlink(mark) != 0 && libPathExists(mark)) return -1;
    return rmdir(path) == 0 ? 1 : -1;
}

void libRemoveLeftovers()
{
    libFinishRecords();
    DIR* dir = opendir(gDemoFilePath);
    if (!dir) return;
    while (struct dirent* e = readdir(dir))
        if (validateDemoNameString(e->d_name, 0) == 1) libRepairDemoFolder(e->d_name);
    closedir(dir);

    // Names first, removal after, so the listing is never read while it
    // changes; a folder with more leftovers than one batch takes more.
    static char found[DEMO_LIST_CAPACITY][DEMO_PATH_BYTES];
    for (int batch = 0; batch < 1000; batch++) {
        dir = opendir(gDemoFilePath);
        if (!dir) return;
        int count = 0;
        while (struct dirent* e = readdir(dir)) {
            if (count >= DEMO_LIST_CAPACITY) break;
            if (libIsLeftover(e->d_name) && libDemoFolder(found[count], e->d_name)) count++;
        }
        closedir(dir);
        int removed = 0;
        for (int k = 0; k < count; k++) {
            const size_t n = strlen(found[k]);
            const bool staging = n > 5 && strcmp(found[k] + n - 5, ".part") == 0;
            if ((staging ? libRemoveStagingFolder(found[k]) : libRemoveEntry(found[k])) == 1)
                removed++;
        }
        if (count < DEMO_LIST_CAPACITY || removed == 0) return;
    }
}
