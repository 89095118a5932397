// The working folder's lock: a lock on a file of the folder opened for
// writing, which the kernel lets go however the editor ends, a crash or a
// kill included. A folder itself cannot be locked everywhere: a network file
// system carries flock out as a whole-file fcntl lock, and an exclusive one
// needs a descriptor open for writing.
#include "editor/working_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/pal.h"

const char kWorkingFolderLockName[] = ".Vantorile.lock";

namespace {

enum { TAKEN, HELD, CANNOT };

int sLockFd = -1;
pid_t sLockOwner = 0;
char sLockFolder[PAL_PATH_MAX];

int heldOrCannot(int err)
{
    return err == EWOULDBLOCK || err == EAGAIN || err == EACCES ? HELD : CANNOT;
}

int byFlock(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return TAKEN;
    return heldOrCannot(errno);
}

// A lock of the open file description where the system has them: a
// process's fcntl lock ends when any descriptor of the file is closed.
int byFcntl(int fd)
{
    struct flock whole;
    memset(&whole, 0, sizeof whole);
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return TAKEN;
    if (errno != EINVAL) return heldOrCannot(errno);
    memset(&whole, 0, sizeof whole);
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
#endif
    if (fcntl(fd, F_SETLK, &whole) == 0) return TAKEN;
    return heldOrCannot(errno);
}

// Close-on-exec: a program the editor starts must not hold the folder after
// the editor has ended. Never truncated: it holds nothing, and an editor
// that finds another's lock must leave the file as it is. A link there is
// not followed: the lock would be some other file's.
int openLockFile(const char* folder)
{
    const size_t n = strlen(folder);
    char path[PAL_PATH_MAX + sizeof kWorkingFolderLockName + 1];
    const int w = snprintf(path, sizeof path, "%s%s%s", folder, n > 0 && folder[n - 1] == '/' ? "" : "/",
                           kWorkingFolderLockName);
    if (w < 0 || w >= (int)sizeof path) return -1;
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int editorLockWorkingFolderBy(const char* folder, int ways)
{
    if (sLockFd >= 0 && sLockOwner == getpid() && strcmp(sLockFolder, folder) == 0) return 1;
    // A descriptor inherited through fork names the parent's lock, which is
    // not this process's: it is let go (closed, never unlocked, which would
    // end the parent's) and the lock asked for afresh.
    if (sLockFd >= 0) close(sLockFd);
    sLockFd = -1;
    const int fd = openLockFile(folder);
    if (fd < 0) return -1;
    int got = CANNOT;
    if (ways & FOLDER_LOCK_FLOCK) got = byFlock(fd);
    if (got == CANNOT && (ways & FOLDER_LOCK_FCNTL)) got = byFcntl(fd);
    if (got != TAKEN) {
        close(fd);
        return got == HELD ? 0 : -1;
    }
    sLockFd = fd;
    sLockOwner = getpid();
    snprintf(sLockFolder, sizeof sLockFolder, "%s", folder);
    return 1;
}

int editorLockWorkingFolder(const char* folder)
{
    return editorLockWorkingFolderBy(folder, FOLDER_LOCK_ANY);
}

int editorWorkingFolderLockDescriptor()
{
    return sLockFd >= 0 && sLockOwner == getpid() ? sLockFd : -1;
}
