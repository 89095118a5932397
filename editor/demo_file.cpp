// The demo data file: version 4 is written, versions 4 and 0 are read.
// Integers are big-endian: u24/s24 for counts and fields, u40 (u32 in
// version 0) for the two recording offsets of a frame.
//
// A save builds the file in memory, writes it to "<file>.tmp" beside the old
// one, checks every write and the close, then renames it over the old file.
// A load reads the file into memory, checks all of it against the tables'
// capacities, and only then copies it into the tables.
#include "demo_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/demo_model.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

const int kFrameBytesV4 = 25;
const int kFrameBytesV0 = 23;
const int kInstrBytes = 21;
const int kTextBytes = 999;              // of each slot's 1001-byte buffer
const int kSlotBytes = 6 + kTextBytes;

// The largest file the tables can take (version 4 frames are the larger).
const int64_t kMaxFileBytes = 2 + 3 + DEMO_HEADER_WORDS * 3 + 3 + (int64_t)DEMO_MAX_FRAMES * kFrameBytesV4 + 3 +
                              (int64_t)DEMO_MAX_INSTRS * kInstrBytes + 3 +
                              (int64_t)(DEMO_TEXT_SLOTS - DEMO_TEXT_FIRST) * kSlotBytes;

void putU(std::vector<unsigned char>& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--) b.push_back((unsigned char)(v >> (8 * i)));
}

int clampCount(int n, int capacity)
{
    if (n < 0) return 0;
    return n > capacity ? capacity : n;
}

// Reading from the staged bytes; every read is checked against the end.
struct Reader {
    const unsigned char* p;
    int64_t left;
    bool u(int bytes, uint64_t* v)
    {
        if (left < bytes) return false;
        uint64_t r = 0;
        for (int i = 0; i < bytes; i++) r = (r << 8) | p[i];
        p += bytes;
        left -= bytes;
        *v = r;
        return true;
    }
    bool s24(int32_t* v)
    {
        uint64_t r;
        if (!u(3, &r)) return false;
        *v = r <= 0x800000 ? (int32_t)r : (int32_t)((int64_t)r - 0x1000000);
        return true;
    }
};

