// Wrapped file writer and the packaging step-2 worker. Every piece must be
// there before the first byte is written: a missing presenter or unwrapper
// would otherwise yield a file that looks whole and cannot unwrap.
#include "wrapped_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

enum { WRAP_ERR_MISSING = -20, WRAP_ERR_LIMIT = -21, WRAP_ERR_CHECK = -22, WRAP_ERR_NAME = -23 };

const char* baseName(const char* path)
{
    const char* s = strrchr(path, '/');
    return s ? s + 1 : path;
}

bool appendFile(const char* from, FILE* to)
{
    FILE* in = fopen(from, "rb");
    if (in == nullptr) return false;
    std::vector<unsigned char> buf(1 << 20);
    bool ok = true;
    size_t n;
    while (ok && (n = fread(buf.data(), 1, buf.size(), in)) > 0) ok = fwrite(buf.data(), 1, n, to) == n;
    ok = ok && !ferror(in);
    fclose(in);
    return ok;
}

// Sizes of the program and the pieces, and the table; false (why filled) when
// something is missing or does not fit a 32-bit table value.
bool measure(const char* program, const char* const* pieces, int count, int cropW, int cropH,
             const char* name, int64_t* programSize, uint32_t table[WRAP_TABLE_ENTRIES],
             int64_t* total, char* why, int whySize)
{
    *programSize = pkgFileSize(program);
    if (*programSize < 0) {
        snprintf(why, whySize, "The program %s is missing", baseName(program));
        return false;
    }
    memset(table, 0, sizeof(uint32_t) * WRAP_TABLE_ENTRIES);
    int64_t sum = 0;
    for (int k = 0; k < count && k < WRAP_PIECES; k++) {
        if (pieces[k] == nullptr || pieces[k][0] == 0) continue;
        int64_t s = pkgFileSize(pieces[k]);
        if (s < 0) {
            snprintf(why, whySize, "The package piece %s is missing", baseName(pieces[k]));
            return false;
        }
        if (s > 0xFFFFFFFFll) {
            snprintf(why, whySize, "The package piece %s is larger than 4 GiB", baseName(pieces[k]));
            return false;
        }
        table[k] = (uint32_t)s;
        sum += s;
    }
    table[14] = (uint32_t)cropW;
    table[15] = (uint32_t)cropH;
    *total = *programSize + PAYLOAD_MARKER_LEN + WRAP_HEAD_LEN + sum + 1 + (int64_t)strlen(name);
    return true;
}

}  // namespace

int writeWrappedFile(const char* program, const char* const* pieces, int count, int cropW,
                     int cropH, const char* name, const char* outPath, char* why, int whySize)
{
    if (validateDemoNameString(name, 0) != 1) {
        snprintf(why, whySize, "The package name breaks the demo name rules");
        return WRAP_ERR_NAME;
    }
    int64_t programSize, total;
    uint32_t table[WRAP_TABLE_ENTRIES];
    if (!measure(program, pieces, count, cropW, cropH, name, &programSize, table, &total, why, whySize))
        return WRAP_ERR_MISSING;
    char tmp[PAL_PATH_MAX];
    int n = snprintf(tmp, sizeof tmp, "%s.tmp", outPath);
    if (n < 0 || n >= (int)sizeof tmp) {
        snprintf(why, whySize, "The output path is too long");
        return WRAP_ERR_LIMIT;
    }
    FILE* f = fopen(tmp, "wb");
    if (f == nullptr) {
        snprintf(why, whySize, "%s cannot be created", baseName(tmp));
        return WRAP_ERR_CHECK;
    }
    unsigned char head[PAYLOAD_MARKER_LEN + WRAP_HEAD_LEN];
    pkgBuildPayloadMarker(head);
    memcpy(head + PAYLOAD_MARKER_LEN, "VTwrap_v01", 10);
    for (int k = 0; k < WRAP_TABLE_ENTRIES; k++) pkgPutBE32(head + PAYLOAD_MARKER_LEN + 10 + 4 * k, table[k]);
    bool ok = appendFile(program, f) && fwrite(head, 1, sizeof head, f) == sizeof head;
    for (int k = 0; ok && k < count && k < WRAP_PIECES; k++)
        if (table[k] > 0) ok = appendFile(pieces[k], f);
    unsigned char ff = 0xFF;
    ok = ok && fwrite(&ff, 1, 1, f) == 1 && fwrite(name, 1, strlen(name), f) == strlen(name);
    if (fclose(f) != 0) ok = false;
    int64_t got = pkgFileSize(tmp);
    if (!ok || got != total) {
        remove(tmp);
        snprintf(why, whySize, "%s came out at %lld bytes instead of %lld", baseName(outPath),
                 (long long)got, (long long)total);
        return WRAP_ERR_CHECK;
    }
    if (!pkgReplaceFile(tmp, outPath)) {
        remove(tmp);
        snprintf(why, whySize, "%s cannot be renamed into place", baseName(outPath));
        return WRAP_ERR_CHECK;
    }
    return 0;
}

