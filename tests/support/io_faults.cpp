// The counting file-call wrappers behind io_faults.h. The test programs are
// linked with -Wl,--wrap=<call> for each call below, so every call the
// program's own code makes reaches __wrap_<call>, and __real_<call> is the C
// library's. State lives in one shared anonymous page, so that a test can
// read what a forked child counted after the child has ended.
#include "support/io_faults.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_IOFAULT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VT_IOFAULT_ASAN 1
#endif
#if VT_IOFAULT_ASAN
// The sanitizer runtime's own (clang's and gcc's alike).
extern "C" void __sanitizer_purge_allocator(void);
#endif

extern "C" {
FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(FILE* f);
size_t __real_fwrite(const void* p, size_t size, size_t n, FILE* f);
size_t __real_fread(void* p, size_t size, size_t n, FILE* f);
int __real_fputs(const char* s, FILE* f);
int __real_fputc(int c, FILE* f);
int __real_vfprintf(FILE* f, const char* format, va_list args);
int __real_fflush(FILE* f);
char* __real_fgets(char* s, int n, FILE* f);
int __real_getc(FILE* f);
int __real_fgetc(FILE* f);
int __real_fseeko(FILE* f, off_t offset, int whence);
int __real_rename(const char* from, const char* to);
int __real_renameat(int fromDir, const char* from, int toDir, const char* to);
int __real_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int __real_link(const char* from, const char* to);
int __real_linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
int __real_mkdir(const char* path, mode_t mode);
int __real_rmdir(const char* path);
int __real_unlink(const char* path);
int __real_remove(const char* path);
int __real_truncate(const char* path, off_t length);
int __real_ftruncate(int fd, off_t length);
int __real_chmod(const char* path, mode_t mode);
int __real_stat(const char* path, struct stat* st);
int __real_lstat(const char* path, struct stat* st);
int __real_stat64(const char* path, struct stat64* st);
int __real_lstat64(const char* path, struct stat64* st);
DIR* __real_opendir(const char* path);
DIR* __real_fdopendir(int fd);
struct dirent* __real_readdir(DIR* d);
struct dirent64* __real_readdir64(DIR* d);
int __real_open(const char* path, int flags, ...);
int __real_openat(int dir, const char* path, int flags, ...);
int __real_close(int fd);
int __real_fsync(int fd);
int __real_fdatasync(int fd);
}

namespace {

struct Shared {
    std::atomic<long> armedAt;   // n; 0 unarmed
    std::atomic<pid_t> armedIn;  // the process that armed: a fork's other side never counts
    std::atomic<int> kind;
    std::atomic<long> calls;
    std::atomic<bool> fired;
    char call[32];
    // The call of a name that fails as well ("" none): its name, which
    // one of them, the ones met so far.
    char alsoFail[32];
    long alsoFailAt;
    std::atomic<long> alsoSeen;
    std::atomic<long> alsoFailedAt;
    // What a forked child reports back.
    bool returned;
    int result;
    int leaked;
    bool exited;
    int status;
};

std::atomic<Shared*> sShared{nullptr};

Shared* shared()
{
    Shared* s = sShared.load();
    if (s) return s;
    void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) abort();
    s = new (page) Shared();
    Shared* expected = nullptr;
    if (!sShared.compare_exchange_strong(expected, s)) {
        munmap(page, sizeof(Shared));
        return expected;
    }
    return s;
}

// The streams of the test mode's alert log stand for the alert window: they
// are the tests' record of what was said, never a file call of the program.
// Kept per process: a fork inherits them with the streams themselves.
FILE* sUncounted[8];
std::mutex sUncountedLock;

bool uncountedStream(FILE* f)
{
    if (f == stdin || f == stdout || f == stderr) return true;
    std::lock_guard<std::mutex> lock(sUncountedLock);
    for (FILE* u : sUncounted)
        if (u == f) return true;
    return false;
}

void setUncounted(FILE* f, bool on)
{
    std::lock_guard<std::mutex> lock(sUncountedLock);
    for (FILE*& u : sUncounted) {
        if (on && u == nullptr) {
            u = f;
            return;
        }
        if (!on && u == f) u = nullptr;
    }
}