// Walks the staged file. With commit false it only checks; with commit true
// (after a clean check) it fills the tables.
int parse(const unsigned char* data, int64_t size, bool commit)
{
    Reader rd = {data, size};
    uint64_t v;
    int version = 0;
    if (size >= 1 && data[0] == 0xFF) {
        rd.p++;
        rd.left--;
        if (!rd.u(1, &v)) return SFAM_ERR_TRUNCATED;
        version = (int)v;
        if (version != 4 && version != 0) return SFAM_ERR_VERSION;
    }
    const int frameOffsetBytes = version == 4 ? 5 : 4;
    const int frameEntryBytes = version == 4 ? kFrameBytesV4 : kFrameBytesV0;

    if (!rd.u(3, &v)) return SFAM_ERR_TRUNCATED;
    if (v > DEMO_HEADER_WORDS) return SFAM_ERR_CAPACITY;
    int headerCount = (int)v;
    if (commit) {
        gHeaderCount = headerCount;
        gHeaderData[0] = 0;
    }
    for (int i = 0; i < headerCount; i++) {
        if (!rd.u(3, &v)) return SFAM_ERR_TRUNCATED;
        if (commit) gHeaderData[i] = (int)v;
    }

    if (!rd.u(3, &v)) return SFAM_ERR_TRUNCATED;
    if (v > DEMO_MAX_FRAMES) return SFAM_ERR_CAPACITY;
    int frameCount = (int)v;
    int64_t frameBytes = (int64_t)frameCount * frameEntryBytes;
    if (rd.left < frameBytes) return SFAM_ERR_TRUNCATED;
    if (commit) {
        gFrameCount = frameCount;
        for (int i = 0; i < frameCount; i++) {
            FrameRecord& fr = gFrameData[i];
            int32_t s = 0;
            rd.u(3, &v);
            fr.nameText = (int64_t)v;
            rd.u(3, &v);
            fr.frameNumber = (int64_t)v;
            rd.u(frameOffsetBytes, &v);
            fr.baseOffset = (int64_t)v;
            rd.u(frameOffsetBytes, &v);
            fr.recordOffset = (int64_t)v;
            rd.s24(&s);
            fr.noteText = s;
            rd.s24(&s);
            fr.noteX = s;
            rd.s24(&s);
            fr.noteY = s;
        }
    } else {
        rd.p += frameBytes;
        rd.left -= frameBytes;
    }

    if (!rd.u(3, &v)) return SFAM_ERR_TRUNCATED;
    if (v > DEMO_MAX_INSTRS) return SFAM_ERR_CAPACITY;
    int instrCount = (int)v;
    int64_t instrBytes = (int64_t)instrCount * kInstrBytes;
    if (rd.left < instrBytes) return SFAM_ERR_TRUNCATED;
    if (commit) {
        gInstrCount = instrCount;
        for (int i = 0; i < instrCount; i++) {
            InstrRecord& in = gInstrData[i];
            rd.s24(&in.frame);
            rd.s24(&in.target);
            rd.s24(&in.type);
            rd.s24(&in.left);
            rd.s24(&in.top);
            rd.s24(&in.right);
            rd.s24(&in.bottom);
        }
    } else {
        rd.p += instrBytes;
        rd.left -= instrBytes;
    }

    if (!rd.u(3, &v)) return SFAM_ERR_TRUNCATED;
    if (v > DEMO_TEXT_SLOTS) return SFAM_ERR_CAPACITY;
    int textCount = (int)v;
    int64_t slots = textCount > DEMO_TEXT_FIRST ? textCount - DEMO_TEXT_FIRST : 0;
    if (rd.left < slots * kSlotBytes) return SFAM_ERR_TRUNCATED;
    if (commit) {
        demoInitDatastores();
        gHighestUsedTextRec = textCount;
        for (int i = DEMO_TEXT_FIRST; i < textCount; i++) {
            rd.u(3, &v);
            gTxtRecData[i][0] = (int32_t)v;
            rd.u(3, &v);
            gTxtRecData[i][1] = (int32_t)v;
            memcpy(gTxtRecVals[i], rd.p, kTextBytes);
            // The file holds 999 bytes of the buffer; whatever they say, the
            // text ends within the characters a slot holds, or the store
            // would keep a text that no later step (packaging, combining,
            // storing it again) takes. A saved text always has its zero byte
            // there or before it, so nothing the editor saved changes.
            gTxtRecVals[i][DEMO_TEXT_MAXLEN] = 0;
            gTxtRecVals[i][kTextBytes] = 0;
            rd.p += kTextBytes;
            rd.left -= kTextBytes;
        }
    } else {
        rd.p += slots * kSlotBytes;
        rd.left -= slots * kSlotBytes;
    }
    return rd.left > 0 ? SFAM_ERR_TRAILING : 1;
}

void fatalSave(const char* path)
{
    char body[PAL_ALERTBODY];
    snprintf(body, sizeof body, "Unexpected SFAM002 - '%s'", path);
    pal_Alert(1, "Exiting...", body);
    exit(0);
}

}  // namespace

