// Reading the package header into the presenter's globals: header entries
// and strings, the days to expiry, branding values, and the whole-file read
// that warms the system's file cache while the splash shows. Every read opens
// the package anew; every offset counts from the package start, so a package
// file and a package behind the Windows presenter read alike.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/demo_model.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/pkg_io.h"
#include "presenter/presenter.h"

namespace {

const int kEntryBytes = 8;
const int kEntriesAt = 10;
const int kWholeReadChunk = 9996;

// The header is damaged: a value points outside the file or outside what
// the presenter's tables can hold.
[[noreturn]] void badHeader() { presenterReadFailure("Fatal Err011"); }

bool readEntry(FILE* f, int64_t start, int n, int32_t words[2]) {
    unsigned char b[kEntryBytes];
    if (pkgSeek(f, start + kEntriesAt + (int64_t)kEntryBytes * n, SEEK_SET) != 0) return false;
    if (fread(b, 1, sizeof b, f) != sizeof b) return false;
    words[0] = (int32_t)pkgGetBE32(b);
    words[1] = (int32_t)pkgGetBE32(b + 4);
    return true;
}

int word(int n, int w) {
    return getPkgValue(gDemoFilePath, gDemoPackageOffsetBytes[0], n, w, nullptr, 0);
}

int64_t sectionOffset(int n) {
    int32_t offset = word(n, 0);
    if (offset < 0) badHeader();
    return gDemoPackageOffsetBytes[0] + offset;
}

void tmFromClock(int64_t seconds, struct tm* out) {
    time_t t = (time_t)seconds;
    struct tm* lt = localtime(&t);
    if (lt) *out = *lt;
    else memset(out, 0, sizeof *out);
}

}  // namespace

void presenterReadFailure(const char* header) {
    char body[PAL_ALERTBODY];
    snprintf(body, sizeof body, "Could not read package: %s", gDemoFilePath);
    pkgFatal(header, body);
}

int getPkgValue(const char* path, int64_t start, int n, int word, char* buffer, int capacity) {
    if (n < 0 || n >= PKG_HEADER_ENTRIES || word < 0 || word > 1) return 0;
    FILE* f = fopen(path, "rb");
    if (!f) pkgFatal("Exiting...", "Unexpected Err PKGread008");
    int32_t w[2];
    if (!readEntry(f, start, n, w)) {
        fclose(f);
        badHeader();
    }
    if (!buffer) {
        fclose(f);
        return w[word];
    }
    int32_t offset = w[0], length = w[1];
    if (length <= 0) {
        fclose(f);
        if (capacity > 0) buffer[0] = 0;
        return 0;
    }
    // A string longer than its slot, or outside the file, is damage: the
    // packaging side never writes one.
    bool ok = offset >= 0 && length < capacity &&
              pkgSeek(f, start + offset, SEEK_SET) == 0 &&
              fread(buffer, 1, (size_t)length, f) == (size_t)length;
    fclose(f);
    if (!ok) badHeader();
    buffer[length] = 0;
    return length;
}

int presenterDaysToExpiry(int expiryWord, int64_t nowSeconds) {
    if (expiryWord <= 0) return PRESENTER_NO_EXPIRY;
    struct tm today;
    tmFromClock(nowSeconds, &today);
    today.tm_hour = 1;
    today.tm_min = 1;
    today.tm_sec = 1;
    today.tm_isdst = 0;
    struct tm expiry = today;
    int yy = (expiryWord / 65536) % 256;
    // Years past 2037 are where 32-bit clocks end; such dates count as 2037.
    expiry.tm_year = 2000 + (yy <= 37 ? yy : 37) - 1900;
    expiry.tm_mon = (expiryWord / 256) % 256 - 1;
    expiry.tm_mday = expiryWord % 256;
    int64_t a = (int64_t)mktime(&today);
    int64_t b = (int64_t)mktime(&expiry);
    return (int)((b - a) / 86400);
}

