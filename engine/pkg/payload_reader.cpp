// The payload reader. Every accessor re-checks the whole layout (magic,
// table, pieces ending at the trailer, a valid name) before it trusts an
// offset, so a damaged or truncated file is refused instead of read past.
#include "payload_reader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/pkg_io.h"
#include "platform/pal.h"

// Locates the payload inside an executable, checks its layout and copies or expands one piece at a
// time into an output file. The functions whose names begin with payload report through PAY_ codes
// and show no alert. setWrapStart, getTrailingString, getLongLongValue and placeWrappedFile call
// them on the running program and turn a failure into a fatal alert. setWrapStart has to run
// first, because the other three read the payload at the offset it stores in gWrapStart. Progress
// goes through a pointer, which the program's own functions set to gCurrProgress.
int64_t gWrapStart = 0;
std::atomic<int> gCurrProgress{0};

int64_t payloadFindStart(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return PAY_ERR_OPEN;
    int64_t at = pkgFindPayloadMarker(f);
    fclose(f);
    // -2 stands for a file that could not be read; it is tested first because the next line would
    // report it as a missing marker.
    if (at == -2) return PAY_ERR_OPEN;
    return at < 0 ? (int64_t)PAY_ERR_NOMARKER : at;
}

// Computes the end of the pieces from the table and separately looks for the 0xFF from the back of
// the file; both must give the same offset. With start 1000 and pieces of 500 bytes in all, end is
// 1000 + 82 + 500 = 1582, and a 5-character name makes the file 1588 bytes long. After a failure
// info may be partly filled, so it is meaningful only with PAY_OK.
int payloadReadInfo(const char* path, int64_t start, WrapInfo* info)
{
    memset(info, 0, sizeof *info);
    info->start = start;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return PAY_ERR_OPEN;
    int64_t size = pkgSeek(f, 0, SEEK_END) == 0 ? pkgTell(f) : -1;
    if (size < 0) {
        fclose(f);
        return PAY_ERR_OPEN;
    }
    info->fileSize = size;
    unsigned char head[WRAP_HEAD_LEN];
    // In a file shorter than 82 bytes the right-hand side is negative, so no start from 0 up can
    // pass.
    if (start < 0 || start > size - WRAP_HEAD_LEN || pkgSeek(f, start, SEEK_SET) != 0 ||
        fread(head, 1, WRAP_HEAD_LEN, f) != WRAP_HEAD_LEN || memcmp(head, "VTwrap_v01", 10) != 0) {
        fclose(f);
        return PAY_ERR_MAGIC;
    }
    int64_t end = start + WRAP_HEAD_LEN;
    for (int n = 0; n < WRAP_TABLE_ENTRIES; n++) {
        info->table[n] = pkgGetBE32(head + 10 + 4 * n);
        // The sum is kept in 64 bits, so nine sizes near 4 GiB cannot wrap around to a plausible
        // end.
        if (n < WRAP_PIECES) end += info->table[n];
    }
    // The trailer: the 0xFF nearest the end within the last 99 bytes. A valid
    // name holds no 0xFF, so it must sit right behind the last piece.
    unsigned char tail[99];
    int64_t tailLen = size < 99 ? size : 99;
    int64_t ff = -1;
    if (pkgSeek(f, size - tailLen, SEEK_SET) == 0 && fread(tail, 1, (size_t)tailLen, f) == (size_t)tailLen) {
        for (int64_t back = 1; back <= tailLen && back <= 99; back++) {
            if (tail[tailLen - back] == 0xFF) {
                // In the example above the match comes at back = 6, giving 1588 - 6 = 1582.
                ff = size - back;
                break;
            }
        }
    }
    fclose(f);
    if (ff < 0 || ff != end) return PAY_ERR_LAYOUT;
    int64_t nameLen = size - ff - 1;
    // The 99-byte window can find a name of up to 98 bytes, but info->name holds 69 and a
    // terminator, so this test must precede the memcpy.
    if (nameLen > WRAP_NAME_MAX) return PAY_ERR_NAME;
    memcpy(info->name, tail + (tailLen - nameLen), (size_t)nameLen);
    info->name[nameLen] = 0;
    // A zero byte inside the name would hide everything behind it from a string check, so it is
    // looked for separately.
    if (memchr(info->name, 0, (size_t)nameLen) != nullptr || validateDemoNameString(info->name, 0) != 1) {
        info->name[0] = 0;
        return PAY_ERR_NAME;
    }
    return PAY_OK;
}

