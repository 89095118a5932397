// FlowData writer. The demo is checked whole before the first byte is
// written: the reader takes exactly five characters per field and cuts texts
// at 0xFE, so a value or text that does not fit would misalign everything
// behind it.
#include "flow_data.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

// Turns the loaded demo into one run of bytes: flowDataBuild groups the instructions by frame,
// checks each text and number, and only then emits them through Out. writeFlowDataTmpFile calls it
// twice, first without a buffer to learn the length, then into a buffer of that size, and writes
// the result to disk. Both calls read the global demo tables, which must not change in between.
// The error codes are negative so that they can share a return value with the length.
enum { FLOW_ERR_TEXT = -2, FLOW_ERR_VALUE = -3, FLOW_ERR_OPEN = -4, FLOW_ERR_SPACE = -5 };

// The slot's text, or "" for 0, a slot outside 9..49998 or a free slot.
const char* slotText(int64_t slot, size_t* len)
{
    *len = 0;
    // Tested before the slot is used as an index, so a stray slot number never reaches the tables.
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST) return "";
    if (gTxtRecData[slot][0] == 0) return "";
    const char* t = gTxtRecVals[slot];
    *len = strnlen(t, DEMO_TEXT_BYTES);
    return t;
}

bool fits(long long v) { return v >= FLOW_FIELD_MIN && v <= FLOW_FIELD_MAX; }

// Appends to a buffer, or only measures when p is null. n grows even when nothing is copied, so it
// ends as the length needed; once a piece does not fit, no later byte is copied either.
struct Out {
    unsigned char* p;
    size_t cap;
    size_t n;
    void put(const void* s, size_t len)
    {
        if (p != nullptr && n + len <= cap) memcpy(p + n, s, len);
        n += len;
    }
    void sep()
    {
        unsigned char b = FLOW_SEPARATOR;
        put(&b, 1);
    }
    void field(long long v)
    {
        // Zeros pad to five characters, sign included: 42 gives "00042" and -12 gives "-0012".
        // Exactly five are copied, so 123456 would lose its last digit; the range check has to
        // come first.
        char buf[16];
        snprintf(buf, sizeof buf, "%05lld", v);
        put(buf, 5);
    }
};

int checkText(const FrameRecord& fr, int64_t slot, const char* what, char* why, int whySize)
{
    size_t len;
    const char* t = slotText(slot, &len);
    if (len > DEMO_TEXT_MAXLEN) {
        snprintf(why, whySize, "Frame #%lld: its %s is longer than %d characters",
                 (long long)fr.frameNumber, what, DEMO_TEXT_MAXLEN);
        return FLOW_ERR_TEXT;
    }
    if (memchr(t, FLOW_SEPARATOR, len) != nullptr) {
        snprintf(why, whySize, "Frame #%lld: its %s holds the byte 0xFE", (long long)fr.frameNumber,
                 what);
        return FLOW_ERR_TEXT;
    }
    return 0;
}

bool isRectType(int type) { return type == 'E' || type == 'L' || type == 'M' || type == 'R'; }

// The four values of an instruction as the package carries them.
void instrValues(const InstrRecord& in, long long v[4])
{
    // Rectangles are shifted by the crop offset: a left of 120 with an offset of 20 is carried as
    // 100. Other types carry only left, with negatives raised to 0.
    if (isRectType(in.type)) {
        v[0] = (long long)in.left - gCropSize[0];
        v[1] = (long long)in.top - gCropSize[1];
        v[2] = (long long)in.right - gCropSize[0];
        v[3] = (long long)in.bottom - gCropSize[1];
    } else {
        v[0] = in.left < 0 ? 0 : in.left;
        v[1] = v[2] = v[3] = 0;
    }
}

int valueError(const FrameRecord& fr, const char* what, long long v, char* why, int whySize)
{
    snprintf(why, whySize, "Frame #%lld: %s %lld does not fit a field of %d to %d",
             (long long)fr.frameNumber, what, v, FLOW_FIELD_MIN, FLOW_FIELD_MAX);
    return FLOW_ERR_VALUE;
}

// Note positions: 99999 is how the reader spells "default", so a real
// position may not take that value.
bool notePosFits(long long v) { return v == DEMO_NONE || (fits(v) && v != FLOW_DEFAULT_POS); }

}  // namespace

