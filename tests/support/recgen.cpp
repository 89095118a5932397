// Test support: builds frame recordings from a list of steps, applying every
// step to an in-memory picture so the expected picture of each record is known.
#include "recgen.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "platform/pal.h"

// Turns a list of steps into the bytes of a frame recording while painting the same steps on a
// picture in memory, so the expected pixels after each record are known. Pattern pixels are a hash
// of seed and position with no stored state, which lets recgenPicture replay the steps and arrive
// at the same picture as recgenBuild. Both go through applyStep, which must stay the one place
// where a step changes pixels. The remaining functions move the bytes to and from files and
// compare a platform buffer with a picture.
void recgenPatternPixel(uint32_t seed, int x, int y, unsigned char out[3])
{
    uint32_t h = seed * 0x9E3779B1u ^ (uint32_t)x * 0x85EBCA77u ^ (uint32_t)y * 0xC2B2AE3Du;
    // The shifts bring high bits down, since only the low 24 bits of h are used.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    out[0] = (unsigned char)h;
    out[1] = (unsigned char)(h >> 8);
    out[2] = (unsigned char)(h >> 16);
}

// Nothing is clipped here: the rectangle has to lie within the picture.
static void fillRect(std::vector<unsigned char>& pic, int width, const RecGenStep& s, int x, int y,
                     int w, int h)
{
    for (int r = y; r < y + h; r++) {
        for (int c = x; c < x + w; c++) {
            unsigned char* p = &pic[((size_t)r * width + c) * 3];
            if (s.colour < 0) {
                // The pattern takes picture coordinates, not offsets in the rectangle, so a change
                // with an earlier fill's seed draws the same pixels again.
                recgenPatternPixel(s.seed, c, r, p);
            } else {
                p[0] = (unsigned char)s.colour;
                p[1] = (unsigned char)(s.colour >> 8);
                p[2] = (unsigned char)(s.colour >> 16);
            }
        }
    }
}

// Applies step s to pic and fills in its record header.
static void applyStep(const RecGenStep& s, int width, int height, std::vector<unsigned char>& pic,
                      CaptureRecord* rec)
{
    // Sets all but the time, which recgenBuild fills in once it has settled it.
    rec->reserved = 0;
    rec->mouseX = s.mouseX;
    rec->mouseY = s.mouseY;
    rec->screenW = width;
    rec->screenH = height;
    rec->click = s.kind == RECGEN_CLICK ? 1 : 0;
    if (s.kind == RECGEN_CHANGE) {
        rec->x = s.x;
        rec->y = s.y;
        rec->w = s.w;
        rec->h = s.h;
    } else {
        rec->x = rec->y = 0;
        rec->w = width;
        rec->h = height;
    }
    // A click leaves the picture alone, so its full record repeats what was already there.
    if (s.kind != RECGEN_CLICK) fillRect(pic, width, s, (int)rec->x, (int)rec->y, (int)rec->w, (int)rec->h);
}

GenRecording recgenBuild(int width, int height, const std::vector<RecGenStep>& steps, bool keepPictures,
                         uint32_t firstSeed, int firstColour)
{
    GenRecording g;
    g.width = width;
    g.height = height;
    // The leading full record gives every later change a full record to start from, at offset 0.
    RecGenStep first;
    first.kind = RECGEN_FULL;
    first.seed = firstSeed;
    first.colour = firstColour;
    first.timeMs = 0;
    g.steps.push_back(first);
    g.steps.insert(g.steps.end(), steps.begin(), steps.end());
    std::vector<unsigned char> pic((size_t)width * height * 3);
    int64_t time = 0, lastFull = 0;
    for (size_t i = 0; i < g.steps.size(); i++) {
        RecGenStep& s = g.steps[i];
        // s refers to the stored step, so g.steps keeps the settled time. Steps timed -1, 500, -1
        // after the first come out at 100, 500 and 600.
        if (s.timeMs < 0) s.timeMs = time + 100;
        time = s.timeMs;
        CaptureRecord rec;
        applyStep(s, width, height, pic, &rec);
        rec.timeMs = s.timeMs;
        int64_t off = (int64_t)g.bytes.size();
        char line[REC_LINE_MAX + 1];
        int n = recFormatHeader(line, sizeof line, &rec);
        g.bytes.insert(g.bytes.end(), line, line + n);
        for (int64_t r = 0; r < rec.h; r++) {
            // The rows come from the picture after the step. With width 64, a rectangle at (2, 3)
            // starts at byte (3 * 64 + 2) * 3 = 582.
            const unsigned char* src = &pic[((size_t)(rec.y + r) * width + rec.x) * 3];
            g.bytes.insert(g.bytes.end(), src, src + rec.w * 3);
        }
        // Updated before it is stored, so a full record names its own offset.
        if (recIsFull(&rec, width, height)) lastFull = off;
        g.offsets.push_back(off);
        g.records.push_back(rec);
        g.lastFull.push_back(lastFull);
        if (keepPictures) g.pictures.push_back(pic);
    }
    return g;
}

