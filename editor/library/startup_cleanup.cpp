// The start-up clean-up of the demo folder. Every interrupted operation leaves
// a state this recognises: a staging folder or temporary demo (removed, or a
// capture's staging folder finished) and the marks of a placed demo
// (removed); a rename, a delete and a save of the data file are finished or
// undone by their records alone. Every step is ordered so
// that an end of the editor in the middle of it leaves a state the next
// clean-up still recognises.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "editor/capture/name_demo.h"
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
    if (!fits(snprintf(next, sizeof next, "%s/%s.DMD.new", folder, name), DEMO_PATH_BYTES) ||
        !fits(snprintf(saving, sizeof saving, "%s.tmp", next), DEMO_PATH_BYTES) ||
        !fits(snprintf(tmp, sizeof tmp, "%s/%s.tmp", folder, name), DEMO_PATH_BYTES) ||
        !fits(snprintf(recording, sizeof recording, "%s/%s.DMR", folder, name), DEMO_PATH_BYTES) ||
        !fits(snprintf(data, sizeof data, "%s/%s.DMD", folder, name), DEMO_PATH_BYTES))
        return;
    if (regularFile(saving)) unlink(saving);
    struct stat st;
    const bool waiting = lstat(next, &st) == 0 && S_ISREG(st.st_mode);
    if (waiting && st.st_size > 0) {
        if (regularFile(tmp) && rename(tmp, recording) != 0) return;
        rename(next, data);
        return;
    }
    if (regularFile(tmp)) {
        if (!waiting && regularFile(recording)) {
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
    if (validateDemoNameString(name, 0) != 1 || !libDemoFolder(folder, name) || !realFolder(folder))
        return;
    finishImport(folder, name);
    bool own[3] = {};
    DIR* dir = opendir(folder);
    if (!dir) return;
    while (struct dirent* e = readdir(dir)) {
        char base[DEMO_PATH_BYTES], path[DEMO_PATH_BYTES];
        const int k = demoFileOf(e->d_name, base, sizeof base);
        if (k >= 0 && strcmp(base, name) == 0 && entryPath(path, folder, e->d_name) && regularFile(path))
            own[k] = true;
    }
    closedir(dir);

    char path[DEMO_PATH_BYTES];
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
            char mark[DEMO_PATH_BYTES];
            // A capture's recording may be inside: finished, or put back,
            // before anything of it is removed.
            if (staging && entryPath(mark, found[k], LIB_CAPTURE_MARK) && regularFile(mark)) {
                const int done = nameFinishStaging(found[k]);
                if (done == NAME_STAGING_PLACED) {
                    removed++;
                    continue;
                }
                if (done != NAME_STAGING_REMOVABLE) continue;
            }
            if ((staging ? libRemoveStagingFolder(found[k]) : libRemoveEntry(found[k])) == 1)
                removed++;
        }
        if (count < DEMO_LIST_CAPACITY || removed == 0) return;
    }
}
