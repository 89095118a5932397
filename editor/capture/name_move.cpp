// Moving a capture's file between the editor's folder and a demo's staging
// folder, which may lie on another disk: a rename there fails, and the file
// is copied instead. The copy is whole and on the disk before the original
// goes, so that an end of the editor in between leaves the original whole.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "editor/capture/name_demo.h"
#include "platform/pal.h"

int nameMoveFile(const char* from, const char* to)
{
    if (rename(from, to) == 0) return 1;
    if (errno != EXDEV) return -1;
    FILE* in = fopen(from, "rb");
    if (!in) return -1;
    // The size the copy must reach: a read cut short looks like the end of
    // the file, and a shorter copy is never a moved one.
    struct stat st;
    FILE* out = fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) ? fopen(to, "wbx") : nullptr;
    if (!out) {
        fclose(in);
        return -1;
    }
    std::vector<unsigned char> buffer((size_t)1 << 20);
    bool ok = true;
    long long copied = 0;
    for (;;) {
        const size_t n = fread(buffer.data(), 1, buffer.size(), in);
        if (n > 0 && fwrite(buffer.data(), 1, n, out) != n) ok = false;
        copied += (long long)n;
        if (!ok || n < buffer.size()) break;
    }
    ok = ok && ferror(in) == 0 && copied == (long long)st.st_size && pal_SyncStream(out) == 1;
    fclose(in);
    ok = fclose(out) == 0 && ok;
    if (!ok) {
        unlink(to);
        return -1;
    }
    return unlink(from) == 0 ? 1 : -1;
}