// The streams a short read ended: until a seek, or clearerr, they stay at
// their end, whether the C library would read ahead past it or not.
FILE* sEnded[8];

void setEnded(FILE* f, bool on)
{
    std::lock_guard<std::mutex> lock(sUncountedLock);
    for (FILE*& e : sEnded) {
        if (on && e == nullptr) {
            e = f;
            return;
        }
        if (!on && e == f) e = nullptr;
    }
}

bool ended(FILE* f)
{
    std::lock_guard<std::mutex> lock(sUncountedLock);
    for (FILE* e : sEnded)
        if (e == f) return feof(f) != 0;
    return false;
}

bool isAlertLog(const char* path)
{
    const char* log = getenv("VT_ALERT_LOG");
    return log && *log && path && strcmp(path, log) == 0;
}

// The folder taken for another file system; set before a fork, so the
// child sees it too.
char sCrossPrefix[1024] = "";

bool crossesDevice(const char* from, const char* to)
{
    const size_t n = strlen(sCrossPrefix);
    return n > 0 && (strncmp(from, sCrossPrefix, n) == 0) != (strncmp(to, sCrossPrefix, n) == 0);
}

enum Verdict { PASS, FAIL };

// Counts one call; kills the process or answers FAIL at the fault.
Verdict count(const char* name)
{
    Shared* s = sShared.load();
    if (!s) return PASS;
    const long n = s->armedAt.load();
    if (n <= 0 || s->armedIn.load() != getpid()) return PASS;
    const long k = ++s->calls;
    const int kind = s->kind.load();
    const bool first = s->alsoFail[0] && strcmp(name, s->alsoFail) == 0 && ++s->alsoSeen == s->alsoFailAt;
    if (first) s->alsoFailedAt = k;
    if (k < n) return first ? FAIL : PASS;
    if (k == n) {
        snprintf(s->call, sizeof s->call, "%s", name);
        s->fired = true;
    }
    if (kind == IO_FAULT_END) {
        kill(getpid(), SIGKILL);
        for (;;) pause();
    }
    if (k == n || kind == IO_FAULT_FAIL_ON || first) return FAIL;
    return PASS;
}

Verdict countStream(const char* name, FILE* f)
{
    return uncountedStream(f) ? PASS : count(name);
}

