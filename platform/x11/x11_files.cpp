// Folders and files over POSIX: find or create a folder, the listing and
// removal hooks of the shared delete, 64-bit file positions for the shared
// copy, file modes and the machine's name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/files_internal.h"
#include "platform/pal.h"

DIR* palsys_OpenFolder(const char* path)
{
    // No following of a symbolic link in the folder's place, so that a link
    // inside a tree being deleted is never taken for the folder it names.
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* dir = fdopendir(fd);
    if (!dir)
        close(fd);
    return dir;
}

bool palsys_IsRealFolder(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool palsys_RemoveEntry(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return rmdir(path) == 0;
    return unlink(path) == 0;
}

bool palsys_RemoveFolder(const char* path)
{
    return rmdir(path) == 0;
}

// A symbolic link never stands for a folder here: the no-follow open refuses
// it, so the delete answers that the folder cannot be opened.
bool palsys_IsFolderStandIn(const char*)
{
    return false;
}

bool palsys_SameFile(const char* a, const char* b)
{
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int palsys_FileSeek(FILE* file, int64_t offset, int whence)
{
    return fseeko(file, offset, whence);
}

int64_t palsys_FileTell(FILE* file)
{
    return ftello(file);
}

int pal_FindOrCreateDirectory(const char* path)
{
    if (!path || !*path)
        return -1;
    struct stat st;
    if (stat(path, &st) == 0)
        return 0;
    return mkdir(path, 0777) == 0 ? 1 : -1;
}

void pal_GetMachineName(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    char host[256];
    if (gethostname(host, sizeof host) != 0)
        return;
    host[sizeof host - 1] = 0;
    char* dot = strchr(host, '.');
    if (dot)
        *dot = 0;
    int keep = size - 3;
    if (keep <= 0)
        return;
    size_t n = strlen(host);
    if (n > static_cast<size_t>(keep))
        n = static_cast<size_t>(keep);
    memcpy(buffer, host, n);
    buffer[n] = 0;
}

int pal_SetFileModeAllAccess(const char* path)
{
    if (!path || !*path)
        return -1;
    return chmod(path, 0777) == 0 ? 1 : -1;
}
