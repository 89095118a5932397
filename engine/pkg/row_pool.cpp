// Row pool builder. Frames are replayed from the recording incrementally
// while consecutive frames share their full record, so each change record is
// read once; a row no record touched keeps the previous frame's pool row
// without being looked at. Other rows are found through a hash of their bytes,
// confirmed against the stored row, which gives the same pool (no duplicates,
// first-use order) as comparing against every pool row.
#include "row_pool.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_io.h"
#include "engine/recording.h"

// Turns the frames of a recording into a file of distinct pixel rows and a file of row numbers.
// For each frame, replayFrame updates one working picture and marks the crop rows it may have
// changed; only those are compared, hashed and looked up in the pool. New rows collect in memory
// and are flushed to the stack file in blocks, while a second handle reads old rows back for
// comparison. The two atomics connect the worker with its screen: one carries progress or a
// refusal code out, the other a cancel request in.
std::atomic<int> gProgressDecaPercent{0};
std::atomic<int> gBackgroundThreadKillFlag{0};

// At width 1920 a row takes 5760 bytes and the size limit gives 372827 rows; up to width 42 the
// cap of 16777216 decides. The width must be at least 1, as it is a divisor.
int64_t poolRowLimit(int width)
{
    int64_t bySize = (int64_t)0x7FFFFFFF / ((int64_t)width * 3);
    return bySize < POOL_MAX_ROWS ? bySize : (int64_t)POOL_MAX_ROWS;
}

// A row that cannot be read also gives -1, so the result does not tell a difference from a failed
// read.
int compareLines(const unsigned char* row, int64_t k, int width, FILE* stack)
{
    size_t n = (size_t)width * 3;
    std::vector<unsigned char> buf(n);
    if (pkgSeek(stack, k * (int64_t)n, SEEK_SET) != 0) return -1;
    if (fread(buf.data(), 1, n, stack) != n) return -1;
    return memcmp(buf.data(), row, n) == 0 ? 1 : -1;
}

namespace {

// Mixes 32 bytes per round in four independent lanes, then the remaining bytes singly: a 300-byte
// row takes 9 rounds and 12 single bytes. The hash only narrows the search, so a collision costs a
// comparison and cannot merge different rows.
uint64_t rowHash(const unsigned char* p, size_t n)
{
    const uint64_t m = 0x9E3779B97F4A7C15ull;
    uint64_t a = 1, b = 2, c = 3, d = 4;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        uint64_t v[4];
        memcpy(v, p + i, 32);
        a = (a ^ v[0]) * m;
        b = (b ^ v[1]) * m;
        c = (c ^ v[2]) * m;
        d = (d ^ v[3]) * m;
        a ^= a >> 29;
        b ^= b >> 29;
        c ^= c >> 29;
        d ^= d >> 29;
    }
    uint64_t h = a ^ (b * 3) ^ (c * 5) ^ (d * 7) ^ n;
    for (; i < n; i++) h = (h ^ p[i]) * m;
    h ^= h >> 32;
    h *= m;
    h ^= h >> 29;
    return h;
}

// The pool: rows on disk (plus those not flushed yet), and a hash index.
struct Pool {
    // wr appends to the stack file and rd reads the same file, so seeking for a comparison does
    // not move the write position.
    FILE* wr = nullptr;
    FILE* rd = nullptr;
    size_t rowBytes = 0;
    int64_t count = 0;
    int64_t flushed = 0;                 // rows already handed to the file
    std::vector<unsigned char> pending;  // rows flushed..count-1
    // keys and rows are parallel: slot i holds a row's full hash and its number.
    std::vector<uint64_t> keys;
    std::vector<uint32_t> rows;          // UINT32_MAX = empty slot
    size_t mask = 0;
    std::vector<unsigned char> scratch;
    bool ioError = false;
};

// Cannot clash with a real row number, since the pool stops at 16777216 rows.
const uint32_t kEmpty = UINT32_MAX;
const size_t kPendingBytes = 8u << 20;

// slots must be a power of two, because mask replaces the modulo when a hash is turned into a
// slot.
void poolInitIndex(Pool& p, size_t slots)
{
    p.keys.assign(slots, 0);
    p.rows.assign(slots, kEmpty);
    p.mask = slots - 1;
}