namespace {

// A wrapper that cannot be written is said on standard output as before,
// and with an alert, since the author would otherwise wait for a package
// that never comes; its partial file goes.
int wrapperFail(const char* trace, const char* tmp, const char* outPath)
{
    printf("%s", trace);
    fflush(stdout);
    remove(tmp);
    char why[400];
    snprintf(why, sizeof why, "%s cannot be written", baseName(outPath));
    return pkgRefuse(WRAP_ERR_CHECK, why);
}

// One wrapped file the way the packaging step writes it: the copies go
// through pal_CopyOrAppendFile, whose alerts end the program on an I/O
// failure. The file is built under outPath + ".tmp" and takes its real name
// only when whole (and, where asked, runnable).
int writeOnePackageFile(const char* program, const char* const* pieces, int count, const char* outPath,
                        int step, bool runnable)
{
    char why[400];
    int64_t programSize, total;
    uint32_t table[WRAP_TABLE_ENTRIES];
    gPackageStepNumber = step;
    gProgressDecaPercent = 0;
    if (!measure(program, pieces, count, gCropSize[2], gCropSize[3], gPackageName, &programSize,
                 table, &total, why, sizeof why))
        return pkgRefuse(WRAP_ERR_MISSING, why);
    char tmp[PAL_PATH_MAX];
    int n = snprintf(tmp, sizeof tmp, "%s.tmp", outPath);
    if (n < 0 || n >= (int)sizeof tmp) return pkgRefuse(WRAP_ERR_LIMIT, "The output path is too long");

    pal_CopyOrAppendFile(program, tmp, 0, nullptr);
    FILE* f = fopen(tmp, "ab");
    if (f == nullptr) return wrapperFail("WrapperWriteFail", tmp, outPath);
    unsigned char head[PAYLOAD_MARKER_LEN + WRAP_HEAD_LEN];
    pkgBuildPayloadMarker(head);
    memcpy(head + PAYLOAD_MARKER_LEN, "VTwrap_v01", 10);
    for (int k = 0; k < WRAP_TABLE_ENTRIES; k++) pkgPutBE32(head + PAYLOAD_MARKER_LEN + 10 + 4 * k, table[k]);
    bool ok = fwrite(head, 1, sizeof head, f) == sizeof head;
    if (fclose(f) != 0 || !ok) return wrapperFail("WrapperWriteFail", tmp, outPath);
    for (int k = 0; k < count && k < WRAP_PIECES; k++) {
        if (table[k] > 0) pal_CopyOrAppendFile(pieces[k], tmp, 1, nullptr);
        if (k < 8) gProgressDecaPercent = 100 * (k + 1);
    }
    f = fopen(tmp, "ab");
    unsigned char ff = 0xFF;
    size_t nameLen = strlen(gPackageName);
    ok = f != nullptr && fwrite(&ff, 1, 1, f) == 1 && fwrite(gPackageName, 1, nameLen, f) == nameLen;
    if (f != nullptr && fclose(f) != 0) ok = false;
    if (!ok) return wrapperFail("WrapperAppendFail", tmp, outPath);
    // A piece read short by the copy still ends in a file: only its size
    // tells it from a whole one.
    int64_t got = pkgFileSize(tmp);
    if (got != total) {
        remove(tmp);
        snprintf(why, sizeof why, "%s came out at %lld bytes instead of %lld", baseName(outPath),
                 (long long)got, (long long)total);
        return pkgRefuse(WRAP_ERR_CHECK, why);
    }
    if (runnable && pal_SetFileModeAllAccess(tmp) != 1) {
        remove(tmp);
        snprintf(why, sizeof why, "%s cannot be made runnable", baseName(outPath));
        return pkgRefuse(WRAP_ERR_CHECK, why);
    }
    if (!pkgReplaceFile(tmp, outPath)) {
        remove(tmp);
        snprintf(why, sizeof why, "%s cannot be renamed into place", baseName(outPath));
        return pkgRefuse(WRAP_ERR_CHECK, why);
    }
    return 0;
}

}  // namespace