// A descriptor counts when it is open on a file or folder: closing a pipe or
// a socket is no file call.
Verdict countDescriptor(const char* name, int fd)
{
    struct stat st;
    if (fd <= 2 || fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return PASS;
    return count(name);
}

int failWith(int e)
{
    errno = e;
    return -1;
}

void markError(FILE* f)
{
    f->_flags |= _IO_ERR_SEEN;
}

// A disk that is full or broken loses what the stream had not yet written.
void loseUnwritten(FILE* f)
{
    __fpurge(f);
    markError(f);
}

bool writing(FILE* f)
{
    return __fwritable(f) != 0;
}

// A short read stops short of the file's end: at most half of what the
// request would take of what remains, so that a reader that checks the size
// it copied sees the difference even for a file smaller than its chunk.
size_t shortCount(size_t size, size_t n, FILE* f)
{
    if (size == 0 || n == 0) return 0;
    struct stat st;
    const off_t at = ftello(f);
    if (at < 0 || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return n / 2;
    const off_t remains = st.st_size > at ? st.st_size - at : 0;
    const size_t asked = n > SIZE_MAX / size ? SIZE_MAX : size * n;
    const size_t reach = (off_t)asked < remains ? asked : (size_t)remains;
    return reach / 2 / size;
}

}  // namespace

extern "C" {

FILE* __wrap_fopen(const char* path, const char* mode)
{
    if (isAlertLog(path)) {
        FILE* f = __real_fopen(path, mode);
        if (f) setUncounted(f, true);
        return f;
    }
    if (count("fopen") == FAIL) {
        errno = EIO;
        return nullptr;
    }
    return __real_fopen(path, mode);
}

int __wrap_fclose(FILE* f)
{
    if (f && countStream("fclose", f) == FAIL) {
        // A failed close still frees the stream and its descriptor, and
        // what was still in the buffer never reaches the disk.
        const bool wrote = writing(f);
        loseUnwritten(f);
        setEnded(f, false);
        __real_fclose(f);
        errno = wrote ? ENOSPC : EIO;
        return EOF;
    }
    if (f) {
        setUncounted(f, false);
        setEnded(f, false);
    }
    return __real_fclose(f);
}

size_t __wrap_fwrite(const void* p, size_t size, size_t n, FILE* f)
{
    if (countStream("fwrite", f) == FAIL) {
        size_t part = __real_fwrite(p, size, n / 2, f);
        markError(f);
        errno = ENOSPC;
        return part;
    }
    return __real_fwrite(p, size, n, f);
}

size_t __wrap_fread(void* p, size_t size, size_t n, FILE* f)
{
    if (countStream("fread", f) == FAIL) {
        // A short read: the file seems to end before it does. What the
        // stream had read ahead is dropped, so that the next read finds the
        // end too (until a seek reads the file again).
        size_t part = __real_fread(p, size, shortCount(size, n, f), f);
        __fpurge(f);
        f->_flags |= _IO_EOF_SEEN;
        setEnded(f, true);
        return part;
    }
    if (ended(f)) return 0;
    return __real_fread(p, size, n, f);
}

int __wrap_fputs(const char* s, FILE* f)
{
    if (countStream("fputs", f) == FAIL) {
        markError(f);
        errno = ENOSPC;
        return EOF;
    }
    return __real_fputs(s, f);
}

int __wrap_fputc(int c, FILE* f)
{
    if (countStream("fputc", f) == FAIL) {
        markError(f);
        errno = ENOSPC;
        return EOF;
    }
    return __real_fputc(c, f);
}

int __wrap_vfprintf(FILE* f, const char* format, va_list args)
{
    if (countStream("vfprintf", f) == FAIL) {
        markError(f);
        errno = ENOSPC;
        return -1;
    }
    return __real_vfprintf(f, format, args);
}

int __wrap_fprintf(FILE* f, const char* format, ...)
{
    if (countStream("fprintf", f) == FAIL) {
        markError(f);
        errno = ENOSPC;
        return -1;
    }
    va_list args;
    va_start(args, format);
    int n = __real_vfprintf(f, format, args);
    va_end(args);
    return n;
}

int __wrap_fflush(FILE* f)
{
    if (f && countStream("fflush", f) == FAIL) {
        loseUnwritten(f);
        errno = ENOSPC;
        return EOF;
    }
    return __real_fflush(f);
}

char* __wrap_fgets(char* s, int n, FILE* f)
{
    if (countStream("fgets", f) == FAIL) {
        __fpurge(f);
        f->_flags |= _IO_EOF_SEEN;
        return nullptr;
    }
    return __real_fgets(s, n, f);
}

int __wrap_getc(FILE* f)
{
    if (countStream("getc", f) == FAIL) {
        markError(f);
        errno = EIO;
        return EOF;
    }
    return __real_getc(f);
}

int __wrap_fgetc(FILE* f)
{
    if (countStream("fgetc", f) == FAIL) {
        markError(f);
        errno = EIO;
        return EOF;
    }
    return __real_fgetc(f);
}

int __wrap_fseeko(FILE* f, off_t offset, int whence)
{
    if (countStream("fseeko", f) == FAIL) return failWith(EIO);
    setEnded(f, false);
    return __real_fseeko(f, offset, whence);
}

int __wrap_rename(const char* from, const char* to)
{
    if (count("rename") == FAIL) return failWith(EIO);
    if (crossesDevice(from, to)) return failWith(EXDEV);
    return __real_rename(from, to);
}

int __wrap_renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (count("renameat") == FAIL) return failWith(EIO);
    return __real_renameat(fromDir, from, toDir, to);
}

int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    if (count("renameat2") == FAIL) return failWith(EIO);
    return __real_renameat2(fromDir, from, toDir, to, flags);
}

