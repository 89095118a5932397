// Shared helpers of the package formats (see pkg_io.h).
#include "pkg_io.h"

#include <cstdlib>
#include <cstring>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

// Hides the platform differences in 64-bit file positions, stores integers in big-endian order
// whatever the processor, and holds the shared path, file replacement and failure steps. Of the
// two failure routes, pkgFatal ends the process while pkgRefuse returns the code to its caller,
// which must then stop its own work.
int pkgSeek(FILE* f, int64_t offset, int whence)
{
#ifdef _WIN32
    return _fseeki64(f, offset, whence);
#else
    return fseeko(f, (off_t)offset, whence);
#endif
}

int64_t pkgTell(FILE* f)
{
#ifdef _WIN32
    return _ftelli64(f);
#else
    return (int64_t)ftello(f);
#endif
}

int64_t pkgFileSize(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return -1;
    int64_t size = -1;
    if (pkgSeek(f, 0, SEEK_END) == 0) size = pkgTell(f);
    fclose(f);
    return size;
}

bool pkgReplaceFile(const char* from, const char* to)
{
    // On the disk before it takes the name, and the name on the disk after:
    // a power cut leaves the earlier file or the whole new one.
    if (pal_SyncPath(from) != 1) return false;
#ifdef _WIN32
    remove(to);
#endif
    return rename(from, to) == 0 && pal_SyncParentFolder(to) == 1;
}

void pkgPutBE32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

// The top byte of v is dropped, so callers must keep v below 16777216.
void pkgPutBE24(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 16);
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)v;
}

uint32_t pkgGetBE32(const unsigned char* p)
{
    // Each byte is widened first, since shifting an int of 0x80 or more by 24 would reach the sign
    // bit.
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

uint32_t pkgGetBE24(const unsigned char* p)
{
    return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
}

int pkgDemoFolderFile(char* out, int size, const char* file)
{
    // snprintf returns the length the whole text needs, so a result of size or more means it was
    // cut.
    int n = snprintf(out, size, "%s%s/%s", gDemoFilePath, gCurrDemoName, file);
    return n < 0 || n >= size ? -1 : 0;
}

void pkgFatal(const char* header, const char* body)
{
    fflush(stdout);
    pal_Alert(1, header, body);
    exit(0);
}

int pkgRefuse(int code, const char* body)
{
    pal_Alert(1, "Package Fail", body);
    // Set after the alert, so a polling screen sees the code only once the alert has returned.
    gProgressDecaPercent = code;
    return code;
}