void finishStandardPackage()
{
    char msg[400];
    gPackageStepNumber = 1;
    gProgressDecaPercent = 0;
    if (validateDemoNameString(gPackageName, 0) != 1) {
        pkgRefuse(WRAP_ERR_NAME, "The package name breaks the demo name rules");
        return;
    }
    // The programs and the icon first: without them no wrapped file can be
    // made, so the compression and the header are not worth starting.
    static const char* const system[5] = {"KRV", "KRY", "KRX", "BHY", "BHX"};
    char sysPath[5][PAL_PATH_MAX];
    for (int i = 0; i < 5; i++)
        if (pkgSystemFile(sysPath[i], PAL_PATH_MAX, system[i]) != 0 || pkgFileSize(sysPath[i]) < 0) {
            snprintf(msg, sizeof msg, "zVantorileSystemFiles/%s is missing", system[i]);
            pkgRefuse(WRAP_ERR_MISSING, msg);
            return;
        }
    if (compressStackFileViaLineRefs(gEdSizes[7] == 1 ? 0 : 1) < 0) return;
    gPackageStepNumber = 2;
    gProgressDecaPercent = 0;
    if (writeHeaderTmpFile() < 0) return;
    gProgressDecaPercent = 1000;

    // Every piece of both files, checked before anything is written.
    static const char* const temps[4] = {"tmpHeadDat.tmp", "tmpLinesDat.tmp", "tmpStackCompr.tmp",
                                         "tmpFlowDat.tmp"};
    char tmpPath[4][PAL_PATH_MAX];
    for (int i = 0; i < 4; i++)
        if (pkgDemoFolderFile(tmpPath[i], PAL_PATH_MAX, temps[i]) != 0 || pkgFileSize(tmpPath[i]) < 0) {
            snprintf(msg, sizeof msg, "The package piece %s is missing", temps[i]);
            pkgRefuse(WRAP_ERR_MISSING, msg);
            return;
        }

    char outDir[PAL_PATH_MAX], pkgDir[PAL_PATH_MAX], macPath[PAL_PATH_MAX], winPath[PAL_PATH_MAX];
    const char* kind = gPlayerFlags[20] == 2 ? "Demo_Keynotes" : "Demo_Packages";
    int a = snprintf(outDir, sizeof outDir, "%s%s", gPathToFiles, kind);
    int b = snprintf(pkgDir, sizeof pkgDir, "%s/%s", outDir, gPackageName);
    int c = snprintf(macPath, sizeof macPath, "%s/%s/%s MacOSX", outDir, gPackageName, gPackageName);
    int d = snprintf(winPath, sizeof winPath, "%s/%s/%s Windows.exe", outDir, gPackageName, gPackageName);
    // Room for ".tmp" behind the longest name.
    if (a < 0 || b < 0 || c < 0 || d < 0 || d + 4 >= PAL_PATH_MAX) {
        pkgRefuse(WRAP_ERR_LIMIT, "The package's output path is too long");
        return;
    }
    if (pal_FindOrCreateDirectory(outDir) < 0 || pal_FindOrCreateDirectory(pkgDir) < 0) {
        // Package names are short (the name rules); the precision only
        // bounds the text.
        snprintf(msg, sizeof msg, "The folder %s/%.200s cannot be made", kind, gPackageName);
        pkgRefuse(WRAP_ERR_CHECK, msg);
        return;
    }

    const char* mac[6] = {tmpPath[0], tmpPath[1], tmpPath[2], tmpPath[3], sysPath[0], sysPath[1]};
    if (writeOnePackageFile(sysPath[3], mac, 6, macPath, 3, gpal_PlatformFlag != 10) < 0) return;
    const char* win[5] = {tmpPath[0], tmpPath[1], tmpPath[2], tmpPath[3], sysPath[2]};
    if (writeOnePackageFile(sysPath[4], win, 5, winPath, 4, false) < 0) return;

    gPackageStepNumber = 5;
    gProgressDecaPercent = 0;
    static const char* const done[5] = {"tmpHeadDat.tmp", "tmpLinesDat.tmp", "tmpStackDat.tmp",
                                        "tmpStackCompr.tmp", "tmpFlowDat.tmp"};
    for (int i = 0; i < 5; i++) {
        char p[PAL_PATH_MAX];
        if (pkgDemoFolderFile(p, sizeof p, done[i]) == 0) remove(p);
    }
    gProgressDecaPercent = 1000;
}