int __wrap_link(const char* from, const char* to)
{
    if (count("link") == FAIL) return failWith(EIO);
    return __real_link(from, to);
}

int __wrap_linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    if (count("linkat") == FAIL) return failWith(EIO);
    return __real_linkat(fromDir, from, toDir, to, flags);
}

int __wrap_mkdir(const char* path, mode_t mode)
{
    if (count("mkdir") == FAIL) return failWith(EIO);
    return __real_mkdir(path, mode);
}

int __wrap_rmdir(const char* path)
{
    if (count("rmdir") == FAIL) return failWith(EIO);
    return __real_rmdir(path);
}

int __wrap_unlink(const char* path)
{
    if (count("unlink") == FAIL) return failWith(EIO);
    return __real_unlink(path);
}

int __wrap_remove(const char* path)
{
    if (count("remove") == FAIL) return failWith(EIO);
    return __real_remove(path);
}

int __wrap_truncate(const char* path, off_t length)
{
    if (count("truncate") == FAIL) return failWith(EIO);
    return __real_truncate(path, length);
}

int __wrap_ftruncate(int fd, off_t length)
{
    if (countDescriptor("ftruncate", fd) == FAIL) return failWith(EIO);
    return __real_ftruncate(fd, length);
}

int __wrap_chmod(const char* path, mode_t mode)
{
    if (count("chmod") == FAIL) return failWith(EIO);
    return __real_chmod(path, mode);
}

int __wrap_stat(const char* path, struct stat* st)
{
    if (count("stat") == FAIL) return failWith(EIO);
    return __real_stat(path, st);
}

int __wrap_lstat(const char* path, struct stat* st)
{
    if (count("lstat") == FAIL) return failWith(EIO);
    return __real_lstat(path, st);
}

int __wrap_stat64(const char* path, struct stat64* st)
{
    if (count("stat") == FAIL) return failWith(EIO);
    return __real_stat64(path, st);
}

int __wrap_lstat64(const char* path, struct stat64* st)
{
    if (count("lstat") == FAIL) return failWith(EIO);
    return __real_lstat64(path, st);
}

DIR* __wrap_opendir(const char* path)
{
    if (count("opendir") == FAIL) {
        errno = EIO;
        return nullptr;
    }
    return __real_opendir(path);
}

DIR* __wrap_fdopendir(int fd)
{
    if (countDescriptor("fdopendir", fd) == FAIL) {
        errno = EIO;
        return nullptr;
    }
    return __real_fdopendir(fd);
}

// A failed listing ends early with errno set, which a reader must tell from
// the end of the folder.
struct dirent* __wrap_readdir(DIR* d)
{
    if (count("readdir") == FAIL) {
        errno = EIO;
        return nullptr;
    }
    return __real_readdir(d);
}

struct dirent64* __wrap_readdir64(DIR* d)
{
    if (count("readdir") == FAIL) {
        errno = EIO;
        return nullptr;
    }
    return __real_readdir64(d);
}

