// Rebuilding the frames of the full-simulation import one after another,
// going on from the previous picture where the recording allows it. The
// replay applies records exactly as the frame rebuild does and makes the
// same checks; whatever it does not expect sends the frame to the frame
// rebuild itself, so a damaged recording gives the same answers as before.
#include "editor/package/simscript_replay.h"

#include <cstring>
#include <new>

#include "engine/frame_rebuild.h"
#include "engine/recording.h"

namespace {

const size_t kReadBuffer = 1 << 20;

void forget(SimReplay* r)
{
    r->base = r->end = r->next = -1;
}

// Reads the pixels of rec (its header just read) into the screen.
bool applyRecord(SimReplay* r, const CaptureRecord& rec)
{
    const int64_t W = r->screenW;
    const size_t rowBytes = (size_t)rec.w * 3;
    unsigned char* bits = r->screen.data();
    if (rec.x == 0 && rec.w == W) {
        const size_t n = rowBytes * (size_t)rec.h;
        return fread(bits + (size_t)rec.y * rowBytes, 1, n, r->file) == n;
    }
    for (int64_t row = 0; row < rec.h; row++) {
        unsigned char* dst = bits + ((size_t)(rec.y + row) * (size_t)W + (size_t)rec.x) * 3;
        if (fread(dst, 1, rowBytes, r->file) != rowBytes) return false;
    }
    return true;
}

// The pixel block of rec, whose header ended at the file's position, is
// all in the file.
bool blockInFile(SimReplay* r, const CaptureRecord& rec)
{
    const int64_t block = recPixelBytes(&rec);
    const int64_t pos = ftello(r->file);
    return block >= 0 && pos >= 0 && block <= r->fileSize - pos;
}

// A new picture from the full record at base.
bool startAt(SimReplay* r, int64_t base)
{
    if (fseeko(r->file, base, SEEK_SET) != 0) return false;
    char line[REC_LINE_MAX + 1];
    CaptureRecord rec;
    if (recReadHeader(r->file, &rec, line) != REC_OK) return false;
    const int64_t W = rec.screenW, H = rec.screenH;
    if (!recIsFull(&rec, W, H) || !recRectInsideScreen(&rec, W, H) || !blockInFile(r, rec)) return false;
    const PalRect& c = r->crop;
    if (c.x < 0 || c.y < 0 || c.w < 0 || c.h < 0 || (int64_t)c.x + c.w > W || (int64_t)c.y + c.h > H)
        return false;
    const int64_t bytes = recPixelBytes(&rec);
    if ((uint64_t)bytes > SIZE_MAX / 2) return false;
    r->screenW = W;
    r->screenH = H;
    try {
        r->screen.resize((size_t)bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return applyRecord(r, rec);
}

// Applies every record from the file's position on that starts at or
// before end; leaves next at the first one that does not.
bool replayTo(SimReplay* r, int64_t end)
{
    char line[REC_LINE_MAX + 1];
    CaptureRecord rec;
    for (;;) {
        const int64_t p = ftello(r->file);
        if (p < 0) return false;
        if (p > end) {
            r->next = p;
            return true;
        }
        if (recReadHeader(r->file, &rec, line) != REC_OK) return false;
        if (rec.screenW != r->screenW || rec.screenH != r->screenH ||
            !recRectInsideScreen(&rec, r->screenW, r->screenH) || !blockInFile(r, rec))
            return false;
        if (!applyRecord(r, rec)) return false;
    }
}

bool replay(SimReplay* r, int64_t base, int64_t end)
{
    if (r->file == nullptr) {
        r->file = fopen(r->path, "rb");
        if (r->file == nullptr) return false;
        setvbuf(r->file, nullptr, _IOFBF, kReadBuffer);
        r->fileSize = recFileSize(r->file);
    }
    if (r->fileSize < 0 || end >= r->fileSize) return false;
    if (r->base == base && end >= r->end) {
        // Usually the file stands there already; a seek would drop what
        // the stream has read ahead.
        if (ftello(r->file) != r->next && fseeko(r->file, r->next, SEEK_SET) != 0) return false;
    } else {
        forget(r);
        if (!startAt(r, base)) return false;
    }
    if (!replayTo(r, end)) return false;
    r->base = base;
    r->end = end;
    return true;
}

}  // namespace

bool simReplayOpen(SimReplay* r, const char* dmr, const PalRect& crop)
{
    simReplayClose(r);
    if (strlen(dmr) >= sizeof r->path) return false;
    strcpy(r->path, dmr);
    r->crop = crop;
    return true;
}

void simReplayClose(SimReplay* r)
{
    if (r->file != nullptr) fclose(r->file);
    r->file = nullptr;
    r->fileSize = -1;
    forget(r);
    std::vector<unsigned char>().swap(r->screen);
    std::vector<unsigned char>().swap(r->fallback);
}

bool simReplayFrame(SimReplay* r, int64_t base, int64_t end, SimPictureView* view)
{
    // The crop comes from the demo's crop text: one that does not lie on the
    // recorded screen has no picture (as the plain rebuild refuses it), and
    // its size must not reach the allocation below.
    const PalRect& c = r->crop;
    if (c.x < 0 || c.y < 0 || c.w < 0 || c.h < 0) return false;
    if (base >= 0 && end >= base && replay(r, base, end)) {
        if ((int64_t)c.x + c.w > r->screenW || (int64_t)c.y + c.h > r->screenH) return false;
        view->origin = r->screen.data() + ((size_t)r->crop.y * (size_t)r->screenW + (size_t)r->crop.x) * 3;
        view->stride = (size_t)r->screenW * 3;
        return true;
    }
    forget(r);
    const size_t bytes = (size_t)r->crop.w * (size_t)r->crop.h * 3;
    if (r->fallback.size() != bytes) r->fallback.assign(bytes, 0);
    if (demoRecframeCroppedToMembuff(r->path, base, end, &r->crop, r->fallback.data(), 3, 1) < 0) return false;
    view->origin = r->fallback.data();
    view->stride = (size_t)r->crop.w * 3;
    return true;
}
