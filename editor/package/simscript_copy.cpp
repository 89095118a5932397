// Copying the clicks of the full-simulation script to the frames that show
// the same picture near the clicked place, for many Click lines at once:
// each frame is rebuilt once and searched for every line's pattern, and the
// copies found are then added line by line, so that the instruction table
// ends exactly as copying one line after another would leave it.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor/package/simscript_replay.h"
#include "editor/package/simscript_screens.h"
#include "engine/demo_model.h"
#include "engine/recording.h"

namespace {

// A Click line made ready for the search.
struct ClickLine {
    int64_t first = 0, last = -1;   // frame numbers that may take a copy
    int master = -1, to = -1;       // source and target frame indices
    int x = 0, y = 0, w = 0, h = 0; // the pattern, crop pixels
    int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;   // where it is tried
    bool usable = false;
    bool ready = false;             // its pattern is cut
    bool moot = false;              // the table is full before its turn
    bool capped = false;            // it alone finds more than the table can take
    size_t patternAt = 0;           // in the pattern store
};

// A copy found: its frame and where the pattern lies, crop pixels.
struct Copy {
    int frame;
    int32_t x2, y2;
};

// A click rectangle of a frame, as the instruction table holds it.
struct Taken {
    int32_t left, top, right, bottom;
};

// A margin as the search uses it: none below zero, and never wider than the
// picture (a script may hold any number there).
int64_t marginOf(int64_t v, int64_t limit)
{
    return v < 0 ? 0 : v > limit ? limit : v;
}

// The first and last positions the pattern is tried at on one axis: the
// margins around its own place, kept inside the picture. The last position
// is the one where the pattern ends on the picture's last pixel, so that a
// pattern touching the edge is tried at its own place too.
void searchSpan(int64_t at, int64_t size, int64_t before, int64_t after, int64_t limit, int64_t* from,
                int64_t* to)
{
    *from = at - marginOf(before, limit);
    if (*from < 0) *from = 0;
    *to = at + marginOf(after, limit);
    if (*to + size > limit) *to = limit - size;
}

ClickLine readLine(const char* line, const int* map)
{
    ClickLine c;
    const int64_t source = getLinePosValOrText(line, 5);
    const int64_t target = getLinePosValOrText(line, 3);
    if (source < 0 || source > SIM_MAX_FRAME_NUMBER || target < 0 || target > SIM_MAX_FRAME_NUMBER) return c;
    c.master = map[source];
    c.to = map[target];
    if (c.master < 0 || c.to < 0) return c;
    const int64_t left = getLinePosValOrText(line, 6), top = getLinePosValOrText(line, 7);
    const int64_t right = getLinePosValOrText(line, 8), bottom = getLinePosValOrText(line, 9);
    const int64_t cropW = gCropSize[2], cropH = gCropSize[3];
    // Every corner inside the picture before any sum: a script may hold
    // numbers far beyond what 64 bits can take apart.
    const auto inside = [](int64_t v, int64_t from, int64_t size) { return v >= from && v <= from + size; };
    if (!inside(left, gCropSize[0], cropW) || !inside(right, gCropSize[0], cropW) ||
        !inside(top, gCropSize[1], cropH) || !inside(bottom, gCropSize[1], cropH))
        return c;
    const int64_t x = left - gCropSize[0], y = top - gCropSize[1];
    const int64_t w = right - left, h = bottom - top;
    // A pattern that is empty or reaches outside the picture has nothing to
    // compare (and would read outside it): the click stays where it was.
    if (w < 1 || h < 1 || x < 0 || y < 0 || x + w > cropW || y + h > cropH) return c;
    c.first = getLinePosValOrText(line, 1);
    c.last = getLinePosValOrText(line, 2);
    c.x = (int)x;
    c.y = (int)y;
    c.w = (int)w;
    c.h = (int)h;
    searchSpan(x, w, getLinePosValOrText(line, 10), getLinePosValOrText(line, 12), cropW, &c.x0, &c.x1);
    searchSpan(y, h, getLinePosValOrText(line, 11), getLinePosValOrText(line, 13), cropH, &c.y0, &c.y1);
    c.usable = true;
    return c;
}

size_t patternBytesOf(const ClickLine& c)
{
    return c.usable ? (size_t)c.w * (size_t)c.h * 3 : 0;
}

// Every byte of the pattern within the tolerance of the picture's byte;
// the bytes are taken sixteen at a time so that the compiler can compare
// them side by side.
bool looksTheSame(const unsigned char* pattern, size_t rowBytes, int rows, const unsigned char* at,
                  size_t stride)
{
    for (int r = 0; r < rows; r++, pattern += rowBytes, at += stride) {
        size_t k = 0;
        for (; k + 16 <= rowBytes; k += 16) {
            unsigned bad = 0;
            for (int i = 0; i < 16; i++) {
                const unsigned char a = pattern[k + i], b = at[k + i];
                bad |= (unsigned)((a > b ? a - b : b - a) > SIM_TOLERANCE);
            }
            if (bad) return false;
        }
        for (; k < rowBytes; k++)
            if (abs((int)pattern[k] - (int)at[k]) > SIM_TOLERANCE) return false;
    }
    return true;
}

bool isTaken(const std::vector<Taken>& taken, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    for (const Taken& t : taken)
        if (t.left == left && t.top == top && t.right == right && t.bottom == bottom) return true;
    return false;
}

bool inRange(const ClickLine& c, int64_t number)
{
    return c.ready && !c.moot && number >= c.first && number <= c.last;
}

struct Job {
    std::vector<ClickLine> lines;
    std::vector<std::vector<Copy>> copies;    // per line, in the order found
    std::vector<std::vector<Taken>> taken;    // per frame
    std::vector<char> waits;                  // per frame: has a timed wait
    std::vector<unsigned char> patterns;
    SimReplay replay;
    size_t room = 0;                          // instructions the table can still take
    int64_t visits = 0, total = 0;
    SimProgress progress = nullptr;
};

// Rebuilds the source frames of lines [from, to) in frame order and cuts
// their patterns.
void cutPatterns(Job& job, size_t from, size_t to)
{
    std::vector<size_t> order;
    size_t bytes = 0;
    for (size_t k = from; k < to; k++) {
        ClickLine& c = job.lines[k];
        c.ready = false;
        if (!c.usable || c.moot) continue;
        c.patternAt = bytes;
        bytes += patternBytesOf(c);
        order.push_back(k);
    }
    job.patterns.resize(bytes);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return job.lines[a].master < job.lines[b].master; });
    SimPictureView view;
    int rebuilt = -1;
    bool ok = false;
    for (size_t k : order) {
        ClickLine& c = job.lines[k];
        if (c.master != rebuilt) {
            const FrameRecord& fr = gFrameData[c.master];
            ok = simReplayFrame(&job.replay, fr.baseOffset, fr.recordOffset, &view);
            rebuilt = c.master;
        }
        if (!ok) continue;
        const size_t rowBytes = (size_t)c.w * 3;
        for (int r = 0; r < c.h; r++)
            std::copy_n(view.origin + (size_t)(c.y + r) * view.stride + (size_t)c.x * 3, rowBytes,
                        job.patterns.data() + c.patternAt + (size_t)r * rowBytes);
        c.ready = true;
    }
}

