// Package header writer and the expiry date parser.
#include "package_header.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

// Gathers the sizes of three section files, the package name, notes and branding bytes into one
// header buffer, and turns typed expiry text into a packed date. The parser leaves its result in
// gPlayerFlags[15], which the writer copies into entry 13, so it has to run first for a new date
// to reach the header. Both pack dates here: 15 March 2025 gives 25 * 65536 + 3 * 256 + 15 =
// 1639183, and a later date always gives a larger number.
int32_t packageDateWord(int year, int month, int day)
{
    return (int32_t)((year - 2000) * 65536 + month * 256 + day);
}

namespace {

enum { HDR_ERR_STRING = -2, HDR_ERR_BLOB = -3, HDR_ERR_SIZE = -4 };

// Entry n starts at byte 10 + 8n, behind the ten magic bytes, so entry 29 ends exactly at
// PKG_HEADER_FIXED. Values are cut to 32 bits; the 2 GiB check in the caller keeps section offsets
// and sizes in range.
void putEntry(unsigned char* h, int n, int64_t w0, int64_t w1)
{
    pkgPutBE32(h + 10 + 8 * n, (uint32_t)(int32_t)w0);
    pkgPutBE32(h + 14 + 8 * n, (uint32_t)(int32_t)w1);
}

// The first matching frame wins; with no match, or no frames, the index is 0.
int homeFrameIndex()
{
    for (int f = 0; f < gFrameCount; f++)
        if (gFrameData[f].frameNumber == gHeaderData[2]) return f;
    return 0;
}

}  // namespace

// Relies on pkgFatal not returning: the lines after each call use the file pointer or size it has
// just rejected.
int writeHeaderTmpFile()
{
    char path[PAL_PATH_MAX], msg[300];
    // Section sizes first: without all three there is no package to describe.
    static const char* const sections[3] = {"tmpLinesDat.tmp", "tmpStackDat.tmp", "tmpFlowDat.tmp"};
    int64_t size[3];
    for (int i = 0; i < 3; i++) {
        size[i] = pkgDemoFolderFile(path, sizeof path, sections[i]) == 0 ? pkgFileSize(path) : -1;
        if (size[i] < 0) pkgFatal("Exiting...", "Unexpected Err PKG006lp");
    }
    FILE* jdt = pkgSystemFile(path, sizeof path, "JDT") == 0 ? fopen(path, "rb") : nullptr;
    if (jdt == nullptr) pkgFatal("No JDT", "Missing Branding File");
    // Measured by seeking to the end; the seek back lets the later fread start at byte 0.
    int64_t jdtSize = pkgSeek(jdt, 0, SEEK_END) == 0 ? pkgTell(jdt) : -1;
    if (jdtSize < 0 || pkgSeek(jdt, 0, SEEK_SET) != 0) {
        fclose(jdt);
        pkgFatal("No JDT", "Missing Branding File");
    }

    const size_t nameLen = strnlen(gPackageName, sizeof gPackageName);
    const size_t notesLen = strnlen(gPackageNotes, sizeof gPackageNotes);
    if (nameLen > PKG_STRING_MAX || notesLen > PKG_STRING_MAX) {
        fclose(jdt);
        snprintf(msg, sizeof msg, "The package %s is longer than %d characters",
                 nameLen > PKG_STRING_MAX ? "name" : "splash notes", PKG_STRING_MAX);
        return pkgRefuse(HDR_ERR_STRING, msg);
    }
    const int64_t blobLen = (int64_t)nameLen + (int64_t)notesLen + jdtSize;
    if (blobLen > PKG_BLOB_MAX) {
        fclose(jdt);
        snprintf(msg, sizeof msg,
                 "The branding file JDT (%lld bytes) does not fit beside the name and the notes: "
                 "%d bytes in all",
                 (long long)jdtSize, PKG_BLOB_MAX);
        return pkgRefuse(HDR_ERR_BLOB, msg);
    }
    const int64_t L = PKG_HEADER_FIXED + blobLen;
    // Summed in 64 bits, before any narrowing.
    if (L + size[0] + size[1] + size[2] > 0x7FFFFFFF) {
        fclose(jdt);
        snprintf(msg, sizeof msg, "The package would be %lld bytes: it must stay below 2 GiB",
                 (long long)(L + size[0] + size[1] + size[2]));
        return pkgRefuse(HDR_ERR_SIZE, msg);
    }

    // Zero-filled, so entries not put below, such as 4 to 11, read as 0, 0.
    std::vector<unsigned char> h((size_t)L, 0);
    memcpy(h.data(), "VTpkg_v04_", 10);
    unsigned char* blob = h.data() + PKG_HEADER_FIXED;
    // Name and notes are stored without terminators; entries 15 and 16 carry their lengths.
    memcpy(blob, gPackageName, nameLen);
    memcpy(blob + nameLen, gPackageNotes, notesLen);
    bool ok = fread(blob + nameLen + notesLen, 1, (size_t)jdtSize, jdt) == (size_t)jdtSize;
    fclose(jdt);
    if (!ok) pkgFatal("No JDT", "Missing Branding File");

    time_t now = time(nullptr);
    struct tm lt;
#ifdef _WIN32
    localtime_s(&lt, &now);
#else
    localtime_r(&now, &lt);
#endif
    printf(" %d,%d,%d ", lt.tm_year, lt.tm_mon, lt.tm_mday);
    const int expiry = gPlayerFlags[15];
    printf(" in'createTmpHeaderFile'--SETEXPpf15:%d ", expiry);
    // Undoes the packing: 1639183 prints as 25,3,15.
    printf(" %d,%d,%d ", expiry / 65536, expiry / 256 % 256, expiry % 256);
    fflush(stdout);

    // Header length less the ten magic bytes, which pkgCheckHeaderLayout adds back: a 100-byte
    // blob gives 340 for a 350-byte header.
    putEntry(h.data(), 0, PKG_HEADER_ENTRIES, blobLen + 240);
    // Each section starts where the one before ends; pkgCheckHeaderLayout rejects gaps and
    // overlaps.
    putEntry(h.data(), 1, L, size[0]);
    putEntry(h.data(), 2, L + size[0], size[1]);
    putEntry(h.data(), 3, L + size[0] + size[1], size[2]);
    putEntry(h.data(), 12, packageDateWord(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday), 0);
    putEntry(h.data(), 13, expiry, 0);
    putEntry(h.data(), 15, PKG_HEADER_FIXED, (int64_t)nameLen);
    putEntry(h.data(), 16, PKG_HEADER_FIXED + (int64_t)nameLen, (int64_t)notesLen);
    putEntry(h.data(), 18, gFrameCount, homeFrameIndex());
    putEntry(h.data(), 19, gCropSize[2], gCropSize[3]);
    putEntry(h.data(), 20, gHeaderData[3], gPlayerFlags[6]);
    putEntry(h.data(), 21, gPlayerFlags[10], gPlayerFlags[11]);
    putEntry(h.data(), 22, 1, 0);
    putEntry(h.data(), 24, gPlayerFlags[7], gPlayerFlags[8]);
    putEntry(h.data(), 25, gPlayerFlags[9], gPlayerFlags[12]);
    putEntry(h.data(), 26, PKG_HEADER_FIXED + (int64_t)(nameLen + notesLen), jdtSize);

    FILE* f = pkgDemoFolderFile(path, sizeof path, "tmpHeadDat.tmp") == 0 ? fopen(path, "wb") : nullptr;
    if (f == nullptr) pkgFatal("Exiting...", "Unexpected Err PKG008");
    ok = fwrite(h.data(), 1, h.size(), f) == h.size();
    // fclose comes first so that the file is closed even after a short write, and a failed final
    // flush counts too.
    if (fclose(f) != 0 || !ok) pkgFatal("Exiting...", "Unexpected Err PKG008");
    gProgressDecaPercent = 1000;
    return 0;
}

