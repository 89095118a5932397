// The demo data file: version 4 is written, versions 4 and 0 are read.
// Integers are big-endian: u24/s24 for counts and fields, u40 (u32 in
// version 0) for the two recording offsets of a frame.
//
// A save builds the file in memory, writes it to a temporary beside the old
// one (made only where nothing stands), checks every write, the sync and the
// close, then renames it over the old file. The demo's own save does so
// under a record naming the temporary; a save that fails leaves the old file
// and the tables as they were, says why, and the editor goes on.
// A load reads the file into memory, checks all of it against the tables'
// capacities, and only then copies it into the tables.
#include "demo_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/demo_model.h"
#include "engine/own_record.h"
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

// The file's bytes as the tables hold them.
void encode(std::vector<unsigned char>& b)
{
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
}

// Writes the tables to temp, made only where nothing stands, synced and
// closed, then renames it over path and syncs the folder. 1 done; otherwise
// SFAM_ERR_SAVE with the system's reason in *reason, path as it was and
// nothing left at temp (unless even its removal failed: *tempLeft).
int writeVia(const char* temp, const char* path, int* reason, bool* tempLeft)
{
    std::vector<unsigned char> b;
    encode(b);
    *tempLeft = false;
    // "x": a file standing at the temporary's name is never ours to replace.
    FILE* f = fopen(temp, "wbx");
    if (f == nullptr) {
        *reason = errno;
        return SFAM_ERR_SAVE;
    }
    int err = 0;
    if (fwrite(b.data(), 1, b.size(), f) != b.size()) err = errno ? errno : EIO;
    if (err == 0 && fflush(f) != 0) err = errno ? errno : EIO;
    // The bytes reach the disk before the rename that makes them the file:
    // a power cut then leaves the old file or the whole new one.
    if (err == 0 && pal_SyncStream(f) != 1) err = errno ? errno : EIO;
    if (fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
    if (err == 0 && rename(temp, path) != 0) err = errno ? errno : EIO;
    if (err != 0) {
        *reason = err;
        *tempLeft = unlink(temp) != 0 && errno != ENOENT;
        return SFAM_ERR_SAVE;
    }
    // The rename stands whatever the folder's sync answers: the file is
    // whole under its name and equal to the tables, so the save is done.
    pal_SyncParentFolder(path);
    return 1;
}

void alertSaveFailed(const char* path, int reason, const char* then)
{
    char body[PAL_ALERTBODY];
    snprintf(body, sizeof body, "'%s' could not be saved: %s. The file is as it was before. %s", path,
             strerror(reason ? reason : EIO), then);
    pal_Alert(0, "Save Failed", body);
}

// The demo's data file saved under the record of a save: the record names
// the temporary, so that a save ended part way leaves nothing the start-up
// has to guess about.
int saveRecorded(const char* name, const char* path, int* reason)
{
    OwnRecord record;
    const char* keys[1] = {name};
    const int begun = ownRecordBegin(&record, gDemoFilePath, OWN_OP_SAVE, keys);
    if (begun != 1) {
        *reason = begun == 0 ? EEXIST : (errno ? errno : EIO);
        return SFAM_ERR_SAVE;
    }
    char temp[OWN_FOLDER_BYTES + OWN_FOLDER_BYTES];
    bool tempLeft = false;
    int rc = SFAM_ERR_SAVE;
    if (ownRecordPath(&record, OWN_NAME_SAVE_TEMP, 0, temp, sizeof temp))
        rc = writeVia(temp, path, reason, &tempLeft);
    else
        *reason = ENAMETOOLONG;
    // A temporary that could not be removed keeps the record: the next start
    // removes it.
    if (!tempLeft) ownRecordEnd(&record);
    return rc;
}

}  // namespace

int demoSaveDataFile(const char* path)
{
    // The temporary is "<file>.tmp" beside it, under the record of the
    // operation that owns the folder or the name.
    const char* slash = strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    char name[DEMO_PATH_BYTES], temp[DEMO_PATH_BYTES + 8];
    if (!ownNameText(OWN_NAME_WRITE_TEMP, base, nullptr, name, sizeof name)) return SFAM_ERR_SAVE;
    const int n = snprintf(temp, sizeof temp, "%.*s%s", (int)(base - path), path, name);
    if (n < 0 || n >= (int)sizeof temp) return SFAM_ERR_SAVE;
    bool tempLeft = false;
    int reason = 0;
    return writeVia(temp, path, &reason, &tempLeft);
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

int demoSaveCurrent(const char* then)
{
    char path[DEMO_PATH_BYTES] = "";
    int reason = ENAMETOOLONG;
    const int rc = recDemoFilePath(path, gCurrDemoName, ".DMD") != 0
                       ? SFAM_ERR_SAVE
                       : saveRecorded(gCurrDemoName, path, &reason);
    if (rc != 1) alertSaveFailed(path, reason, then);
    return rc;
}

int syncFileAndMem(int direction)
{
    if (direction == SFAM_SAVE) return demoSaveCurrent(DEMO_SAVE_EDITS_KEPT);
    if (direction != SFAM_LOAD) return 1;
    char path[DEMO_PATH_BYTES];
    if (recDemoFilePath(path, gCurrDemoName, ".DMD") != 0) {
        demoInitDatastores();
        return SFAM_ERR_OPEN;
    }
    return demoLoadDataFile(path);
}
