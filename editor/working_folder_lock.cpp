// The working folder's lock: flock on a descriptor of the folder itself, so
// nothing is written to the folder, and the kernel lets it go however the
// editor ends, a crash or a kill included.
#include "editor/working_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/pal.h"

namespace {

int sLockFd = -1;
pid_t sLockOwner = 0;
char sLockFolder[PAL_PATH_MAX];

}  // namespace

int editorLockWorkingFolder(const char* folder)
{
    if (sLockFd >= 0 && sLockOwner == getpid() && strcmp(sLockFolder, folder) == 0) return 1;
    // A descriptor inherited through fork names the parent's lock, which is
    // not this process's: it is let go and the lock asked for afresh.
    if (sLockFd >= 0) close(sLockFd);
    sLockFd = -1;
    // Close-on-exec: a program the editor starts must not hold the folder
    // after the editor has ended.
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int held = errno == EWOULDBLOCK;
        close(fd);
        return held ? 0 : -1;
    }
    sLockFd = fd;
    sLockOwner = getpid();
    snprintf(sLockFolder, sizeof sLockFolder, "%s", folder);
    return 1;
}

int editorWorkingFolderLockDescriptor()
{
    return sLockFd >= 0 && sLockOwner == getpid() ? sLockFd : -1;
}