// Takes the next free slot from the hash's home position, wrapping at the end. It does not look
// for duplicates and would not end on a full index; poolAppend keeps the index at most half full.
void poolInsertIndex(Pool& p, uint64_t h, uint32_t row)
{
    size_t i = (size_t)h & p.mask;
    while (p.rows[i] != kEmpty) i = (i + 1) & p.mask;
    p.keys[i] = h;
    p.rows[i] = row;
}

// Slots depend on the mask, so each entry is placed anew. The stored hashes suffice for that, and
// no row is read back.
void poolGrowIndex(Pool& p)
{
    std::vector<uint64_t> keys;
    std::vector<uint32_t> rows;
    keys.swap(p.keys);
    rows.swap(p.rows);
    poolInitIndex(p, (p.mask + 1) * 2);
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i] != kEmpty) poolInsertIndex(p, keys[i], rows[i]);
}

bool poolFlush(Pool& p)
{
    if (p.pending.empty()) return true;
    size_t n = p.pending.size();
    // The fflush is needed because rd sees only what has left wr's buffer.
    if (fwrite(p.pending.data(), 1, n, p.wr) != n || fflush(p.wr) != 0) p.ioError = true;
    // Moves on even after a failed write; ioError stays set, and callers stop on it.
    p.flushed = p.count;
    p.pending.clear();
    return !p.ioError;
}

// Rows from flushed on are still in memory: with flushed at 1000, row 1003 lies 3 rows into
// pending. False can also mean a failed read, so ioError must be checked before the row is taken
// as new.
bool poolRowEquals(Pool& p, uint32_t k, const unsigned char* row)
{
    if ((int64_t)k >= p.flushed)
        return memcmp(p.pending.data() + (size_t)((int64_t)k - p.flushed) * p.rowBytes, row,
                      p.rowBytes) == 0;
    if (pkgSeek(p.rd, (int64_t)k * (int64_t)p.rowBytes, SEEK_SET) != 0 ||
        fread(p.scratch.data(), 1, p.rowBytes, p.rd) != p.rowBytes) {
        p.ioError = true;
        return false;
    }
    return memcmp(p.scratch.data(), row, p.rowBytes) == 0;
}

int64_t poolFind(Pool& p, const unsigned char* row, uint64_t h)
{
    // Entries are not removed from the index, so the first empty slot proves that the row is
    // absent.
    for (size_t i = (size_t)h & p.mask; p.rows[i] != kEmpty; i = (i + 1) & p.mask)
        if (p.keys[i] == h && poolRowEquals(p, p.rows[i], row)) return p.rows[i];
    return -1;
}

int64_t poolAppend(Pool& p, const unsigned char* row, uint64_t h)
{
    // Flushing comes before count rises, so that flushed and the emptied pending still describe
    // the same rows.
    if (p.pending.size() + p.rowBytes > kPendingBytes && !poolFlush(p)) return -1;
    p.pending.insert(p.pending.end(), row, row + p.rowBytes);
    int64_t k = p.count++;
    // Growing before the insert leaves at least half the slots free: the first 65536 slots double
    // when row 32769 arrives.
    if ((size_t)p.count * 2 > p.mask + 1) poolGrowIndex(p);
    poolInsertIndex(p, h, (uint32_t)k);
    return k;
}

// The working picture of the recording and where the replay stands.
struct Replay {
    FILE* f = nullptr;
    int64_t size = 0;
    std::vector<unsigned char> pic;
    int64_t W = 0, H = 0;
    bool valid = false;
    int64_t base = -1;       // full record the picture was rebuilt from
    int64_t last = -1;       // last record applied
    int64_t next = -1;       // offset behind it
};

// Crop geometry and the rows of the crop that the replay touched.
struct Crop {
    int x, y, w, h;
    std::vector<unsigned char> dirty;
    // When set, every crop row counts as touched and dirty is not consulted.
    bool all = false;
};

