// The small path helpers (see lib_paths.h). Links are never followed: a
// link in the demos folder is judged as itself.
#include "editor/library/lib_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "engine/demo_model.h"

// Joins paths into fixed buffers and judges what stands at a path by lstat, with errno parting an
// absent entry from a failed look.
bool libFits(int n, size_t size)
{
    // snprintf's count leaves out the terminator, so n equal to size is already cut short.
    return n >= 0 && (size_t)n < size;
}

bool libJoin(char* out, const char* folder, const char* entry)
{
    return libFits(snprintf(out, DEMO_PATH_BYTES, "%s/%s", folder, entry), DEMO_PATH_BYTES);
}

bool libPathExists(const char* path)
{
    return libPathState(path) != 0;
}

int libPathState(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0) return 1;
    // ENOTDIR means a parent in the path is no folder, so nothing can stand below it; EACCES gives
    // -1.
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

int libFileState(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0) return S_ISREG(st.st_mode) ? 1 : 0;
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

int libFolderState(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0) return S_ISDIR(st.st_mode) ? 1 : 0;
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

bool libRegularFile(const char* path)
{
    struct stat st;
    // A failed look also gives false, so false does not prove the path free.
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}
