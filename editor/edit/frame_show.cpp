// Showing a hidden frame again: its record is found by walking the demo's
// recording forward from the visible frame before it, and it comes back as a
// new frame named "wait" that waits as long as the recording did.
#include <cstdio>
#include <cstdlib>

#include "editor/edit/frame_table_edits.h"
#include "editor/edit/step_edits_tables.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "platform/pal.h"

namespace {

// A frame slipped in between a mouseover frame and its click frame breaks the
// pair: the mouseover frame becomes a plain short wait.
void breakMouseoverPair(int prev, int P)
{
    int first = editFirstInstrOf(prev);
    if (first < 0 || gInstrData[first].type != 'M') return;
    int back = -1;
    for (int r = 0; r < gInstrCount; r++) {
        if (gInstrData[r].frame == P && gInstrData[r].type == 'E' && gInstrData[r].target == prev) {
            back = r;
            break;
        }
    }
    if (back < 0) return;
    demoUpdateTextValue((int)gFrameData[prev].nameText, "wait");  // refuses slots outside the store
    gInstrData[first].type = 'T';
    gInstrData[first].left = 500;
    editRemoveInstr(back);
    char text[80];
    snprintf(text, sizeof text, "Mouseover was removed from frame %lld",
             (long long)gFrameData[prev].frameNumber);
    pal_Alert(0, "Info", text);
}

// Where the record was found, and how it is rebuilt.
struct Reached {
    int64_t recordOffset;
    int64_t baseOffset;
    int64_t durationMs;
};

// Walks from the record at startOffset (record number counter) to record
// number; false when the recording ends, or is damaged, before it.
bool walkToRecord(FILE* f, int64_t startOffset, int64_t counter, int64_t baseOffset, int number,
                  Reached* out)
{
    char line[REC_LINE_MAX + 1];
    CaptureRecord rec;
    const int64_t fileSize = recFileSize(f);
    if (fileSize < 0 || recReadHeader(f, &rec, line) != REC_OK) return false;
    const int64_t W = rec.screenW, H = rec.screenH;
    if (fseeko(f, startOffset, SEEK_SET) != 0) return false;
    for (;;) {
        const int64_t at = ftello(f);
        if (recReadHeader(f, &rec, line) != REC_OK) return false;
        if (recIsFull(&rec, W, H)) baseOffset = at;
        if (recSkipPixels(f, &rec, fileSize) != REC_OK) return false;
        if (counter == number) {
            out->recordOffset = at;
            out->baseOffset = baseOffset;
            break;
        }
        counter++;
    }
    const int64_t shownAt = rec.timeMs;
    int64_t nextAt = shownAt;
    if (recReadHeader(f, &rec, line) == REC_OK) nextAt = rec.timeMs;
    int64_t duration = nextAt - shownAt;
    // A combined demo's clock starts again where its second part begins: a
    // wait never runs backwards.
    if (duration < 0) duration = 0;
    if (duration > 999) duration = 999;
    out->durationMs = duration;
    return true;
}

}  // namespace

int showFrameAndAddInstruction(int frameNumber)
{
    if (frameNumber < 0) return SHOW_ERR_NEGATIVE;
    int P = 0;
    for (int f = gFrameCount - 1; f >= 0; f--) {
        if (gFrameData[f].frameNumber <= (int64_t)frameNumber) {
            if (gFrameData[f].frameNumber == (int64_t)frameNumber) return SHOW_ERR_VISIBLE;
            P = f + 1;
            break;
        }
    }
    if (gFrameCount >= DEMO_MAX_FRAMES || gInstrCount >= DEMO_MAX_INSTRS) return SHOW_ERR_FULL;
    const int prev = P - 1;
    if (P >= 1 && P <= gFrameCount - 2) breakMouseoverPair(prev, P);

    char path[DEMO_PATH_BYTES];
    FILE* f = nullptr;
    if (recDemoFilePath(path, gCurrDemoName, ".DMR") == 0) f = fopen(path, "rb");
    if (f == nullptr) {
        fflush(stdout);
        pal_Alert(1, "Exiting...", "Unexpected SFAAI002");
        exit(0);
    }
    const int64_t startOffset = P > 0 ? gFrameData[prev].recordOffset : 0;
    const int64_t counter = P > 0 ? gFrameData[prev].frameNumber : 0;
    const int64_t base = prev >= 1 ? gFrameData[prev].baseOffset : 0;
    Reached found;
    const bool ok = walkToRecord(f, startOffset, counter, base, frameNumber, &found);
    fclose(f);
    if (!ok) return SHOW_ERR_NO_RECORD;

    for (int r = 0; r < gInstrCount; r++) {
        if (gInstrData[r].frame >= P) gInstrData[r].frame++;
        if (gInstrData[r].target >= P) gInstrData[r].target++;
    }
    for (int k = gFrameCount; k > P; k--) gFrameData[k] = gFrameData[k - 1];
    gFrameCount++;
    int slot = demoStoreNewTextValue("wait");
    // Without a free slot the frame goes nameless: a negative slot number
    // would be saved into the data file as a huge one.
    if (slot < 0) slot = 0;
    FrameRecord& fr = gFrameData[P];
    fr.nameText = slot;
    fr.frameNumber = frameNumber;
    fr.baseOffset = found.baseOffset;
    fr.recordOffset = found.recordOffset;
    fr.noteText = 0;
    fr.noteX = -999;
    fr.noteY = -999;
    gInstrData[gInstrCount++] = {P, -1, 'T', (int32_t)found.durationMs, 0, 0, 0};
    return P;
}
