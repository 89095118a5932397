// Thinning one run of timed frames that ends at a click (or at the last
// frame): unchanged frames go and pass their wait on, a highlight under the
// pointer shortly before the click becomes a mouseover, blinking-caret
// frames are reduced to one, and very short frames are merged.
//
// While the abstraction runs, instruction j belongs to frame j, so a frame
// always leaves the tables together with its instruction.
#include <cstring>

#include "editor/capture/abstract.h"
#include "engine/demo_model.h"

namespace {

const int kCaretWait = 500;

struct Run {
    int first;
    int n;
    AdjacentFrameInfo* items;

    InstrRecord& instr(int p) { return gInstrData[first + p]; }
    AdjacentFrameInfo& item(int p) { return items[p]; }
};

int32_t addWait(int32_t a, int32_t b) {
    int64_t s = (int64_t)a + b;
    return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : (int32_t)s;
}

bool hasBox(const AdjacentFrameInfo& it) { return it.boxLeft != -1; }

bool sameBox(const AdjacentFrameInfo& a, const AdjacentFrameInfo& b) {
    return a.boxLeft == b.boxLeft && a.boxTop == b.boxTop && a.boxRight == b.boxRight &&
           a.boxBottom == b.boxBottom;
}

bool sameCaret(const AdjacentFrameInfo& a, const AdjacentFrameInfo& b) {
    return a.caret && b.caret && a.caretX == b.caretX && a.caretY == b.caretY;
}

// Frame f and its instruction leave the tables; later ones move down.
void removeFrameFromTables(int f) {
    int after = gFrameCount - f - 1;
    if (after > 0) {
        memmove(&gFrameData[f], &gFrameData[f + 1], sizeof(FrameRecord) * (size_t)after);
        memmove(&gInstrData[f], &gInstrData[f + 1], sizeof(InstrRecord) * (size_t)after);
        for (int j = f; j < f + after; j++) gInstrData[j].frame = j;
    }
    gFrameCount--;
    gInstrCount--;
}

// Deleting position p: the items after it move down with their frames.
void deleteAt(Run& run, int p) {
    removeFrameFromTables(run.first + p);
    for (int q = p; q + 1 < run.n; q++) {
        run.items[q] = run.items[q + 1];
        run.items[q].frame = run.first + q;
    }
    run.n--;
}

void reread(Run& run, int p) { abstractGetAdjacentData(run.first + p, p, 1, run.items); }

void rereadMarked(Run& run) {
    for (int p = 0; p < run.n; p++)
        if (run.item(p).mark == ABSTRACT_MARK_REREAD) reread(run, p);
}

void dropStillFrames(Run& run) {
    for (int p = 1; p < run.n - 1;) {
        if (run.item(p).level != 0) {
            p++;
            continue;
        }
        run.item(p + 1).mark = ABSTRACT_MARK_REREAD;
        if (run.instr(p + 1).type == 'T')
            run.instr(p + 1).left = addWait(run.instr(p + 1).left, run.instr(p).left);
        deleteAt(run, p);
    }
}

// A click frame repeats the picture before it; the frames it repeats go,
// and the item at the last position then describes the frame removed.
void dropStillClickFrame(Run& run) {
    while (run.n > 2 && run.item(run.n - 1).level == 0) {
        removeFrameFromTables(run.first + run.n - 2);
        run.n--;
    }
}

void findMouseover(Run& run) {
    int last = run.n - 1;
    if (run.instr(last).type != 'L') return;
    int p = last;
    while (p >= 2 && !hasBox(run.item(p)) && run.item(p).level < 48) p--;
    if (!hasBox(run.item(p)) || run.item(p).level > 47) return;
    int q = p - 1;
    while (q >= 0 && sameBox(run.item(q), run.item(p))) q--;
    if (q < 0) return;
    if (run.n - q > 12) return;
    for (int k = run.n - 2; k >= q + 1; k--) removeFrameFromTables(run.first + k);
    run.n = q + 2;
    reread(run, q + 1);
    const AdjacentFrameInfo& it = run.item(q + 1);
    if (!hasBox(it)) return;
    InstrRecord& click = run.instr(q + 1);
    click.type = 'M';
    click.left = it.boxLeft + gCropSize[0];
    click.top = it.boxTop + gCropSize[1];
    click.right = it.boxRight + gCropSize[0];
    click.bottom = it.boxBottom + gCropSize[1];
}

// Whether a frame changed more than the level-0 tolerance outside the
// caret's cell. Only the changed rectangle is kept, so a change that spills
// over the cell counts as outside: a caret run then ends early, and frames
// are kept rather than thinned.
bool changedOutsideCaretCell(const AdjacentFrameInfo& it, const AdjacentFrameInfo& caret) {
    if (it.level == 0) return false;
    if (it.changeLeft < 0) return true;
    return it.changeLeft < caret.caretX - 2 || it.changeRight > caret.caretX + 23 ||
           it.changeTop < caret.caretY - 2 || it.changeBottom > caret.caretY + 24;
}

// A caret counts as the same one only while nothing but its cell changes:
// glyph strokes of scrolling text land in one cell far apart, and every
// frame between them holds content.
void markCaretRuns(Run& run) {
    const int n = run.n;
    const int end = run.instr(n - 1).type == 'M' ? n - 2 : n - 1;
    for (int k = 0; k < n; k++) {
        if (!run.item(k).caret || k >= end) continue;
        int count = 0, u = k;
        for (int m = k; m <= end; m++) {
            if (m > k && changedOutsideCaretCell(run.item(m), run.item(k))) break;
            if (sameCaret(run.item(m), run.item(k))) {
                count++;
                u = m;
            }
        }
        if (count < 3) continue;
        for (int m = k + 1; m <= u - 1; m++) run.item(m).mark = ABSTRACT_MARK_DELETE;
        if (k >= u - 1) continue;
        int survivor = -1;
        for (int m = u - 1; m > k && survivor < 0; m--)
            if (!run.item(m).caret && !hasBox(run.item(m))) survivor = m;
        for (int m = u - 1; m > k && survivor < 0; m--)
            if (!run.item(m).caret) survivor = m;
        if (survivor < 0) continue;
        run.item(survivor).mark = 0;
        run.instr(survivor).left = kCaretWait;
    }
}

void evenBlinks(Run& run) {
    for (int k = 0; k + 2 < run.n; k++) {
        if (!sameCaret(run.item(k), run.item(k + 2)) || run.item(k + 1).caret) continue;
        for (int m = k; m <= k + 2; m++)
            if (run.instr(m).type == 'T') run.instr(m).left = kCaretWait;
    }
}

void deleteMarked(Run& run) {
    for (int k = 0; k < run.n;) {
        if (run.item(k).mark != ABSTRACT_MARK_DELETE) {
            k++;
            continue;
        }
        if (k + 1 < run.n && run.item(k + 1).mark == 0) run.item(k + 1).mark = ABSTRACT_MARK_REREAD;
        deleteAt(run, k);
    }
    rereadMarked(run);
}

void dropStillFramesAgain(Run& run) {
    for (int p = 1; p < run.n - 1;) {
        if (run.item(p).level != 0) {
            p++;
            continue;
        }
        if (run.instr(p).type == 'T' && run.instr(p + 1).type == 'T')
            run.instr(p + 1).left = addWait(run.instr(p + 1).left, run.instr(p).left);
        deleteAt(run, p);
    }
}

void mergeShortFrames(Run& run) {
    int maxWait = (run.n / 10) * 15;
    if (maxWait > 150) maxWait = 150;
    if (maxWait <= 0 || run.n <= 5) return;
    for (int p = 2; p < run.n - 3;) {
        const int64_t before = gFrameData[run.first + p - 1].frameNumber;
        bool consecutive = gFrameData[run.first + p].frameNumber == before + 1 &&
                           gFrameData[run.first + p + 1].frameNumber == before + 2;
        if (run.instr(p).left <= maxWait && consecutive) {
            run.instr(p - 1).left = addWait(run.instr(p - 1).left, run.instr(p).left);
            deleteAt(run, p);
        } else {
            p++;
        }
    }
}

}  // namespace

void abstractProcessInterval(int first, int last, AdjacentFrameInfo* items) {
    int n = last - first + 1;
    // A run outside the tables, or longer than the scratch, is left alone.
    if (first < 1 || n < 1 || n > ABSTRACT_RUN_MAX || last >= gFrameCount) return;
    Run run = {first, n, items};
    abstractGetAdjacentData(first, 0, n, items);
    dropStillFrames(run);
    rereadMarked(run);
    dropStillClickFrame(run);
    findMouseover(run);
    markCaretRuns(run);
    evenBlinks(run);
    deleteMarked(run);
    dropStillFramesAgain(run);
    mergeShortFrames(run);
}