namespace {

int badExpiry(int n)
{
    char header[40];
    snprintf(header, sizeof header, "Bad Expiration Date%d", n);
    pal_Alert(0, header, "Please Enter an Expiration Date as mm-dd-yy");
    return -n;
}

// The digits text[from..from+n-1] as a number, or -1 when one is not a digit.
int digits(const char* text, int from, int n)
{
    // An empty field, as the day in "1--25", is refused here.
    if (n < 1) return -1;
    int v = 0;
    for (int i = from; i < from + n; i++) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// Month must already be 1 to 12, as it indexes the table.
int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) return 29;
    return days[month - 1];
}

bool endByte(unsigned char c) { return c < 16 || c > 127; }

}  // namespace

// "3-15-25" has dashes at 1 and 4 and length 7, so the last dash sits at len - 3, leaving a
// two-digit year.
int parseExpireTextToFlag15(const char* text)
{
    printf("\n_%s_", text);
    fflush(stdout);
    if (endByte((unsigned char)text[0])) return badExpiry(1);
    int len = 0;
    while (!endByte((unsigned char)text[len])) len++;
    int first = -1, last = -1;
    // Starts at 1, so a leading dash stays in the month field, where digits() refuses it.
    for (int i = 1; i < len; i++) {
        if (text[i] != '-') continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0 || first == last || last != len - 3) return badExpiry(1);
    // Limits month and day to two characters each.
    if (first > 2 || last - first >= 4) return badExpiry(2);
    int month = digits(text, 0, first);
    if (month < 1 || month > 12) return badExpiry(3);
    int day = digits(text, first + 1, last - first - 1);
    if (day < 1 || day > 31) return badExpiry(4);
    int year = digits(text, last + 1, 2);
    if (year < 14 || year > 99) return badExpiry(5);
    // Waits for the year, since 02-29 depends on it.
    if (day > daysInMonth(2000 + year, month)) return badExpiry(4);
    // Reached only when every check passes; refused text leaves the earlier expiry in place.
    gPlayerFlags[15] = packageDateWord(2000 + year, month, day);
    return 1;
}