int demoSaveDataFile(const char* path)
{
    std::vector<unsigned char> b;
    const int headerCount = clampCount(gHeaderCount, DEMO_HEADER_WORDS);
    const int frameCount = clampCount(gFrameCount, DEMO_MAX_FRAMES);
    const int instrCount = clampCount(gInstrCount, DEMO_MAX_INSTRS);
    const int textCount = clampCount(gHighestUsedTextRec, DEMO_TEXT_SLOTS);
    b.reserve(2 + 3 + headerCount * 3 + 3 + (size_t)frameCount * kFrameBytesV4 + 3 +
              (size_t)instrCount * kInstrBytes + 3 +
              (textCount > DEMO_TEXT_FIRST ? (size_t)(textCount - DEMO_TEXT_FIRST) * kSlotBytes : 0));
    b.push_back(0xFF);
    b.push_back(4);
    putU(b, (uint32_t)headerCount, 3);
    for (int i = 0; i < headerCount; i++) {
        putU(b, (uint32_t)gHeaderData[i], 3);
        printf(" save:gHeaderData[%d]=%ld ", i, (long)gHeaderData[i]);
        fflush(stdout);
    }
    putU(b, (uint32_t)frameCount, 3);
    for (int i = 0; i < frameCount; i++) {
        const FrameRecord& fr = gFrameData[i];
        putU(b, (uint64_t)fr.nameText, 3);
        putU(b, (uint64_t)fr.frameNumber, 3);
        putU(b, (uint64_t)fr.baseOffset, 5);
        putU(b, (uint64_t)fr.recordOffset, 5);
        putU(b, (uint64_t)fr.noteText, 3);
        putU(b, (uint64_t)fr.noteX, 3);
        putU(b, (uint64_t)fr.noteY, 3);
    }
    putU(b, (uint32_t)instrCount, 3);
    for (int i = 0; i < instrCount; i++) {
        const InstrRecord& in = gInstrData[i];
        putU(b, (uint32_t)in.frame, 3);
        putU(b, (uint32_t)in.target, 3);
        putU(b, (uint32_t)in.type, 3);
        putU(b, (uint32_t)in.left, 3);
        putU(b, (uint32_t)in.top, 3);
        putU(b, (uint32_t)in.right, 3);
        putU(b, (uint32_t)in.bottom, 3);
    }
    putU(b, (uint32_t)textCount, 3);
    for (int i = DEMO_TEXT_FIRST; i < textCount; i++) {
        putU(b, (uint32_t)gTxtRecData[i][0], 3);
        putU(b, (uint32_t)gTxtRecData[i][1], 3);
        b.insert(b.end(), gTxtRecVals[i], gTxtRecVals[i] + kTextBytes);
    }

    char tmp[DEMO_PATH_BYTES + 8];
    int n = snprintf(tmp, sizeof tmp, "%s.tmp", path);
    if (n < 0 || n >= (int)sizeof tmp) return -1;
    FILE* f = fopen(tmp, "wb");
    if (f == nullptr) return -1;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    ok = fflush(f) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp, path) != 0) {
        remove(tmp);
        return -1;
    }
    return 1;
}

int demoLoadDataFile(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        demoInitDatastores();
        return SFAM_ERR_OPEN;
    }
    // Stage at most one byte more than the largest file the tables can take:
    // that byte is enough to tell a file with trailing bytes.
    std::vector<unsigned char> data;
    int64_t got = 0;
    const size_t chunk = 1 << 20;
    // A small file is staged in a buffer of its own size (and the byte that
    // tells trailing bytes), not in a cleared megabyte.
    const int64_t size = recFileSize(f);
    if (size < 0 && fseeko(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return SFAM_ERR_READ;
    }
    const size_t first = size >= 0 && size < (int64_t)chunk ? (size_t)size + 1 : chunk;
    for (;;) {
        int64_t want = kMaxFileBytes + 1 - got;
        if (want <= 0) break;
        const size_t room = got == 0 ? first : chunk;
        size_t piece = want < (int64_t)room ? (size_t)want : room;
        try {
            data.resize((size_t)got + piece);
        } catch (...) {
            fclose(f);
            return SFAM_ERR_READ;
        }
        size_t n = fread(data.data() + got, 1, piece, f);
        got += (int64_t)n;
        if (n < piece) break;
    }
    bool readError = ferror(f) != 0;
    fclose(f);
    if (readError) return SFAM_ERR_READ;
    int rc = parse(data.data(), got, false);
    if (rc != 1 && rc != SFAM_ERR_TRAILING) return rc;
    parse(data.data(), got, true);
    return rc;
}

int syncFileAndMem(int direction)
{
    if (direction != SFAM_SAVE && direction != SFAM_LOAD) return 1;
    char path[DEMO_PATH_BYTES];
    int pathOk = recDemoFilePath(path, gCurrDemoName, ".DMD");
    if (direction == SFAM_LOAD) {
        if (pathOk != 0) {
            demoInitDatastores();
            return SFAM_ERR_OPEN;
        }
        return demoLoadDataFile(path);
    }
    if (pathOk != 0 || demoSaveDataFile(path) != 1) fatalSave(path);
    return 1;
}