// Searches one frame for the pattern of one line.
void searchFrame(Job& job, size_t k, int f, const SimPictureView& view)
{
    ClickLine& c = job.lines[k];
    const unsigned char* pattern = job.patterns.data() + c.patternAt;
    const size_t rowBytes = (size_t)c.w * 3;
    std::vector<Taken>& taken = job.taken[(size_t)f];
    for (int64_t y2 = c.y0; y2 <= c.y1; y2++) {
        for (int64_t x2 = c.x0; x2 <= c.x1; x2++) {
            const unsigned char* at = view.origin + (size_t)y2 * view.stride + (size_t)x2 * 3;
            if (!looksTheSame(pattern, rowBytes, c.h, at, view.stride)) continue;
            const int64_t l = gCropSize[0] + x2, t = gCropSize[1] + y2;
            if (isTaken(taken, l, t, l + c.w, t + c.h)) continue;
            // Past the table's room this line adds nothing more, and the
            // lines after it nothing at all.
            if (c.capped) continue;
            taken.push_back({(int32_t)l, (int32_t)t, (int32_t)(l + c.w), (int32_t)(t + c.h)});
            job.copies[k].push_back({f, (int32_t)x2, (int32_t)y2});
            if (job.copies[k].size() >= job.room) c.capped = true;
        }
    }
}