// Clips the record to the crop: with the crop at y 100 and 50 high, a record at y 90 and 20 high
// marks rows 0 to 9. A record wholly above or below leaves an empty range.
void markDirty(Crop& c, const CaptureRecord& r)
{
    if (r.w <= 0 || r.h <= 0) return;
    if (r.x >= (int64_t)c.x + c.w || r.x + r.w <= c.x) return;
    int64_t from = r.y - c.y, to = r.y + r.h - c.y;
    if (from < 0) from = 0;
    if (to > c.h) to = c.h;
    for (int64_t y = from; y < to; y++) c.dirty[(size_t)y] = 1;
}

// Expects the file just behind the header and leaves it behind the pixels. The rectangle must have
// been checked against the screen already, because the writes into pic are not bounded here.
bool readRecordPixels(Replay& rp, const CaptureRecord& r)
{
    int64_t block = recPixelBytes(&r);
    int64_t here = pkgTell(rp.f);
    if (block < 0 || here < 0 || block > rp.size - here) return false;
    if (r.w == 0 || r.h == 0) return true;
    size_t rowBytes = (size_t)r.w * 3;
    // Full-width rows are adjacent in pic, so one read fills them; narrower records need a read
    // per row to skip the rest of the line.
    if (r.x == 0 && r.w == rp.W) {
        size_t n = rowBytes * (size_t)r.h;
        return fread(rp.pic.data() + (size_t)r.y * rowBytes, 1, n, rp.f) == n;
    }
    for (int64_t k = 0; k < r.h; k++) {
        unsigned char* dst = rp.pic.data() + ((size_t)(r.y + k) * (size_t)rp.W + (size_t)r.x) * 3;
        if (fread(dst, 1, rowBytes, rp.f) != rowBytes) return false;
    }
    return true;
}

// Applies the records from the one at p while their header starts at or
// before end, as the frame rebuild does. false on a damaged record.
bool replayUpTo(Replay& rp, Crop& c, int64_t p, int64_t end)
{
    if (pkgSeek(rp.f, p, SEEK_SET) != 0) return false;
    char line[REC_LINE_MAX + 1];
    CaptureRecord r;
    // end is the offset of the last record to include: with records at 100, 400 and 900 and end at
    // 400, two are applied and next becomes 900.
    while (p <= end) {
        if (recReadHeader(rp.f, &r, line) != REC_OK) return false;
        if (r.screenW != rp.W || r.screenH != rp.H || !recRectInsideScreen(&r, rp.W, rp.H))
            return false;
        if (!readRecordPixels(rp, r)) return false;
        if (recIsFull(&r, rp.W, rp.H)) c.all = true;
        else if (!c.all) markDirty(c, r);
        rp.last = p;
        p = pkgTell(rp.f);
        if (p < 0) return false;
    }
    rp.next = p;
    return true;
}

// Brings the picture to frame fr. Touched crop rows are marked in c.
bool replayFrame(Replay& rp, Crop& c, const FrameRecord& fr)
{
    const int64_t start = fr.baseOffset, end = fr.recordOffset;
    if (start < 0 || end < start || end >= rp.size) return false;
    // Replay only goes forward. A different full record, or a target before the last one applied,
    // needs a rebuild from the base.
    if (rp.valid && start == rp.base && end >= rp.last) {
        // The same record again changes nothing, so no row is marked and the frame repeats the
        // previous row numbers.
        if (end == rp.last) return true;
        if (!replayUpTo(rp, c, rp.next, end)) {
            rp.valid = false;
            return false;
        }
        return true;
    }
    // Stays false until the rebuild is complete, so a half-built picture is not continued by a
    // later call.
    rp.valid = false;
    char line[REC_LINE_MAX + 1];
    CaptureRecord r;
    if (pkgSeek(rp.f, start, SEEK_SET) != 0 || recReadHeader(rp.f, &r, line) != REC_OK) return false;
    if (!recIsFull(&r, r.screenW, r.screenH) || !recRectInsideScreen(&r, r.screenW, r.screenH) ||
        r.screenW <= 0 || r.screenH <= 0)
        return false;
    if (r.screenW != rp.W || r.screenH != rp.H) {
        // Limits the picture to 268435456 pixels before the allocation, which takes 3 bytes for
        // each.
        if (r.screenW * r.screenH > (int64_t)1 << 28) return false;
        rp.W = r.screenW;
        rp.H = r.screenH;
        rp.pic.assign((size_t)(rp.W * rp.H * 3), 0);
    }
    if ((int64_t)c.x + c.w > rp.W || (int64_t)c.y + c.h > rp.H) return false;
    if (!readRecordPixels(rp, r)) return false;
    // The picture was replaced, so the marks cannot tell which rows differ from the previous
    // frame.
    c.all = true;
    rp.base = start;
    rp.last = start;
    int64_t p = pkgTell(rp.f);
    if (p < 0 || !replayUpTo(rp, c, p, end)) return false;
    rp.valid = true;
    return true;
}

