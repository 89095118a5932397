// Folders and files over the Windows runtime library and KERNEL32: find or
// create a folder, the listing and removal hooks of the shared delete, 64-bit
// file positions for the shared copy, file modes and the computer's name.
#include <dirent.h>
#include <direct.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/files_internal.h"
#include "platform/win/win_internal.h"

namespace {

enum { PATH_MAX_BYTES = 4096 };

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The runtime's status test refuses a folder named with a trailing
// separator: test the path without it (a drive root keeps its own).
bool pathExists(const char* path)
{
    char trimmed[PATH_MAX_BYTES];
    int n = snprintf(trimmed, sizeof trimmed, "%s", path);
    if (n <= 0 || n >= (int)sizeof trimmed)
        return false;
    while (n > 1 && isSeparator(trimmed[n - 1]) && trimmed[n - 2] != ':')
        trimmed[--n] = 0;
    struct _stat64 st;
    return _stat64(trimmed, &st) == 0;
}

// A junction or symbolic link: removed itself, never entered.
bool isLink(const char* path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool isFolder(const char* path)
{
    struct _stat64 st;
    return _stat64(path, &st) == 0 && (st.st_mode & _S_IFDIR);
}

} // namespace

DIR* palsys_OpenFolder(const char* path)
{
    return opendir(path);
}

bool palsys_IsRealFolder(const char* path)
{
    return !isLink(path) && isFolder(path);
}

bool palsys_RemoveEntry(const char* path)
{
    if (isLink(path)) {
        DWORD a = GetFileAttributesA(path);
        if (a & FILE_ATTRIBUTE_DIRECTORY)
            return RemoveDirectoryA(path) != 0;
        return DeleteFileA(path) != 0;
    }
    if (isFolder(path))
        return _rmdir(path) == 0;
    return remove(path) == 0;
}

bool palsys_RemoveFolder(const char* path)
{
    return _rmdir(path) == 0;
}

bool palsys_IsFolderStandIn(const char* path)
{
    return isLink(path);
}

namespace {

// The volume and the file index identify a file whatever path names it; the
// runtime's stat has no inode number to compare.
bool fileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* info)
{
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

} // namespace

bool palsys_SameFile(const char* a, const char* b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!fileIdentity(a, &ia) || !fileIdentity(b, &ib))
        return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

int palsys_FileSeek(FILE* file, int64_t offset, int whence)
{
    return _fseeki64(file, offset, whence);
}

int64_t palsys_FileTell(FILE* file)
{
    return _ftelli64(file);
}

int pal_FindOrCreateDirectory(const char* path)
{
    if (!path || !*path)
        return -1;
    if (pathExists(path))
        return 0;
    CreateDirectoryA(path, nullptr);
    return pathExists(path) ? 1 : -1;
}

void pal_GetMachineName(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    DWORD capacity = (DWORD)size;
    if (!GetComputerNameA(buffer, &capacity))
        buffer[0] = 0;
}

// Windows keeps no such modes: every existing file already runs.
int pal_SetFileModeAllAccess(const char* path)
{
    if (!path || !*path)
        return -1;
    return pathExists(path) ? 1 : -1;
}
