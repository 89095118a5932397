// Durable storage over POSIX: fsync of streams, files and folders, a file
// created whole where nothing stands (an unnamed file linked into place when
// the file system has them), and a rename that never replaces.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/pal.h"
#include "platform/pal_test.h"
#include "platform/pal_internal.h"

std::atomic<long> gpal_TestSyncs{0};

namespace {

enum { kPathBytes = 4096 };

std::atomic<int> sSkipSyncs{0};

// The folder part of path ("." for a bare name) in out.
bool parentOf(const char* path, char* out)
{
    const char* slash = strrchr(path, '/');
    if (!slash) {
        snprintf(out, kPathBytes, ".");
        return true;
    }
    const size_t n = slash == path ? 1 : (size_t)(slash - path);
    if (n >= kPathBytes) return false;
    memcpy(out, path, n);
    out[n] = 0;
    return true;
}

bool writeAll(FILE* f, const void* data, size_t size)
{
    return (size == 0 || fwrite(data, 1, size, f) == size) && pal_SyncStream(f) == 1;
}

// The unnamed-file way: nothing is ever seen at path but the whole file.
// 1 made, 0 something stands there, -1 failed, -2 the file system has no
// unnamed files (nothing done).
int createByLink(const char* path, const void* data, size_t size)
{
    char folder[kPathBytes];
    if (!parentOf(path, folder)) return -1;
    const int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -2 : -1;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return -1;
    }
    int rc = -1;
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (writeAll(f, data, size)) {
        if (linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0)
            rc = 1;
        else if (errno == EEXIST)
            rc = 0;
        else if (errno == ENOENT && access("/proc/self/fd", F_OK) != 0)
            rc = -2;
    }
    fclose(f);
    return rc;
}

}  // namespace

void pal_TestSkipSyncs(int skip)
{
    sSkipSyncs = skip;
}

int pal_SyncStream(FILE* file)
{
    if (fflush(file) != 0) return -1;
    if (sSkipSyncs) return 1;
    if (fsync(fileno(file)) != 0) return -1;
    gpal_TestSyncs.fetch_add(1);
    return 1;
}

int pal_SyncPath(const char* path)
{
    if (sSkipSyncs) return 1;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    // Some file systems refuse to sync a folder; nothing more can be done
    // there, and the rename is as durable as that system makes it.
    const int rc = fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 1 : -1;
    close(fd);
    if (rc == 1) gpal_TestSyncs.fetch_add(1);
    return rc;
}

int pal_SyncParentFolder(const char* path)
{
    char folder[kPathBytes];
    return parentOf(path, folder) ? pal_SyncPath(folder) : -1;
}

int pal_CreateFileWhole(const char* path, const void* data, size_t size)
{
    int rc = createByLink(path, data, size);
    if (rc == -2) {
        // Created in steps: a kill in between leaves a shorter file, which
        // the readers of such files refuse.
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return errno == EEXIST ? 0 : -1;
        FILE* f = fdopen(fd, "wb");
        if (!f) {
            close(fd);
            unlink(path);
            return -1;
        }
        const bool ok = writeAll(f, data, size);
        if (fclose(f) != 0 || !ok) {
            unlink(path);
            return -1;
        }
        rc = 1;
    }
    if (rc == 1 && pal_SyncParentFolder(path) != 1) {
        unlink(path);
        return -1;
    }
    return rc;
}

int pal_RenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 1;
    if (errno == EEXIST) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // No such rename here (an older kernel, a network file system): the
    // check and the move are two steps. A look that fails is never taken
    // for a free name.
    struct stat st;
    if (lstat(to, &st) == 0) return 0;
    if (errno != ENOENT) return -1;
    return rename(from, to) == 0 ? 1 : -1;
}