void printProgress(int f, int n)
{
    if (f % 4 == 0) {
        // The value grows with the square of the share done: frame 200 of 400 gives 500, then 250,
        // not 500 tenths of a percent.
        int p = (int)((int64_t)f * 1000 / n * f / n);
        if (p < 1) p = 1;
        gProgressDecaPercent = p;
        printf(" progInBsalp:%d ", p);
    }
}

}  // namespace

// Checks the crop, opens the recording and both outputs, handles the frames in order, then closes
// everything on one common path. The first error ends the work and decides the result. With no
// frames the recording is not opened, and both files are left empty.
int buildStackAndLinePointerFiles()
{
    gProgressDecaPercent = 0;
    const int W = gCropSize[2], H = gCropSize[3], N = gFrameCount;
    char msg[300];
    if (W < 1 || W > POOL_MAX_WIDTH || H < 1 || H > POOL_MAX_HEIGHT || gCropSize[0] < 0 ||
        gCropSize[1] < 0) {
        snprintf(msg, sizeof msg, "The crop %d x %d is outside the package's limits of %d x %d", W, H,
                 POOL_MAX_WIDTH, POOL_MAX_HEIGHT);
        return pkgRefuse(POOL_ERR_CROP, msg);
    }
    char recPath[PAL_PATH_MAX], stackPath[PAL_PATH_MAX], linesPath[PAL_PATH_MAX];
    Replay rp;
    if (recDemoFilePath(recPath, gCurrDemoName, ".DMR") != 0 ||
        (N > 0 && (rp.f = fopen(recPath, "rb")) == nullptr)) {
        snprintf(msg, sizeof msg, "Frame #%lld cannot be rebuilt: the recording cannot be read",
                 N > 0 ? (long long)gFrameData[0].frameNumber : 0LL);
        return pkgRefuse(POOL_ERR_FRAME, msg);
    }
    if (rp.f != nullptr) {
        setvbuf(rp.f, nullptr, _IOFBF, 1 << 20);
        rp.size = pkgSeek(rp.f, 0, SEEK_END) == 0 ? pkgTell(rp.f) : -1;
    }

    Pool pool;
    pool.rowBytes = (size_t)W * 3;
    pool.scratch.resize(pool.rowBytes);
    pool.pending.reserve(kPendingBytes);
    poolInitIndex(pool, 1 << 16);
    if (pkgDemoFolderFile(stackPath, sizeof stackPath, "tmpStackDat.tmp") != 0 ||
        (pool.wr = fopen(stackPath, "wb")) == nullptr) {
        if (rp.f) fclose(rp.f);
        pkgFatal("Package Fail", "PKG Error 002");
    }
    FILE* lines = nullptr;
    if (pkgDemoFolderFile(linesPath, sizeof linesPath, "tmpLinesDat.tmp") != 0 ||
        (lines = fopen(linesPath, "wb")) == nullptr) {
        fclose(pool.wr);
        if (rp.f) fclose(rp.f);
        pkgFatal("Package Fail", "PKG Error 002b");
    }
    // Opened after wr, whose "wb" mode creates or empties the file.
    pool.rd = fopen(stackPath, "rb");
    // Without a buffer each read goes to the file, so rows flushed since the last read are not
    // missed.
    if (pool.rd != nullptr) setvbuf(pool.rd, nullptr, _IONBF, 0);
    setvbuf(lines, nullptr, _IOFBF, 1 << 20);

    const int64_t limit = poolRowLimit(W);
    Crop crop = {gCropSize[0], gCropSize[1], W, H, std::vector<unsigned char>((size_t)H, 0), false};
    // prevCrop holds the bytes last seen in each crop row and prevIdx their pool numbers; the two
    // must change together, since a row equal to its copy reuses its number.
    std::vector<unsigned char> prevCrop((size_t)W * 3 * H);
    std::vector<uint32_t> prevIdx((size_t)H, 0);
    std::vector<unsigned char> entries((size_t)H * 3);
    bool havePrev = false;
    // Rows already handed to the stack file are compared through a reader of it.
    int result = pool.rd != nullptr ? POOL_DONE : POOL_ERR_WRITE;
    msg[0] = 0;

    for (int f = 0; f < N && result == POOL_DONE; f++) {
        printProgress(f, N);
        const FrameRecord& fr = gFrameData[f];
        // The first frame has nothing to compare with, so all its rows are handled.
        crop.all = !havePrev;
        memset(crop.dirty.data(), 0, crop.dirty.size());
        if (!replayFrame(rp, crop, fr)) {
            snprintf(msg, sizeof msg, "Frame #%lld cannot be rebuilt from the recording",
                     (long long)fr.frameNumber);
            result = POOL_ERR_FRAME;
            break;
        }
        for (int y = 0; y < H; y++) {
            if (havePrev && !crop.all && !crop.dirty[(size_t)y]) continue;
            const unsigned char* src =
                rp.pic.data() + ((size_t)(crop.y + y) * (size_t)rp.W + (size_t)crop.x) * 3;
            unsigned char* keep = prevCrop.data() + (size_t)y * pool.rowBytes;
            // A record may rewrite a row with the same pixels; this spares the hash and the
            // lookup.
            if (havePrev && memcmp(src, keep, pool.rowBytes) == 0) continue;
            uint64_t h = rowHash(src, pool.rowBytes);
            int64_t k = poolFind(pool, src, h);
            // A failed read also looks like a row not found; appending then could store a
            // duplicate.
            if (k < 0 && !pool.ioError) {
                if (pool.count >= limit) {
                    snprintf(msg, sizeof msg,
                             "Frame #%lld: the pool of distinct rows would exceed %lld rows of %d pixels",
                             (long long)fr.frameNumber, (long long)limit, W);
                    result = POOL_ERR_FULL;
                    break;
                }
                k = poolAppend(pool, src, h);
            }
            if (k < 0 || pool.ioError) {
                result = POOL_ERR_WRITE;
                break;
            }
            memcpy(keep, src, pool.rowBytes);
            prevIdx[(size_t)y] = (uint32_t)k;
        }
        // The breaks above leave only the row loop; this keeps a partly numbered frame out of the
        // lines file.
        if (result != POOL_DONE) break;
        havePrev = true;
        // Untouched rows are written too, so each frame takes H x 3 bytes; row number 70000
        // becomes 01 11 70 in hexadecimal.
        for (int y = 0; y < H; y++) pkgPutBE24(&entries[(size_t)y * 3], prevIdx[(size_t)y]);
        if (fwrite(entries.data(), 1, entries.size(), lines) != entries.size()) {
            result = POOL_ERR_WRITE;
            break;
        }
        printf("\nFrame %d of %ld ", f, (long)N);
        fflush(stdout);
        // Looked at after the frame's numbers are written, so a cancelled run ends on a whole
        // frame.
        if (gBackgroundThreadKillFlag == 1) {
            gBackgroundThreadKillFlag = 0;
            result = POOL_CANCELLED;
        }
    }

    // The flush runs whatever the result, but its failure replaces only a finished or cancelled
    // one, not an earlier error.
    if (!poolFlush(pool) && result >= 0) result = POOL_ERR_WRITE;
    if (fclose(pool.wr) != 0 && result >= 0) result = POOL_ERR_WRITE;
    if (fclose(lines) != 0 && result >= 0) result = POOL_ERR_WRITE;
    if (pool.rd) fclose(pool.rd);
    if (rp.f) fclose(rp.f);
    if (result < 0) {
        // The files are closed by now, which Windows normally requires before they can be removed.
        remove(stackPath);
        remove(linesPath);
        if (result == POOL_ERR_WRITE) snprintf(msg, sizeof msg, "The row pool files could not be written");
        return pkgRefuse(result, msg);
    }
    // Reached by a cancelled run as well, so only the return value tells the two apart.
    gProgressDecaPercent = 1000;
    return result;
}
