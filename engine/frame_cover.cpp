// Coverage of the wanted area by the records of a frame rebuild, walked
// newest first: each area row keeps the sorted, disjoint column spans that
// later records already paint, so an earlier record is read only for the
// rows where it still shows through.
#include "frame_cover.h"

#include <algorithm>

namespace {

struct Span {
    int64_t from, to;   // columns [from, to)
};

// Adds [from, to) to the row's spans and returns how many of its pixels were
// not covered before.
int64_t coverSpan(std::vector<Span>& row, int64_t from, int64_t to)
{
    // The first span that ends at or after from may touch the new one.
    auto it = std::lower_bound(row.begin(), row.end(), from,
                               [](const Span& s, int64_t v) { return s.to < v; });
    int64_t fresh = to - from;
    int64_t a = from, b = to;
    auto last = it;
    for (; last != row.end() && last->from <= to; ++last) {
        int64_t lo = std::max(last->from, from), hi = std::min(last->to, to);
        if (hi > lo) fresh -= hi - lo;
        a = std::min(a, last->from);
        b = std::max(b, last->to);
    }
    if (fresh == 0) return 0;
    it = row.erase(it, last);
    row.insert(it, Span{a, b});
    return fresh;
}

}  // namespace

void coverPlanRows(std::vector<CoverRecord>& recs, const PalRect& area)
{
    for (CoverRecord& r : recs) r.firstRow = r.lastRow = -1;
    if (area.w <= 0 || area.h <= 0) return;
    std::vector<std::vector<Span>> rows((size_t)area.h);
    int64_t uncovered = (int64_t)area.w * area.h;
    const int64_t ax1 = (int64_t)area.x + area.w, ay1 = (int64_t)area.y + area.h;
    for (size_t i = recs.size(); i-- > 0 && uncovered > 0;) {
        CoverRecord& r = recs[i];
        int64_t x0 = std::max(r.x, (int64_t)area.x), x1 = std::min(r.x + r.w, ax1);
        int64_t y0 = std::max(r.y, (int64_t)area.y), y1 = std::min(r.y + r.h, ay1);
        if (x0 >= x1 || y0 >= y1) continue;
        for (int64_t y = y0; y < y1; y++) {
            int64_t fresh = coverSpan(rows[(size_t)(y - area.y)], x0, x1);
            if (fresh == 0) continue;
            uncovered -= fresh;
            if (r.firstRow < 0) r.firstRow = y;
            r.lastRow = y;
        }
    }
}