namespace {

// Copies from the current position of in and returns the bytes written, with the reason for an
// early stop in err. A size of 250000 goes in chunks of 99997, 99997 and 50006 bytes, with
// progress at 39, 79 and 100.
int64_t copyChunks(FILE* in, FILE* out, int64_t size, std::atomic<int>* progress, int* err)
{
    // Sized to the piece; a size below 1 copies nothing and needs no buffer.
    const int64_t cap = size < 1 ? 0 : size < WRAP_COPY_CHUNK ? size : (int64_t)WRAP_COPY_CHUNK;
    std::vector<unsigned char> buf((size_t)cap);
    int64_t done = 0;
    *err = PAY_OK;
    while (done < size) {
        size_t want = size - done < WRAP_COPY_CHUNK ? (size_t)(size - done) : (size_t)WRAP_COPY_CHUNK;
        size_t got = fread(buf.data(), 1, want, in);
        if (got > 0 && fwrite(buf.data(), 1, got, out) != got) {
            *err = PAY_ERR_WRITE;
            return done;
        }
        done += (int64_t)got;
        if (progress && size > 0) *progress = (int)(done * 100 / size);
        // Tested after the write, so the bytes before a premature end still reach the output and
        // the count.
        if (got < want) {
            *err = PAY_ERR_SHORT;
            return done;
        }
    }
    return done;
}

int mapExpand(int rc)
{
    switch (rc) {
    case LS_OK: return PAY_OK;
    case LS_ERR_WIDTH: return PAY_ERR_WIDTH;
    case LS_ERR_SHORT: return PAY_ERR_SHORT;
    case LS_ERR_REF: return PAY_ERR_REF;
    case LS_ERR_RECORD: return PAY_ERR_RECORD;
    case LS_ERR_ROWS: return PAY_ERR_ROWS;
    // A code without a case of its own is reported as a failed write.
    default: return PAY_ERR_WRITE;
    }
}

}  // namespace

int payloadPlacePiece(const char* path, const WrapInfo* info, int n, const char* outPath, int style,
                      std::atomic<int>* progress)
{
    if (n < 0 || n >= WRAP_PIECES) return PAY_ERR_INDEX;
    if (style < 0 || style > 4) return PAY_ERR_STYLE;
    int64_t size = info->table[n];
    if (size == 0) return PAY_ERR_EMPTY;
    int64_t at = info->start + WRAP_HEAD_LEN;
    // Pieces lie back to back, so the sizes before n give its offset: with pieces 0 and 1 of 100
    // and 200 bytes, piece 2 begins at start + 382.
    for (int k = 0; k < n; k++) at += info->table[k];
    FILE* in = fopen(path, "rb");
    if (in == nullptr) return PAY_ERR_OPEN;
    if (pkgSeek(in, at, SEEK_SET) != 0) {
        fclose(in);
        return PAY_ERR_SHORT;
    }
    const bool create = style == 1 || style == 3;
    FILE* out = fopen(outPath, style == 1 ? "wb" : style == 3 ? "w+b" : "a+b");
    if (out == nullptr) {
        fclose(in);
        return create ? PAY_ERR_CREATE : PAY_ERR_APPEND;
    }
    int rc;
    if (style <= 2) {
        copyChunks(in, out, size, progress, &rc);
    } else {
        // The table values are unsigned; limiting them before the cast keeps one such as
        // 0xFFFFFFFF from becoming a negative int.
        rc = mapExpand(lineStackExpand(in, out, size, (int)(info->table[14] > 100000 ? 100000 : info->table[14]),
                                       (int)(info->table[15] > 100000 ? 100000 : info->table[15]),
                                       progress, nullptr));
    }
    fclose(in);
    // Buffered output may fail only when it is closed. An earlier error is kept, since it names
    // the first cause.
    if (fclose(out) != 0 && rc == PAY_OK) rc = PAY_ERR_WRITE;
    return rc;
}

// ---------------------------------------------------------------- the unwrapper's interface

