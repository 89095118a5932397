// The small path helpers (see lib_paths.h). Links are never followed: a
// link in the demos folder is judged as itself.
#include "editor/library/lib_paths.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/demo_model.h"

bool libFits(int n, size_t size)
{
    return n >= 0 && (size_t)n < size;
}

bool libJoin(char* out, const char* folder, const char* entry)
{
    return libFits(snprintf(out, DEMO_PATH_BYTES, "%s/%s", folder, entry), DEMO_PATH_BYTES);
}

bool libPathExists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

bool libIsFolder(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool libRegularFile(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}
