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
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(FILE* f);
size_t __real_fwrite(const void* p, size_t size, size_t n, FILE* f);
size_t __real_fread(void* p, size_t size, size_t n, FILE* f);
int __real_fputs(const char* s, FILE* f);
int __real_fputc(int c, FILE* f);
int __real_fflush(FILE* f);
char* __real_fgets(char* s, int n, FILE* f);
int __real_fseeko(FILE* f, off_t offset, int whence);
int __real_rename(const char* from, const char* to);
int __real_mkdir(const char* path, mode_t mode);
int __real_rmdir(const char* path);
int __real_unlink(const char* path);
int __real_remove(const char* path);
int __real_truncate(const char* path, off_t length);
int __real_chmod(const char* path, mode_t mode);
DIR* __real_opendir(const char* path);
int __real_open(const char* path, int flags, ...);
}

namespace {

struct Shared {
    std::atomic<long> armedAt;   // n; 0 unarmed
    std::atomic<pid_t> armedIn;  // the process that armed: a fork's other side never counts
    std::atomic<int> kind;
    std::atomic<long> calls;
    std::atomic<bool> fired;
    char call[32];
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

bool standardStream(FILE* f)
{
    return f == stdin || f == stdout || f == stderr;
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
    if (k < n) return PASS;
    if (k == n) {
        snprintf(s->call, sizeof s->call, "%s", name);
        s->fired = true;
    }
    if (kind == IO_FAULT_END) {
        kill(getpid(), SIGKILL);
        for (;;) pause();
    }
    if (k == n || kind == IO_FAULT_FAIL_ON) return FAIL;
    return PASS;
}

Verdict countStream(const char* name, FILE* f)
{
    return standardStream(f) ? PASS : count(name);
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

}  // namespace

extern "C" {

FILE* __wrap_fopen(const char* path, const char* mode)
{
    if (count("fopen") == FAIL) {
        errno = EIO;
        return nullptr;
    }
    return __real_fopen(path, mode);
}

int __wrap_fclose(FILE* f)
{
    if (f && countStream("fclose", f) == FAIL) {
        // A failed close still frees the stream and its descriptor.
        __real_fclose(f);
        errno = EIO;
        return EOF;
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
        // A short read: the file ends half way.
        size_t part = __real_fread(p, size, n / 2, f);
        f->_flags |= _IO_EOF_SEEN;
        return part;
    }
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

int __wrap_fprintf(FILE* f, const char* format, ...)
{
    if (countStream("fprintf", f) == FAIL) {
        markError(f);
        errno = ENOSPC;
        return -1;
    }
    va_list args;
    va_start(args, format);
    int n = vfprintf(f, format, args);
    va_end(args);
    return n;
}

int __wrap_fflush(FILE* f)
{
    if (f && countStream("fflush", f) == FAIL) {
        markError(f);
        errno = ENOSPC;
        return EOF;
    }
    return __real_fflush(f);
}

char* __wrap_fgets(char* s, int n, FILE* f)
{
    if (countStream("fgets", f) == FAIL) {
        f->_flags |= _IO_EOF_SEEN;
        return nullptr;
    }
    return __real_fgets(s, n, f);
}

int __wrap_fseeko(FILE* f, off_t offset, int whence)
{
    if (countStream("fseeko", f) == FAIL) return failWith(EIO);
    return __real_fseeko(f, offset, whence);
}

int __wrap_rename(const char* from, const char* to)
{
    if (count("rename") == FAIL) return failWith(EIO);
    if (crossesDevice(from, to)) return failWith(EXDEV);
    return __real_rename(from, to);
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

int __wrap_chmod(const char* path, mode_t mode)
{
    if (count("chmod") == FAIL) return failWith(EIO);
    return __real_chmod(path, mode);
}

DIR* __wrap_opendir(const char* path)
{
    if (count("opendir") == FAIL) {
        errno = EIO;
        return nullptr;
    }
    return __real_opendir(path);
}

int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    if (count("open") == FAIL) return failWith(EIO);
    return __real_open(path, flags, mode);
}

}  // extern "C"

void ioFaultArm(long n, IoFaultKind kind)
{
    Shared* s = shared();
    s->armedAt = 0;
    s->calls = 0;
    s->fired = false;
    s->call[0] = 0;
    s->kind = kind;
    s->armedIn = getpid();
    s->armedAt = n;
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

int ioFaultOpenDescriptors()
{
    DIR* dir = __real_opendir("/proc/self/fd");
    if (!dir) return -1;
    int n = 0;
    while (struct dirent* e = readdir(dir))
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
    while (struct dirent* e = readdir(dir)) {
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

IoFaultRun ioFaultRunChild(long n, IoFaultKind kind, const std::function<int()>& op)
{
    Shared* s = shared();
    s->returned = false;
    s->exited = false;
    s->result = 0;
    s->leaked = 0;
    s->status = -1;
    ioFaultArm(n, kind);
    ioFaultDisarm();
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    IoFaultRun run;
    if (child < 0) return run;
    if (child == 0) {
        on_exit(childEnds, nullptr);
        const int before = ioFaultOpenDescriptors();
        ioFaultArm(n, kind);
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
    run.fired = s->fired.load();
    run.calls = s->calls.load();
    run.call = run.fired ? s->call : "";
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.returned = s->returned;
    run.result = s->result;
    run.leakedDescriptors = s->leaked;
    run.exited = s->exited || (WIFEXITED(status) && !s->returned);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ioFaultDescribe(long n, const IoFaultRun& run)
{
    std::string text = "fault at call " + std::to_string(n);
    if (run.fired) text += " (" + run.call + ")";
    text += run.killed ? ", killed" : run.returned ? ", returned " + std::to_string(run.result)
                                                   : ", exited " + std::to_string(run.status);
    return text;
}
