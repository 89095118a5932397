// The two staging files of a combine in the second demo's folder, writer and
// reader side by side: the frames file (two lines per frame: the fields, then the speaker
// note, which is read back by its length so that line ends inside it
// survive) and the instructions file (one line per instruction). They carry the
// second demo's tables, already shifted past the first demo, from one load
// to the next.
#include <cstdio>
#include <cstring>

#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/own_names.h"

namespace {

const int kLineLimit = 4995;

bool stagingPath(char* out, const char* nameB, OwnName file)
{
    char name[DEMO_PATH_BYTES];
    if (!ownNameText(file, nameB, nullptr, name, sizeof name)) return false;
    int n = snprintf(out, DEMO_PATH_BYTES, "%s%s", gDemoFilePath, name);
    return n >= 0 && n < DEMO_PATH_BYTES;
}

FILE* openStaging(const char* nameB, OwnName file, const char* mode)
{
    char path[DEMO_PATH_BYTES];
    FILE* f = stagingPath(path, nameB, file) ? fopen(path, mode) : nullptr;
    if (!f) libFatal("Fatal", "Unexpected Err cds042");
    return f;
}

void closeWritten(FILE* f)
{
    bool failed = ferror(f) != 0;
    if (fclose(f) != 0 || failed) libFatal("Fatal", "Unexpected Err cds042");
}

// The frame's name as one field: the field ends at a comma and the record at
// a line end, so neither may stay inside it.
void nameField(int64_t slot, char* out)
{
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST || demoGetTextValue((int)slot, out) != 0)
        out[0] = 0;
    for (char* p = out; *p; p++)
        if (*p == ',' || *p == '\r' || *p == '\n') *p = ' ';
}

int32_t field32(const char* line, int n)
{
    int64_t v = getLinePosValue(line, n);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}

bool blankLine(const char* line)
{
    return line[0] == 0 || line[0] == '\n' || (line[0] == '\r' && line[1] == '\n');
}

void skipRestOfLine(FILE* f)
{
    int c;
    while ((c = getc(f)) != EOF && c != '\n') {
    }
}

bool textIs(int64_t slot, const char* text)
{
    char value[DEMO_TEXT_BYTES];
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST || demoGetTextValue((int)slot, value) != 0)
        return false;
    return strcmp(value, text) == 0;
}

// A "Click" frame after its "Mouseover", or a typing frame after another,
// shows the note of the frame before it: they share its slot.
int64_t sharedNoteSlot(const char* name, const char* note)
{
    if (gFrameCount < 1) return 0;
    const FrameRecord& prev = gFrameData[gFrameCount - 1];
    if (prev.nameText <= 0) return 0;
    bool pair = (textIs(prev.nameText, "Mouseover") && strcmp(name, "Click") == 0) ||
                (textIs(prev.nameText, "type") && strcmp(name, "type") == 0);
    return pair && textIs(prev.noteText, note) ? prev.noteText : 0;
}

int64_t newSlot(const char* text)
{
    int slot = demoStoreNewTextValue(text);
    if (slot < 0) libFatal("Fatal", "Unexpected Err cds044");
    return slot;
}

}  // namespace

void correctAndStoreToCSVs(const char* nameB, const DmrSummary* summary, int frameOffset)
{
    FILE* f = openStaging(nameB, OWN_NAME_COMBINE_FRAMES, "wb");
    char name[DEMO_TEXT_BYTES], note[DEMO_TEXT_BYTES];
    for (int i = 0; i < gFrameCount; i++) {
        const FrameRecord& fr = gFrameData[i];
        nameField(fr.nameText, name);
        if (fr.noteText < DEMO_TEXT_FIRST || fr.noteText > DEMO_TEXT_LAST ||
            demoGetTextValue((int)fr.noteText, note) != 0)
            note[0] = 0;
        fprintf(f, "%s,%lld,%lld,", name, (long long)(fr.frameNumber + summary->records),
                (long long)(fr.baseOffset + summary->bytes));
        fprintf(f, "%lld,%d,", (long long)(fr.recordOffset + summary->bytes), (int)strlen(note));
        fprintf(f, "%lld,%lld\r\n", (long long)fr.noteX, (long long)fr.noteY);
        fprintf(f, "%s\r\n", note);
    }
    closeWritten(f);

    f = openStaging(nameB, OWN_NAME_COMBINE_INSTRS, "wb");
    for (int i = 0; i < gInstrCount; i++) {
        const InstrRecord& in = gInstrData[i];
        long target = in.target < 0 ? in.target : (long)in.target + frameOffset;
        fprintf(f, "%ld,%ld,%ld,", (long)in.frame + frameOffset, target, (long)in.type);
        fprintf(f, "%ld,%ld,", (long)in.left, (long)in.top);
        fprintf(f, "%ld,%ld\r\n", (long)in.right, (long)in.bottom);
    }
    closeWritten(f);
}

void appendFromCSVs(const char* nameB)
{
    static char line[kLineLimit + 1];
    FILE* f = openStaging(nameB, OWN_NAME_COMBINE_FRAMES, "rb");
    while (fgets(line, sizeof line, f)) {
        if (blankLine(line)) continue;
        if (gFrameCount >= DEMO_MAX_FRAMES) libFatal("Fatal", "Unexpected Err cds044");
        char name[DEMO_TEXT_BYTES];
        size_t nameLen = strcspn(line, ",\r\n");
        if (nameLen > DEMO_TEXT_MAXLEN) nameLen = DEMO_TEXT_MAXLEN;
        memcpy(name, line, nameLen);
        name[nameLen] = 0;

        FrameRecord fr;
        fr.frameNumber = getLinePosValue(line, 1);
        fr.baseOffset = getLinePosValue(line, 2);
        fr.recordOffset = getLinePosValue(line, 3);
        int64_t noteLen = getLinePosValue(line, 4);
        fr.noteX = getLinePosValue(line, 5);
        fr.noteY = getLinePosValue(line, 6);
        fr.noteText = 0;
        // An unnamed frame stays unnamed rather than taking an empty slot:
        // the store has far fewer slots than the frame table has rows.
        fr.nameText = name[0] ? newSlot(name) : 0;

        if (noteLen <= 0) {
            skipRestOfLine(f);
        } else {
            if (noteLen > DEMO_TEXT_MAXLEN) libFatal("Fatal", "Unexpected Err cds042");
            char note[DEMO_TEXT_BYTES];
            if (fread(note, 1, (size_t)noteLen, f) != (size_t)noteLen)
                libFatal("Fatal", "Unexpected Err cds042");
            note[noteLen] = 0;
            skipRestOfLine(f);
            int64_t shared = sharedNoteSlot(name, note);
            fr.noteText = shared > 0 ? shared : newSlot(note);
        }
        gFrameData[gFrameCount++] = fr;
    }
    fclose(f);

    f = openStaging(nameB, OWN_NAME_COMBINE_INSTRS, "rb");
    while (fgets(line, sizeof line, f)) {
        if (blankLine(line)) continue;
        if (gInstrCount >= DEMO_MAX_INSTRS) libFatal("Fatal", "Unexpected Err cds044");
        InstrRecord& in = gInstrData[gInstrCount++];
        in.frame = field32(line, 0);
        in.target = field32(line, 1);
        in.type = field32(line, 2);
        in.left = field32(line, 3);
        in.top = field32(line, 4);
        in.right = field32(line, 5);
        in.bottom = field32(line, 6);
    }
    fclose(f);
}
