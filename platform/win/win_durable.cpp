// Durable storage over the Windows runtime library and KERNEL32: streams
// and files committed to the disk, a file created whole where nothing
// stands, and a move that never replaces. Windows keeps no folder entries
// apart from the folder's own journal, so a folder's sync has nothing to do.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/win/win_internal.h"

std::atomic<long> gpal_TestSyncs{0};

int pal_SyncStream(FILE* file)
{
    if (fflush(file) != 0 || _commit(_fileno(file)) != 0) return -1;
    gpal_TestSyncs.fetch_add(1);
    return 1;
}

int pal_SyncPath(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    if (a == INVALID_FILE_ATTRIBUTES) return -1;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return 1;
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    const BOOL ok = FlushFileBuffers(h);
    CloseHandle(h);
    if (ok) gpal_TestSyncs.fetch_add(1);
    return ok ? 1 : -1;
}

int pal_SyncParentFolder(const char*)
{
    return 1;
}

int pal_CreateFileWhole(const char* path, const void* data, size_t size)
{
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return errno == EEXIST ? 0 : -1;
    FILE* f = _fdopen(fd, "wb");
    if (!f) {
        _close(fd);
        _unlink(path);
        return -1;
    }
    const bool ok = (size == 0 || fwrite(data, 1, size, f) == size) && pal_SyncStream(f) == 1;
    if (fclose(f) != 0 || !ok) {
        _unlink(path);
        return -1;
    }
    return 1;
}

int pal_RenameNoReplace(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH)) return 1;
    const DWORD e = GetLastError();
    return e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? 0 : -1;
}