// The mode is there only when the flags ask to create; O_TMPFILE holds
// O_DIRECTORY's bit, so only all of its bits mean a temporary file.
static bool createsFile(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (createsFile(flags)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    if (count("open") == FAIL) return failWith(EIO);
    return __real_open(path, flags, mode);
}

int __wrap_openat(int dir, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (createsFile(flags)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    if (count("openat") == FAIL) return failWith(EIO);
    return __real_openat(dir, path, flags, mode);
}

// The descriptor is gone even when the close fails, as on Linux.
int __wrap_close(int fd)
{
    if (countDescriptor("close", fd) == FAIL) {
        __real_close(fd);
        return failWith(EIO);
    }
    return __real_close(fd);
}

int __wrap_fsync(int fd)
{
    if (countDescriptor("fsync", fd) == FAIL) return failWith(EIO);
    return __real_fsync(fd);
}

int __wrap_fdatasync(int fd)
{
    if (countDescriptor("fdatasync", fd) == FAIL) return failWith(EIO);
    return __real_fdatasync(fd);
}

}  // extern "C"

void ioFaultArm(long n, const IoFaultPlan& plan)
{
    Shared* s = shared();
    s->armedAt = 0;
    s->calls = 0;
    s->fired = false;
    s->call[0] = 0;
    snprintf(s->alsoFail, sizeof s->alsoFail, "%s", plan.alsoFail ? plan.alsoFail : "");
    s->alsoFailAt = plan.alsoFailAt;
    s->alsoSeen = 0;
    s->alsoFailedAt = 0;
    s->kind = plan.kind;
    s->armedIn = getpid();
    s->armedAt = n;
}

void ioFaultArm(long n, IoFaultKind kind)
{
    IoFaultPlan plan;
    plan.kind = kind;
    ioFaultArm(n, plan);
}

void ioFaultDisarm()
{
    shared()->armedAt = 0;
}

void ioFaultCrossDevice(const std::string& prefix)
{
    snprintf(sCrossPrefix, sizeof sCrossPrefix, "%s", prefix.c_str());
}

long ioFaultCalls()
{
    return shared()->calls.load();
}

bool ioFaultFired()
{
    return shared()->fired.load();
}

std::string ioFaultCallName()
{
    return shared()->fired.load() ? std::string(shared()->call) : std::string();
}

void ioFaultDropFreed()
{
#if VT_IOFAULT_ASAN
    __sanitizer_purge_allocator();
#endif
}

// The harness's own looks at /proc go to the C library directly: they are
// never a call of the code under test.
int ioFaultOpenDescriptors()
{
    DIR* dir = __real_opendir("/proc/self/fd");
    if (!dir) return -1;
    int n = 0;
    while (struct dirent* e = __real_readdir(dir))
        if (e->d_name[0] != '.') n++;
    closedir(dir);
    return n - 1;   // the listing's own
}

std::map<int, std::string> ioFaultDescriptors()
{
    std::map<int, std::string> out;
    DIR* dir = __real_opendir("/proc/self/fd");
    if (!dir) return out;
    const int own = dirfd(dir);
    while (struct dirent* e = __real_readdir(dir)) {
        if (e->d_name[0] == '.' || atoi(e->d_name) == own) continue;
        char link[64], target[512];
        snprintf(link, sizeof link, "/proc/self/fd/%d", atoi(e->d_name));
        const ssize_t n = readlink(link, target, sizeof target - 1);
        target[n > 0 ? n : 0] = 0;
        out[atoi(e->d_name)] = target;
    }
    closedir(dir);
    return out;
}

namespace {

void childEnds(int status, void*)
{
    Shared* s = shared();
    s->exited = true;
    s->status = status;
    // No leak check or test-program handler of the parent's runs in the child.
    _exit(status);
}

}  // namespace

namespace {

// Forks a child that runs op armed with (n, plan) and waits for it: its
// wait status, -1 when there was no child. What the child reports is left
// in the shared page.
int forkAndWait(long n, const IoFaultPlan& plan, const std::function<int()>& op)
{
    Shared* s = shared();
    s->returned = false;
    s->exited = false;
    s->result = 0;
    s->leaked = 0;
    s->status = -1;
    ioFaultArm(n, plan);
    ioFaultDisarm();
    fflush(stdout);
    fflush(stderr);
    // The child starts as small as this process can be made: a fork copies
    // the tables of every page, the sanitizer's freed ones too.
    ioFaultDropFreed();
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        on_exit(childEnds, nullptr);
        const int before = ioFaultOpenDescriptors();
        ioFaultArm(n, plan);
        const int result = op();
        ioFaultDisarm();
        s->leaked = ioFaultOpenDescriptors() - before;
        s->result = result;
        s->returned = true;
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ioFaultDisarm();
    return status;
}

// What the child that ended with status reported.
IoFaultRun collect(long n, const IoFaultPlan& plan, int status)
{
    Shared* s = shared();
    IoFaultRun run;
    run.n = n;
    run.plan = plan;
    if (status == -1) return run;
    run.fired = s->fired.load();
    run.calls = s->calls.load();
    run.call = run.fired ? s->call : "";
    run.alsoFailedAt = s->alsoFailedAt.load();
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.returned = s->returned;
    run.result = s->result;
    run.leakedDescriptors = s->leaked;
    run.exited = s->exited || (WIFEXITED(status) && !s->returned);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool moveAll(int fd, void* p, size_t size, bool out)
{
    char* at = (char*)p;
    while (size > 0) {
        const ssize_t k = out ? write(fd, at, size) : read(fd, at, size);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        at += k;
        size -= (size_t)k;
    }
    return true;
}

// A copy of the test process kept aside after a loop's set-up: it waits
// for the n and plan of a run, forks the run's child from its own state,
// and answers the child's wait status. It ends when the loop closes its
// side of the asking pipe, the way it ends if the test process dies.
struct Aside {
    pid_t pid = -1;
    int ask = -1;
    int answer = -1;
};

struct AskRun {
    long n;
    int kind;
    int alsoFailAt;
    char alsoFail[32];
};

Aside keepAside(const std::function<int()>& op)
{
    shared();   // the page must be there before the fork, for all three
    Aside a;
    int ask[2], answer[2];
    if (pipe(ask) != 0) return a;
    if (pipe(answer) != 0) {
        __real_close(ask[0]);
        __real_close(ask[1]);
        return a;
    }
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        __real_close(ask[1]);
        __real_close(answer[0]);
        AskRun r;
        while (moveAll(ask[0], &r, sizeof r, false)) {
            IoFaultPlan plan;
            plan.kind = (IoFaultKind)r.kind;
            plan.alsoFail = r.alsoFail[0] ? r.alsoFail : nullptr;
            plan.alsoFailAt = r.alsoFailAt;
            int status = forkAndWait(r.n, plan, op);
            if (!moveAll(answer[1], &status, sizeof status, true)) break;
        }
        // Neither the test program's exit handlers nor a leak check of
        // the copy.
        _exit(0);
    }
    __real_close(ask[0]);
    __real_close(answer[1]);
    if (pid < 0) {
        __real_close(ask[1]);
        __real_close(answer[0]);
        return a;
    }
    a.pid = pid;
    a.ask = ask[1];
    a.answer = answer[0];
    return a;
}

IoFaultRun runAside(const Aside& a, long n, const IoFaultPlan& plan)
{
    AskRun r = {};
    r.n = n;
    r.kind = plan.kind;
    r.alsoFailAt = plan.alsoFailAt;
    snprintf(r.alsoFail, sizeof r.alsoFail, "%s", plan.alsoFail ? plan.alsoFail : "");
    int status = -1;
    if (a.pid < 0 || !moveAll(a.ask, &r, sizeof r, true) || !moveAll(a.answer, &status, sizeof status, false)) {
        ADD_FAILURE() << "the copy kept aside for the runs did not answer";
        status = -1;
    }
    return collect(n, plan, status);
}

void endAside(Aside& a)
{
    if (a.pid < 0) return;
    __real_close(a.ask);
    __real_close(a.answer);
    int status = 0;
    while (waitpid(a.pid, &status, 0) < 0 && errno == EINTR) {
    }
    a.pid = -1;
}

}  // namespace

IoFaultRun ioFaultRunChild(long n, const IoFaultPlan& plan, const std::function<int()>& op)
{
    return collect(n, plan, forkAndWait(n, plan, op));
}

IoFaultRun ioFaultRunChild(long n, IoFaultKind kind, const std::function<int()>& op)
{
    IoFaultPlan plan;
    plan.kind = kind;
    return ioFaultRunChild(n, plan, op);
}

IoFaultRun ioFaultRunHere(long n, const IoFaultPlan& plan, const std::function<int()>& op)
{
    Shared* s = shared();
    IoFaultRun run;
    run.n = n;
    run.plan = plan;
    fflush(stdout);
    fflush(stderr);
    const int before = ioFaultOpenDescriptors();
    ioFaultArm(n, plan);
    run.result = op();
    ioFaultDisarm();
    run.leakedDescriptors = ioFaultOpenDescriptors() - before;
    run.returned = true;
    run.fired = s->fired.load();
    run.calls = s->calls.load();
    run.call = run.fired ? s->call : "";
    run.alsoFailedAt = s->alsoFailedAt.load();
    return run;
}

IoFaultRun ioFaultRunClean(const std::function<int()>& op)
{
    return ioFaultRunChild(IO_FAULT_NEVER, IO_FAULT_FAIL, op);
}

std::string ioFaultDescribe(long n, const IoFaultRun& run)
{
    const IoFaultKind kind = run.plan.kind;
    std::string text = kind == IO_FAULT_END ? "end" : kind == IO_FAULT_FAIL ? "fail" : "fail on";
    if (run.plan.alsoFail)
        text += " (" + std::string(run.plan.alsoFail) + " #" + std::to_string(run.plan.alsoFailAt) + " failed too)";
    text += " at call " + std::to_string(n);
    if (run.fired) text += " (" + run.call + ")";
    text += run.killed ? ", killed" : run.returned ? ", returned " + std::to_string(run.result)
                                                   : ", exited " + std::to_string(run.status);
    return text;
}

std::string ioFaultDescribe(const IoFaultRun& run)
{
    return ioFaultDescribe(run.n, run);
}

namespace {

// The copy a loop with a set-up forks its runs from, for as long as the
// loop lasts; none when its runs are in this process.
class AsideScope {
public:
    AsideScope(const IoFaultPlan& plan, const IoFaultLoop& loop)
    {
        if (!loop.prepare || (loop.inProcess && plan.kind != IO_FAULT_END)) return;
        if (loop.reset) loop.reset();
        loop.prepare();
        aside_ = keepAside(loop.op);
        kept_ = true;
    }
    ~AsideScope() { endAside(aside_); }
    const Aside* get() const { return kept_ ? &aside_ : nullptr; }

private:
    Aside aside_;
    bool kept_ = false;
};

IoFaultRun runOnce(long n, const IoFaultPlan& plan, const IoFaultLoop& loop, const Aside* aside)
{
    if (loop.inProcess && plan.kind != IO_FAULT_END) {
        if (loop.prepare) loop.prepare();
        return ioFaultRunHere(n, plan, loop.op);
    }
    return aside ? runAside(*aside, n, plan) : ioFaultRunChild(n, plan, loop.op);
}

long everyCall(const IoFaultPlan& plan, const IoFaultLoop& loop, const Aside* aside)
{
    for (long n = loop.from; n <= loop.limit; n++) {
        if (loop.reset) loop.reset();
        const IoFaultRun run = runOnce(n, plan, loop, aside);
        const bool right = loop.judge(run);
        if (!run.fired) return n;
        if (!right) return 0;
        if (n == loop.to) return n;
    }
    ADD_FAILURE() << "the operation never completed: still reaching call " << loop.limit;
    return 0;
}

}  // namespace

long ioFaultEveryCall(const IoFaultPlan& plan, const IoFaultLoop& loop)
{
    AsideScope aside(plan, loop);
    return everyCall(plan, loop, aside.get());
}

long ioFaultEveryCall(IoFaultKind kind, const IoFaultLoop& loop)
{
    IoFaultPlan plan;
    plan.kind = kind;
    return ioFaultEveryCall(plan, loop);
}

int ioFaultEveryFallback(IoFaultPlan plan, const char* name, const IoFaultLoop& loop)
{
    plan.alsoFail = name;
    AsideScope aside(plan, loop);
    for (int k = 1;; k++) {
        plan.alsoFailAt = k;
        if (loop.reset) loop.reset();
        const IoFaultRun alone = runOnce(IO_FAULT_NEVER, plan, loop, aside.get());
        if (alone.alsoFailedAt == 0) return k - 1;
        if (!loop.judge(alone)) return 0;
        IoFaultLoop later = loop;
        later.from = alone.alsoFailedAt + 1;
        later.to = 0;   // each fallback's calls, all of them
        if (everyCall(plan, later, aside.get()) == 0) return 0;
    }
}