long long flowDataBuild(unsigned char* out, size_t capacity, char* why, int whySize)
{
    const int n = gFrameCount;
    // Each frame's instructions in table order, found in one pass.
    std::vector<int> count(n > 0 ? n : 1, 0);
    for (int i = 0; i < gInstrCount; i++) {
        int f = gInstrData[i].frame;
        if (f >= 0 && f < n) count[f]++;
    }
    // Running totals give each frame its stretch of order: counts 2, 0, 3 make first 0, 2, 2, 5,
    // so frame 2 owns entries 2 to 4.
    std::vector<int> first(n + 1, 0);
    for (int f = 0; f < n; f++) first[f + 1] = first[f] + count[f];
    std::vector<int> order(first[n] > 0 ? first[n] : 1);
    // A moving copy of the starts, so that first stays intact for the loops below.
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (int i = 0; i < gInstrCount; i++) {
        int f = gInstrData[i].frame;
        // The same frame test as in the counting pass; if the two differed, entries would run into
        // the next frame's stretch or past the end.
        if (f >= 0 && f < n) order[fill[f]++] = i;
    }

    for (int f = 0; f < n; f++) {
        const FrameRecord& fr = gFrameData[f];
        int rc = checkText(fr, fr.nameText, "name", why, whySize);
        if (rc == 0) rc = checkText(fr, fr.noteText, "speaker note", why, whySize);
        if (rc != 0) return rc;
        if (!notePosFits(fr.noteX)) return valueError(fr, "the note's x", fr.noteX, why, whySize);
        if (!notePosFits(fr.noteY)) return valueError(fr, "the note's y", fr.noteY, why, whySize);
        if (count[f] > FLOW_FIELD_MAX)
            return valueError(fr, "the instruction count", count[f], why, whySize);
        for (int k = first[f]; k < first[f + 1]; k++) {
            const InstrRecord& in = gInstrData[order[k]];
            // A target of -1 becomes the following frame's index, and that result is what must
            // fit. The writing loop resolves it the same way.
            long long target = in.target == -1 ? (long long)f + 1 : in.target;
            if (!fits(target)) return valueError(fr, "an instruction's target", target, why, whySize);
            if (!fits(in.type)) return valueError(fr, "an instruction's type", in.type, why, whySize);
            long long v[4];
            instrValues(in, v);
            for (int j = 0; j < 4; j++)
                if (!fits(v[j])) return valueError(fr, "an instruction's value", v[j], why, whySize);
        }
    }

    Out o = {out, capacity, 0};
    // One separator leads the data. A frame named "Hi" with no note and one instruction then takes
    // 51 bytes: 2+1, 0+1, 15+1 and 30+1.
    o.sep();
    for (int f = 0; f < n; f++) {
        const FrameRecord& fr = gFrameData[f];
        size_t len;
        const char* t = slotText(fr.nameText, &len);
        o.put(t, len);
        o.sep();
        t = slotText(fr.noteText, &len);
        o.put(t, len);
        o.sep();
        o.field(fr.noteX == DEMO_NONE ? (long long)FLOW_DEFAULT_POS : fr.noteX);
        o.field(fr.noteY == DEMO_NONE ? (long long)FLOW_DEFAULT_POS : fr.noteY);
        o.field(count[f]);
        o.sep();
        for (int k = first[f]; k < first[f + 1]; k++) {
            const InstrRecord& in = gInstrData[order[k]];
            o.field(in.target == -1 ? (long long)f + 1 : in.target);
            o.field(in.type);
            long long v[4];
            instrValues(in, v);
            for (int j = 0; j < 4; j++) o.field(v[j]);
            o.sep();
        }
    }
    // Not an error when only measuring, where the capacity is 0.
    if (out != nullptr && o.n > capacity) {
        snprintf(why, whySize, "The flow data needs %zu bytes", o.n);
        return FLOW_ERR_SPACE;
    }
    return (long long)o.n;
}

int writeFlowDataTmpFile()
{
    gProgressDecaPercent = 0;
    char why[300] = "";
    long long len = flowDataBuild(nullptr, 0, why, sizeof why);
    // Refused before the file is opened, so a file from an earlier run is not truncated.
    if (len < 0) return pkgRefuse((int)len, why);
    std::vector<unsigned char> bytes((size_t)len);
    flowDataBuild(bytes.data(), bytes.size(), why, sizeof why);

    char path[PAL_PATH_MAX];
    FILE* f = pkgDemoFolderFile(path, sizeof path, "tmpFlowDat.tmp") == 0 ? fopen(path, "wb") : nullptr;
    if (f == nullptr) pkgFatal("Package Fail", "PKG Error F002");
    // Written in slices so that the progress moves while a large file goes out.
    size_t done = 0;
    bool ok = true;
    const size_t slice = 1 << 16;
    while (ok && done < bytes.size()) {
        size_t k = bytes.size() - done < slice ? bytes.size() - done : slice;
        ok = fwrite(bytes.data() + done, 1, k, f) == k;
        done += k;
        // Stays at 999 or below here; 1000 is set only after the file has closed without error.
        gProgressDecaPercent = (int)((long long)done * 999 / (long long)bytes.size());
    }
    // Closing comes first in the test, so it happens even after a failed write, and it can itself
    // report buffered bytes that did not reach the file.
    if (fclose(f) != 0 || !ok) pkgFatal("Package Fail", "PKG Error F002");
    gProgressDecaPercent = 1000;
    return 0;
}
