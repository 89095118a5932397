// The running program's path, read from /proc (bounded: a path that does not
// fit is refused rather than cut).
#include <unistd.h>

#include "platform/pal_internal.h"

int palsys_GetExePath(char* out, int size) {
    if (size < 2) return -1;
    ssize_t n = readlink("/proc/self/exe", out, (size_t)size);
    if (n <= 0 || n >= size) {
        out[0] = 0;
        return -1;
    }
    out[n] = 0;
    return 0;
}