namespace {

[[noreturn]] void unwrapFail(const char* header, const char* body) { pkgFatal(header, body); }

// Alerts of a failed layout check, with the accessor's suffix ("t", "g" or "").
void failInfo(int rc, const char* suffix)
{
    char body[64];
    const char* header = "Bad File Format";
    // The starting values serve a missing magic and any code not tested below.
    const char* code = "006";
    if (rc == PAY_ERR_OPEN) {
        header = "Unwrap Fail";
        code = "004";
    } else if (rc == PAY_ERR_LAYOUT) {
        code = "007";
    } else if (rc == PAY_ERR_NAME) {
        header = "Bad Package Name";
        code = "008";
    }
    snprintf(body, sizeof body, "Unwrap Error %s%s", code, suffix);
    unwrapFail(header, body);
}

// Returns only with a checked info, because failInfo ends the program; callers therefore use info
// without testing anything.
void readOwnPayload(WrapInfo* info, const char* suffix)
{
    int rc = payloadReadInfo(gpal_ExePath, gWrapStart, info);
    if (rc != PAY_OK) failInfo(rc, suffix);
}

}  // namespace

void setWrapStart()
{
    int64_t at = payloadFindStart(gpal_ExePath);
    // Both codes are negative, so the open failure has to be picked out before the general test.
    if (at == PAY_ERR_OPEN) unwrapFail("Unwrap Fail", "Unwrap Error WS-01");
    if (at < 0) unwrapFail("Unwrap Fail", "Unwrap Error WS-02");
    gWrapStart = at;
}

void getTrailingString(char* buffer)
{
    WrapInfo info;
    readOwnPayload(&info, "t");
    memcpy(buffer, info.name, strlen(info.name) + 1);
}

int64_t getLongLongValue(int n)
{
    if (n < 0) unwrapFail("ValNumber Too Low", "getVal Error 002");
    if (n >= WRAP_TABLE_ENTRIES) unwrapFail("ValeNumber Too High", "getVal Error 004");
    WrapInfo info;
    readOwnPayload(&info, "g");
    // The entry is widened from unsigned 32 bits, so a value above 2147483647 stays positive.
    return info.table[n];
}

void placeWrappedFile(int n, const char* path, int style)
{
    if (n < 0) unwrapFail("PlaceNumber Too Low", "Unwrap Error 002");
    if (n >= 10) unwrapFail("PlaceNumber Too High", "Unwrap Error 002");
    if (style < 0) unwrapFail("Placement Style is Too Low", "Unwrap Error 002");
    if (style >= 5) unwrapFail("Placement Style is Too High", "Unwrap Error 002");
    WrapInfo info;
    readOwnPayload(&info, "");
    // n = 9 passes the range test above but is no piece; testing it first keeps table[9], which is
    // not a size, from being read as one.
    if (n >= WRAP_PIECES || info.table[n] == 0) unwrapFail("No File to Unwrap", "Unwrap Error 010");
    int rc = payloadPlacePiece(gpal_ExePath, &info, n, path, style, &gCurrProgress);
    // The failing cases need no break, because unwrapFail does not return.
    switch (rc) {
    case PAY_OK: return;
    case PAY_ERR_OPEN: unwrapFail("Unwrap Fail", "Unwrap Error 004");
    case PAY_ERR_CREATE: unwrapFail("Unwrap Fail", "Unwrap Error 014");
    case PAY_ERR_APPEND: unwrapFail("Unwrap Fail", "Unwrap Error 016");
    case PAY_ERR_SHORT: unwrapFail("Bad File Format", "Unwrap Error 012");
    case PAY_ERR_REF: unwrapFail("Bad File Format", "Unwrap Error 018");
    case PAY_ERR_RECORD: unwrapFail("Bad File Format", "Unwrap Error 020");
    case PAY_ERR_WIDTH: unwrapFail("Bad File Format", "Unwrap Error 022");
    case PAY_ERR_ROWS: unwrapFail("Bad File Format", "Unwrap Error 034");
    default: unwrapFail("Unwrap Fail", "Unwrap Error 024");
    }
}

// The reason for an early stop is dropped here, so a result below size is the caller's only sign
// of failure.
int64_t copyBytes(FILE* in, FILE* out, int64_t size)
{
    int err;
    return copyChunks(in, out, size, &gCurrProgress, &err);
}

// Takes the row width and height from the gCropSize globals, not from a payload's table, so they
// must be set before the call.
int expandBytes(FILE* in, FILE* out, int64_t size)
{
    return lineStackExpand(in, out, size, gCropSize[2], gCropSize[3], &gCurrProgress, nullptr);
}
