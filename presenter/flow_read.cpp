// Reading the package's FlowData into the demo tables: per frame its name and
// speaker note (into the text store), the note's position and its
// instructions. Texts end at the separator 0xFE; numbers are five decimal
// characters. The reader never runs past the end of the file or its buffers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/demo_model.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/pkg_io.h"
#include "presenter/presenter.h"

namespace {

const int kFieldChars = 5;

bool separatorFollows(FILE* f) { return getc(f) == FLOW_SEPARATOR; }

// The bytes up to the next separator (which is consumed). A text that runs
// to the end of the file or past the reading buffer cannot be told apart
// from the next frame's data: the package is damaged.
void readText(FILE* f, char* out) {
    int n = 0;
    for (;;) {
        int c = getc(f);
        if (c == FLOW_SEPARATOR) break;
        if (c == EOF || n >= PRESENTER_STRING_BYTES - 1) {
            fclose(f);
            presenterReadFailure("Fatal Err012");
        }
        out[n++] = (char)c;
    }
    out[n] = 0;
}

// The text's slot: 0 for no text, -1 when it is too long for the store
// (the frame then has none), -2 when the store is full.
int64_t storeText(const char* text) {
    size_t n = strnlen(text, DEMO_TEXT_MAXLEN + 1);
    // An empty text is no text: it keeps its slot free, so a long demo's
    // later names and notes still find room in the store.
    if (n == 0) return 0;
    if (n > DEMO_TEXT_MAXLEN) return -1;
    return demoStoreNewTextValue(text);
}

bool readField(FILE* f, long* value) {
    char digits[kFieldChars + 1];
    if (fread(digits, 1, kFieldChars, f) != (size_t)kFieldChars) return false;
    digits[kFieldChars] = 0;
    *value = strtol(digits, nullptr, 10);
    return true;
}

void fieldOrFail(FILE* f, long* value, const char* header) {
    if (readField(f, value)) return;
    fclose(f);
    presenterReadFailure(header);
}

int64_t notePosition(long v) { return v == FLOW_DEFAULT_POS ? (int64_t)DEMO_NONE : (int64_t)v; }

}  // namespace

void readFlowData() {
    FILE* f = fopen(gDemoFilePath, "rb");
    if (!f) pkgFatal("Exiting...", "Unexpected Err PKGread018");
    if (pkgSeek(f, gDemoPackageOffsetBytes[3], SEEK_SET) != 0 || !separatorFollows(f)) {
        fclose(f);
        presenterReadFailure("Fatal Err010");
    }
    demoInitDatastores();
    gInstrCount = 0;
    static char text[PRESENTER_STRING_BYTES];
    for (int i = 0; i < gFrameCount && i < DEMO_MAX_FRAMES; i++) {
        FrameRecord& fr = gFrameData[i];
        memset(&fr, 0, sizeof fr);
        readText(f, text);
        fr.nameText = storeText(text);
        readText(f, text);
        fr.noteText = storeText(text);
        long x, y, count;
        fieldOrFail(f, &x, "Fatal Err013");
        fieldOrFail(f, &y, "Fatal Err013");
        fieldOrFail(f, &count, "Fatal Err013");
        fr.noteX = notePosition(x);
        fr.noteY = notePosition(y);
        if (!separatorFollows(f)) {
            fclose(f);
            presenterReadFailure("Fatal Err013");
        }
        for (long k = 0; k < count; k++) {
            if (gInstrCount >= DEMO_MAX_INSTRS) {
                fclose(f);
                presenterReadFailure("Fatal Err014");
            }
            long v[6];
            for (long& value : v) fieldOrFail(f, &value, "Fatal Err015");
            if (!separatorFollows(f)) {
                fclose(f);
                presenterReadFailure("Fatal Err015");
            }
            InstrRecord& in = gInstrData[gInstrCount++];
            in.frame = i;
            in.target = (int32_t)v[0];
            in.type = (int32_t)v[1];
            in.left = (int32_t)v[2];
            in.top = (int32_t)v[3];
            in.right = (int32_t)v[4];
            in.bottom = (int32_t)v[5];
        }
    }
    fclose(f);
}
