// Folders (find or create, delete in three depths), file copy and append with
// progress, file modes and the computer's name, over the Windows runtime
// library and KERNEL32.
#include <dirent.h>
#include <direct.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/win_internal.h"

namespace {

enum {
    DIR_PATH_MAX = 299,      // the folder path of a delete: 298 characters
    DIR_ENTRY_MAX = 4096,    // an entry's full path inside the tree
    COPY_CHUNK = 99996,
};

// Delete codes besides those of the algorithm itself.
enum {
    DEL_TREE_STUCK = -5,     // a folder of the tree could not be emptied or removed
    DEL_PATH_TOO_LONG = -10,
};

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool isDotEntry(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

bool joinPath(char* out, const char* folder, const char* name)
{
    int n = snprintf(out, DIR_ENTRY_MAX, "%s/%s", folder, name);
    return n >= 0 && n < DIR_ENTRY_MAX;
}

// The runtime's status test refuses a folder named with a trailing
// separator: test the path without it (a drive root keeps its own).
bool pathExists(const char* path)
{
    char trimmed[DIR_ENTRY_MAX];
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

bool removeEntry(const char* path)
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

// 0 when every entry of the folder is gone, openFailure when the folder
// cannot be opened, entryFailure at the first entry that stays.
int removeFolderEntries(const char* folder, int openFailure, int entryFailure)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return openFailure;
    char entry[DIR_ENTRY_MAX];
    int result = 0;
    while (struct dirent* e = readdir(dir)) {
        if (isDotEntry(e->d_name))
            continue;
        if (!joinPath(entry, folder, e->d_name)) {
            result = DEL_PATH_TOO_LONG;
            break;
        }
        if (!removeEntry(entry)) {
            result = entryFailure;
            break;
        }
    }
    closedir(dir);
    return result;
}

// The whole tree, deepest folder first, walking down from the top each time.
int deleteTree(const char* top)
{
    char current[DIR_ENTRY_MAX];
    char child[DIR_ENTRY_MAX];
    if (isLink(top))
        return removeEntry(top) ? 1 : -1;
    for (;;) {
        snprintf(current, sizeof current, "%s", top);
        for (;;) {
            DIR* dir = opendir(current);
            if (!dir)
                return -7;
            bool found = false;
            bool tooLong = false;
            while (struct dirent* e = readdir(dir)) {
                if (isDotEntry(e->d_name))
                    continue;
                if (!joinPath(child, current, e->d_name)) {
                    tooLong = true;
                    break;
                }
                if (!isLink(child) && isFolder(child)) {
                    found = true;
                    break;
                }
            }
            closedir(dir);
            if (tooLong)
                return DEL_PATH_TOO_LONG;
            if (!found)
                break;
            memcpy(current, child, sizeof current);
        }
        int emptied = removeFolderEntries(current, -6, DEL_TREE_STUCK);
        if (emptied != 0)
            return emptied;
        // A folder that stays would be found again on the next walk: stop.
        if (_rmdir(current) != 0)
            return DEL_TREE_STUCK;
        if (strcmp(current, top) == 0)
            return 1;
    }
}

[[noreturn]] void copyFailure(const char* body)
{
    pal_Alert(1, "Exiting...", body);
    exit(0);
}

} // namespace

int pal_FindOrCreateDirectory(const char* path)
{
    if (!path || !*path)
        return -1;
    if (pathExists(path))
        return 0;
    CreateDirectoryA(path, nullptr);
    return pathExists(path) ? 1 : -1;
}

int pal_DeleteDirectory(const char* path, int mode)
{
    if (!path)
        return -1;
    size_t len = strlen(path);
    if (len >= DIR_PATH_MAX)
        return DEL_PATH_TOO_LONG;
    char folder[DIR_PATH_MAX];
    memcpy(folder, path, len + 1);
    if (len > 0 && isSeparator(folder[len - 1])) {
        if (len == 1)
            return -8;
        folder[--len] = 0;
        if (isSeparator(folder[len - 1]))
            return -9;
    }
    if (mode < 1)
        return _rmdir(folder) == 0 ? 1 : -1;
    if (mode == 1) {
        if (isLink(folder))
            return removeEntry(folder) ? 1 : -1;
        int emptied = removeFolderEntries(folder, -7, -1);
        if (emptied == -7 || emptied == DEL_PATH_TOO_LONG)
            return emptied;
        if (emptied != 0)
            return -1;
        return _rmdir(folder) == 0 ? 1 : -1;
    }
    return deleteTree(folder);
}

void pal_CopyOrAppendFile(const char* source, const char* destination, int append,
                          std::atomic<int>* percent)
{
    const char* destinationFailure =
        append == 1 ? "Unexpected Err PCOAF02" : "Unexpected Err PCOAF04";
    FILE* out = destination ? fopen(destination, append == 1 ? "ab" : "wb") : nullptr;
    if (!out)
        copyFailure(destinationFailure);
    FILE* in = source ? fopen(source, "rb") : nullptr;
    if (!in) {
        fclose(out);
        copyFailure("Unexpected Err PCOAF06");
    }
    int64_t size = 0;
    if (_fseeki64(in, 0, SEEK_END) == 0)
        size = _ftelli64(in);
    _fseeki64(in, 0, SEEK_SET);

    unsigned char* chunk = static_cast<unsigned char*>(malloc(COPY_CHUNK));
    if (!chunk) {
        fclose(in);
        fclose(out);
        copyFailure(destinationFailure);
    }
    for (;;) {
        size_t n = fread(chunk, 1, COPY_CHUNK, in);
        if (n == 0)
            break;
        // A short write (full disk, quota) must not pass for a finished copy.
        if (fwrite(chunk, 1, n, out) != n) {
            free(chunk);
            fclose(in);
            fclose(out);
            copyFailure(destinationFailure);
        }
        if (percent && size > 0)
            percent->store(static_cast<int>(static_cast<int64_t>(_ftelli64(in)) * 100 / size));
    }
    free(chunk);
    bool readFailed = ferror(in) != 0;
    fclose(in);
    if (fclose(out) != 0)
        copyFailure(destinationFailure);
    if (readFailed)
        copyFailure("Unexpected Err PCOAF06");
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