namespace {

// Sections whose sizes disagree (a crop height that does not match the row
// references, a stack of partial rows, flow data past the end) would play
// frames stitched from other rows: refused before anything is read.
void checkHeaderLayout(const char* path, int64_t start) {
    int64_t size = pkgFileSize(path);
    FILE* f = fopen(path, "rb");
    if (size < 0 || !f) {
        if (f) fclose(f);
        pkgFatal("Exiting...", "Unexpected Err PKGread008");
    }
    int32_t words[PKG_HEADER_ENTRIES][2];
    bool ok = pkgReadHeaderEntries(f, start, words);
    fclose(f);
    if (!ok || pkgCheckHeaderLayout(words, size - start) != PKG_LAYOUT_OK) badHeader();
}

}  // namespace

void loadMetaData() {
    const char* path = gDemoFilePath;
    const int64_t start = gDemoPackageOffsetBytes[0];
    checkHeaderLayout(path, start);
    getPkgValue(path, start, 15, 0, gDemoPackageStrings[1], PRESENTER_STRING_BYTES);
    getPkgValue(path, start, 16, 0, gDemoPackageStrings[3], PRESENTER_STRING_BYTES);
    gDemoPackageVals[8] = word(12, 0);
    gDemoPackageVals[9] = word(13, 0);
    gDemoPackageVals[1] = presenterDaysToExpiry(gDemoPackageVals[9], (int64_t)time(nullptr));

    int frames = word(18, 0);
    gDemoPackageVals[11] = word(18, 1);
    int width = word(19, 0), height = word(19, 1);
    if (frames < 0 || frames > DEMO_MAX_FRAMES) badHeader();
    if (width < 1 || width > PRESENTER_MAX_SIDE || height < 1 || height > PRESENTER_MAX_SIDE)
        badHeader();
    gFrameCount = frames;
    gCropSize[0] = 0;
    gCropSize[1] = 0;
    gCropSize[2] = width;
    gCropSize[3] = height;

    gPlayerFlags[2] = -1;
    gPlayerFlags[5] = word(20, 0);
    gPlayerFlags[6] = word(20, 1);
    gPlayerFlags[0] = word(21, 0);
    gPlayerFlags[4] = word(21, 1);
    gPlayerFlags[7] = word(24, 0);
    gPlayerFlags[8] = word(24, 1);
    gPlayerFlags[9] = word(25, 0);
    gPlayerFlags[10] = word(25, 1);
    gDemoPackageOffsetBytes[2] = sectionOffset(26);
    gDemoPackageOffsetBytes[1] = sectionOffset(1);
    gDemoPackageOffsetBytes[3] = sectionOffset(3);

    // Every frame's row references must lie inside the file; the rows they
    // name are checked as each frame is read.
    int64_t tableEnd = gDemoPackageOffsetBytes[1] + (int64_t)frames * height * 3;
    int64_t size = pkgFileSize(path);
    if (size < 0) pkgFatal("Exiting...", "Unexpected Err PKGread008");
    if (tableEnd > size) badHeader();

    readFlowData();
}

int getBrandingVal(const char* path, int64_t blockStart, int n) {
    FILE* f = fopen(path, "rb");
    if (!f) presenterReadFailure("Fatal Err GBV 2");
    unsigned char b[4];
    bool ok = n >= 0 && pkgSeek(f, blockStart + 4 + 4 * (int64_t)n, SEEK_SET) == 0 &&
              fread(b, 1, sizeof b, f) == sizeof b;
    fclose(f);
    if (!ok) presenterReadFailure("Fatal Err GBV 3");
    return (int32_t)pkgGetBE32(b);
}

void readWholePackage() {
    FILE* f = fopen(gDemoFilePath, "rb");
    if (!f) presenterReadFailure("Fatal ErrRWP002");
    static unsigned char chunk[kWholeReadChunk];
    while (fread(chunk, 1, sizeof chunk, f) == sizeof chunk) {
    }
    fclose(f);
    gBaseTimestamp = 1;
}
