// Copying or appending one file to another in chunks, with the progress in
// percent for a worker's screen; a failure alerts and ends the program, a
// copy of a file onto itself is refused and leaves it alone.
#include <cstdio>
#include <cstdlib>

#include "platform/files_internal.h"
#include "platform/pal.h"

namespace {

enum { COPY_CHUNK = 99996 };

[[noreturn]] void copyFailure(const char* body)
{
    pal_Alert(1, "Exiting...", body);
    exit(0);
}

} // namespace

int pal_CopyOrAppendFile(const char* source, const char* destination, int append,
                         std::atomic<int>* percent)
{
    // Opening the destination first would empty a file copied onto itself,
    // and appending a file to itself would chase its own growing end.
    if (source && destination && palsys_SameFile(source, destination))
        return PAL_COPY_SAME_FILE;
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
    // The size the copy must reach: a read cut short looks like the end of
    // the file. A source that cannot seek is read as it comes, its size
    // unknown; one that found its end but not its start again has failed.
    int64_t size = -1;
    if (palsys_FileSeek(in, 0, SEEK_END) == 0 &&
        ((size = palsys_FileTell(in)) < 0 || palsys_FileSeek(in, 0, SEEK_SET) != 0)) {
        fclose(in);
        fclose(out);
        copyFailure("Unexpected Err PCOAF06");
    }

    unsigned char* chunk = static_cast<unsigned char*>(malloc(COPY_CHUNK));
    if (!chunk) {
        fclose(in);
        fclose(out);
        copyFailure(destinationFailure);
    }
    int64_t copied = 0;
    for (;;) {
        size_t n = fread(chunk, 1, COPY_CHUNK, in);
        if (n == 0)
            break;
        copied += (int64_t)n;
        // A short write (full disk, quota) must not pass for a finished copy.
        if (fwrite(chunk, 1, n, out) != n) {
            free(chunk);
            fclose(in);
            fclose(out);
            copyFailure(destinationFailure);
        }
        if (percent && size > 0)
            percent->store(static_cast<int>(copied * 100 / size));
    }
    free(chunk);
    bool readFailed = ferror(in) != 0 || (size >= 0 && copied != size);
    fclose(in);
    if (fclose(out) != 0)
        copyFailure(destinationFailure);
    if (readFailed)
        copyFailure("Unexpected Err PCOAF06");
    return PAL_COPY_DONE;
}