// Once the copies of the first lines fill the table, the later lines will
// find it full: they need no search and keep nothing.
void markMoot(Job& job)
{
    size_t sum = 0;
    size_t k = 0;
    for (; k < job.lines.size() && sum < job.room; k++) sum += job.copies[k].size();
    for (; k < job.lines.size(); k++) {
        job.lines[k].moot = true;
        std::vector<Copy>().swap(job.copies[k]);
    }
}

// One pass over the frames for lines [from, to).
void searchFrames(Job& job, size_t from, size_t to)
{
    SimPictureView view;
    for (int f = 0; f < gFrameCount; f++) {
        job.visits++;
        if (job.progress != nullptr) job.progress(job.visits, job.total);
        if (job.waits[(size_t)f]) continue;
        const int64_t number = gFrameData[f].frameNumber;
        bool wanted = false;
        for (size_t k = from; k < to && !wanted; k++) wanted = inRange(job.lines[k], number);
        if (!wanted) continue;
        const FrameRecord& fr = gFrameData[f];
        if (!simReplayFrame(&job.replay, fr.baseOffset, fr.recordOffset, &view)) continue;
        for (size_t k = from; k < to; k++)
            if (inRange(job.lines[k], number)) searchFrame(job, k, f, view);
        markMoot(job);
    }
}

// The copies, line by line, into the instruction table.
int addCopies(Job& job)
{
    int added = 0;
    for (size_t k = 0; k < job.lines.size(); k++) {
        const ClickLine& c = job.lines[k];
        for (const Copy& copy : job.copies[k]) {
            if (gInstrCount >= DEMO_MAX_INSTRS) return added;
            const int64_t l = gCropSize[0] + copy.x2, t = gCropSize[1] + copy.y2;
            gInstrData[gInstrCount++] = {copy.frame, c.to, 'L', (int32_t)l, (int32_t)t, (int32_t)(l + c.w),
                                         (int32_t)(t + c.h)};
            added++;
            simSetFrameName(copy.frame, "Click");
        }
    }
    return added;
}

}  // namespace

int applyFullSimClicksForLines(const char* const* lines, int count, const int* map, SimProgress progress,
                               size_t patternBytes)
{
    if (count <= 0 || gInstrCount >= DEMO_MAX_INSTRS) return 0;
    Job job;
    job.progress = progress;
    job.room = (size_t)(DEMO_MAX_INSTRS - gInstrCount);
    bool any = false;
    for (int k = 0; k < count; k++) {
        job.lines.push_back(readLine(lines[k], map));
        any = any || job.lines.back().usable;
    }
    if (!any) return 0;
    char dmr[DEMO_PATH_BYTES];
    if (recDemoFilePath(dmr, gCurrDemoName, ".DMR") != 0) return 0;
    const PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
    if (!simReplayOpen(&job.replay, dmr, crop)) return 0;

    job.copies.resize(job.lines.size());
    job.taken.resize((size_t)gFrameCount);
    job.waits.assign((size_t)gFrameCount, 0);
    for (int r = 0; r < gInstrCount; r++) {
        const InstrRecord& in = gInstrData[r];
        if (in.frame < 0 || in.frame >= gFrameCount) continue;
        if (in.type == 'T') job.waits[(size_t)in.frame] = 1;
        if (in.type == 'L') job.taken[(size_t)in.frame].push_back({in.left, in.top, in.right, in.bottom});
    }

    // The lines in parts whose patterns fit in patternBytes together (a
    // larger pattern makes a part of its own).
    std::vector<size_t> parts = {0};
    size_t bytes = 0;
    for (size_t k = 0; k < job.lines.size(); k++) {
        const size_t own = patternBytesOf(job.lines[k]);
        if (k > parts.back() && bytes + own > patternBytes) {
            parts.push_back(k);
            bytes = 0;
        }
        bytes += own;
    }
    parts.push_back(job.lines.size());
    job.total = (int64_t)(parts.size() - 1) * gFrameCount;
    for (size_t p = 0; p + 1 < parts.size(); p++) {
        cutPatterns(job, parts[p], parts[p + 1]);
        searchFrames(job, parts[p], parts[p + 1]);
    }
    simReplayClose(&job.replay);
    std::vector<unsigned char>().swap(job.patterns);
    return addCopies(job);
}