GenRecording recgenRandom(int width, int height, int records, uint32_t seed, bool keepPictures)
{
    std::mt19937 rng(seed);
    std::vector<RecGenStep> steps;
    // Starts at 1 because recgenBuild adds record 0 itself.
    for (int i = 1; i < records; i++) {
        RecGenStep s;
        s.seed = seed * 1000 + (uint32_t)i + 2;
        // Every seventh step puts the pointer left of the screen, at -width to -1.
        s.mouseX = (int)(rng() % (unsigned)width) - (i % 7 == 0 ? width : 0);
        s.mouseY = (int)(rng() % (unsigned)height);
        // Out of ten picks, one is a click, one a full record, six are small changes and two may
        // reach the whole screen.
        int pick = (int)(rng() % 10);
        if (pick == 0) {
            s.kind = RECGEN_CLICK;
        } else if (pick == 1) {
            s.kind = RECGEN_FULL;
        } else {
            s.kind = RECGEN_CHANGE;
            // Rounding up keeps the limit at 1 or more, so the modulus below is never zero: width
            // 64 gives 16, width 1 gives 1.
            int maxW = pick < 8 ? (width + 3) / 4 : width;
            int maxH = pick < 8 ? (height + 3) / 4 : height;
            s.w = 1 + (int)(rng() % (unsigned)maxW);
            s.h = 1 + (int)(rng() % (unsigned)maxH);
            // The size is drawn first, so the position can be limited to where the rectangle still
            // fits.
            s.x = (int)(rng() % (unsigned)(width - s.w + 1));
            s.y = (int)(rng() % (unsigned)(height - s.h + 1));
        }
        steps.push_back(s);
    }
    return recgenBuild(width, height, steps, keepPictures, seed + 1);
}

std::vector<unsigned char> recgenPicture(const GenRecording& g, int n)
{
    if (!g.pictures.empty()) return g.pictures[n];
    std::vector<unsigned char> pic((size_t)g.width * g.height * 3);
    // Replay starts from step 0 each time, because a change paints only its own rectangle; the
    // cost grows with n.
    for (int i = 0; i <= n; i++) {
        CaptureRecord rec;
        applyStep(g.steps[i], g.width, g.height, pic, &rec);
    }
    return pic;
}

bool recgenWriteBytes(const std::vector<unsigned char>& bytes, const std::string& path)
{
    // A fresh file rather than the old one cut short: on ext4 a file cut to
    // nothing and written again is flushed to the disk at its close, which
    // on a busy machine makes a loop of thousands of small writes take
    // minutes. The old file's permissions stay.
    struct stat old;
    const bool existed = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    remove(path.c_str());
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // An empty vector may have a null data pointer, so fwrite is left out for it.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its result also
    // reports data that failed to leave the buffer.
    ok = fclose(f) == 0 && ok;
    if (ok && existed) chmod(path.c_str(), old.st_mode & 07777);
    return ok;
}

bool recgenWriteFile(const GenRecording& g, const std::string& path)
{
    return recgenWriteBytes(g.bytes, path);
}

std::vector<unsigned char> recgenReadFile(const std::string& path)
{
    std::vector<unsigned char> out;
    FILE* f = fopen(path.c_str(), "rb");
    // A file that can't be opened gives the same empty result as an empty file.
    if (f == nullptr) return out;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

bool recgenBufferMatches(const std::vector<unsigned char>& picture, int width, int buffer, int x, int y,
                         int w, int h)
{
    const unsigned char* bits = gpal_ImageBuffBits[buffer];
    if (bits == nullptr || gpal_ImageBuffSize[buffer][0] != w || gpal_ImageBuffSize[buffer][1] != h)
        return false;
    for (int r = 0; r < h; r++) {
        for (int c = 0; c < w; c++) {
            // The picture's rows are width pixels apart, the buffer's only w, as it holds just the
            // crop.
            const unsigned char* p = &picture[((size_t)(y + r) * width + x + c) * 3];
            const unsigned char* b = bits + ((size_t)r * w + c) * 4;
            if (b[PAL_B] != p[0] || b[PAL_G] != p[1] || b[PAL_R] != p[2]) return false;
        }
    }
    return true;
}
