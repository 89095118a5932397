// Rebuilding the open demo from its full-simulation script: the frames the
// script names (and only those) in frame-number order, its waits and clicks,
// every click copied to the frames that look the same at that place, its
// notes, a short wait on every frame left without an instruction, then the
// demo saved. A script that describes frames it cannot rebuild is refused
// before the tables change; nothing reaches the demo's file before the
// final save, so the saved demo stays as it was in any case.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/demo_file.h"
#include "editor/edit/frame_table_edits.h"
#include "editor/package/simscript_screens.h"
#include "engine/demo_model.h"
#include "engine/recording.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

enum { kNumbers = SIM_MAX_FRAME_NUMBER + 1 };

unsigned char gSimMarked[kNumbers];    // named by the script as a frame to keep
unsigned char gSimVisible[kNumbers];   // in the frame table
int gSimFrameMap[kNumbers];            // frame number -> frame index, -1 none
unsigned char gSimSlotTaken[DEMO_TEXT_SLOTS];
char gSimLine[SIM_LINE_BYTES];

[[noreturn]] void importFailed(const char* body)
{
    fflush(stdout);
    pal_Alert(1, "Exiting...", body);
    exit(0);
}

bool inRange(int64_t number)
{
    return number >= 0 && number <= SIM_MAX_FRAME_NUMBER;
}

// The frame index of a frame number the script may use, -1 when none.
int indexOf(int64_t number)
{
    return inRange(number) ? gSimFrameMap[number] : -1;
}

bool fitsInt32(int64_t v)
{
    return v >= 0 && v <= 0x7FFFFFFF;
}

bool isStatement(const char* line, const char* name)
{
    char first[16];
    getLinePosValOrText(line, 0, first, sizeof first);
    return strcmp(first, name) == 0;
}

// Back to the line after FirstFrame.
void rewindScript(FILE* f)
{
    rewind(f);
    simReadLine(f, gSimLine, sizeof gSimLine);
}

// The old notes go; a slot is kept only while a name or the crop text
// still uses it.
void removeNotes()
{
    memset(gSimSlotTaken, 0, sizeof gSimSlotTaken);
    for (int f = 0; f < gFrameCount; f++) {
        const int64_t name = gFrameData[f].nameText;
        if (name >= 0 && name < DEMO_TEXT_SLOTS) gSimSlotTaken[name] = 1;
    }
    if (gHeaderData[0] >= 0 && gHeaderData[0] < DEMO_TEXT_SLOTS) gSimSlotTaken[gHeaderData[0]] = 1;
    for (int f = 0; f < gFrameCount; f++) {
        const int64_t note = gFrameData[f].noteText;
        gFrameData[f].noteText = 0;
        if (note >= DEMO_TEXT_FIRST && note <= DEMO_TEXT_LAST && !gSimSlotTaken[note])
            demoDeleteTextValue((int)note);
    }
}

// A script that would leave out frames it describes is refused with the
// reason; the demo in the tables and on disk stays as it was.
char gSimRefusal[240];

// The reason: its code and words, the frame number in quotes, the rest.
void setRefusal(const char* before, int64_t number, const char* after)
{
    snprintf(gSimRefusal, sizeof gSimRefusal, "%s'%d'%s", before, (int)number, after);
}

const char kInvisible[] = "DoFullSim0012 - Invisible frame ";
const char kNotLedTo[] = "DoFullSim0013 - No line of the script leads to frame ";
const char kNotRecorded[] = "DoFullSim0014 - Frame ";

// Marks the frames the script keeps. A wait, click or note of a frame no
// line leads to would be dropped with its frame, and a frame without a record
// in the recording cannot be shown: either refuses the script (false)
// before anything of the demo has changed.
bool markFrames(FILE* f, int64_t firstFrame, int64_t records)
{
    memset(gSimMarked, 0, sizeof gSimMarked);
    gSimMarked[firstFrame] = 1;
    while (simReadLine(f, gSimLine, sizeof gSimLine)) {
        int64_t target = -1;
        if (isStatement(gSimLine, "Timer")) target = getLinePosValOrText(gSimLine, 2);
        else if (isStatement(gSimLine, "Click")) target = getLinePosValOrText(gSimLine, 3);
        if (inRange(target)) gSimMarked[target] = 1;
    }
    rewindScript(f);
    while (simReadLine(f, gSimLine, sizeof gSimLine)) {
        const char* before = nullptr;
        const char* after = nullptr;
        int field = 1;
        if (isStatement(gSimLine, "Click")) {
            before = kInvisible;
            after = " cannot be used for master image reference";
            field = 5;
        } else if (isStatement(gSimLine, "Timer")) {
            before = kNotLedTo;
            after = ", which has a Timer line";
        } else if (isStatement(gSimLine, "Note")) {
            before = kNotLedTo;
            after = ", which has a Note line";
        }
        const int64_t source = before ? getLinePosValOrText(gSimLine, field) : -1;
        if (!inRange(source) || gSimMarked[source]) continue;
        setRefusal(before, source, after);
        return false;
    }
    for (int64_t n = 0; records >= 0 && n < kNumbers; n++) {
        if (!gSimMarked[n] || n < records) continue;
        setRefusal(kNotRecorded, n, " is not in the demo's recording");
        return false;
    }
    return true;
}

// The number of records in the demo's recording, -1 when it cannot be
// counted (the frame table edits then find out frame by frame).
int64_t countRecords()
{
    char path[DEMO_PATH_BYTES];
    if (recDemoFilePath(path, gCurrDemoName, ".DMR") != 0) return -1;
    const int64_t n = recIndexFile(path, nullptr, 0);
    return n >= 0 ? n : -1;
}

void refuse()
{
    char body[sizeof gSimRefusal + 40];
    snprintf(body, sizeof body, "%s\n\nThe demo was not changed.", gSimRefusal);
    fflush(stdout);
    pal_Alert(1, "Full Sim Refused", body);
    gProgressDecaPercent = SIM_REFUSED;
}

// Exactly the marked frames stay, in frame-number order. A marked
// number without a record in the recording cannot be shown and takes no
// index.
void rebuildFrameTable()
{
    memset(gSimVisible, 0, sizeof gSimVisible);
    for (int f = 0; f < gFrameCount; f++)
        if (inRange(gFrameData[f].frameNumber)) gSimVisible[gFrameData[f].frameNumber] = 1;
    for (int n = 0; n < kNumbers; n++) {
        if (gSimMarked[n] && !gSimVisible[n]) showFrameAndAddInstruction(n);
        else if (!gSimMarked[n] && gSimVisible[n]) hideFrameAndRemoveInstructions(-1, n);
    }
    // The demo's last frame cannot be hidden while it is alone; once marked
    // frames are in, it can.
    for (int f = gFrameCount - 1; f >= 0 && gFrameCount > 1; f--) {
        const int64_t n = gFrameData[f].frameNumber;
        if (!inRange(n) || !gSimMarked[n]) hideFrameAndRemoveInstructions(f, 0);
    }
    for (int n = 0; n < kNumbers; n++) gSimFrameMap[n] = -1;
    for (int f = 0; f < gFrameCount; f++) {
        const int64_t n = gFrameData[f].frameNumber;
        if (inRange(n) && gSimMarked[n]) gSimFrameMap[n] = f;
    }
}

// Every frame gets a name slot of its own reading "wait", so that naming
// one frame "Click" later renames no other; the crop text is never written
// over.
void nameAllWait()
{
    memset(gSimSlotTaken, 0, sizeof gSimSlotTaken);
    if (gHeaderData[0] >= 0 && gHeaderData[0] < DEMO_TEXT_SLOTS) gSimSlotTaken[gHeaderData[0]] = 1;
    char text[DEMO_TEXT_BYTES];
    for (int f = 0; f < gFrameCount; f++) {
        const int64_t slot = gFrameData[f].nameText;
        if (slot >= DEMO_TEXT_FIRST && slot <= DEMO_TEXT_LAST && !gSimSlotTaken[slot] &&
            demoGetTextValue((int)slot, text) == 0) {
            demoUpdateTextValue((int)slot, "wait");
            gSimSlotTaken[slot] = 1;
            continue;
        }
        const int fresh = demoStoreNewTextValue("wait");
        gFrameData[f].nameText = fresh > 0 ? fresh : 0;
        if (fresh > 0) gSimSlotTaken[fresh] = 1;
    }
}

void addInstruction(const InstrRecord& in)
{
    if (gInstrCount < DEMO_MAX_INSTRS) gInstrData[gInstrCount++] = in;
}

// A timed wait from every usable Timer line, in file order.
void addTimers(FILE* f)
{
    rewindScript(f);
    while (simReadLine(f, gSimLine, sizeof gSimLine)) {
        if (!isStatement(gSimLine, "Timer")) continue;
        const int from = indexOf(getLinePosValOrText(gSimLine, 1));
        const int to = indexOf(getLinePosValOrText(gSimLine, 2));
        const int64_t ms = getLinePosValOrText(gSimLine, 3);
        if (from < 0 || to < 0 || !fitsInt32(ms)) continue;
        addInstruction({from, to, 'T', (int32_t)ms, 0, 0, 0});
    }
}

// A Click line that gives an instruction: source and target frames in the
// table and a rectangle of captured-screen pixels. A source frame that is
// named but not in the table cannot be the pattern: the script is refused.
bool usableClick(const char* line)
{
    const int64_t source = getLinePosValOrText(line, 5);
    if (!inRange(source)) return false;
    if (gSimFrameMap[source] < 0) {
        char body[160];
        snprintf(body, sizeof body,
                 "DoFullSim0012 - Invisible frame '%d' cannot be used for master image reference", (int)source);
        importFailed(body);
    }
    if (indexOf(getLinePosValOrText(line, 3)) < 0) return false;
    const int64_t l = getLinePosValOrText(line, 6), t = getLinePosValOrText(line, 7);
    const int64_t r = getLinePosValOrText(line, 8), b = getLinePosValOrText(line, 9);
    return fitsInt32(l) && fitsInt32(t) && fitsInt32(r) && fitsInt32(b) && l <= r && t <= b;
}

// A click from every usable Click line, in file order; returns the number
// of Click lines that gave one.
int addClicks(FILE* f)
{
    int count = 0;
    rewindScript(f);
    while (simReadLine(f, gSimLine, sizeof gSimLine)) {
        if (!isStatement(gSimLine, "Click") || !usableClick(gSimLine)) continue;
        const int from = gSimFrameMap[getLinePosValOrText(gSimLine, 5)];
        const int to = indexOf(getLinePosValOrText(gSimLine, 3));
        addInstruction({from, to, 'L', (int32_t)getLinePosValOrText(gSimLine, 6),
                        (int32_t)getLinePosValOrText(gSimLine, 7), (int32_t)getLinePosValOrText(gSimLine, 8),
                        (int32_t)getLinePosValOrText(gSimLine, 9)});
        simSetFrameName(from, "Click");
        count++;
    }
    return count;
}

void copyProgress(int64_t done, int64_t total)
{
    if (total > 0) gProgressDecaPercent = 100 + (int)(done * 850 / total);
}

// Every usable click copied to the frames that look the same, all lines
// together so that every frame is rebuilt once rather than once a line.
void copyClicks(FILE* f, int count)
{
    std::vector<std::string> lines;
    lines.reserve((size_t)count);
    rewindScript(f);
    while (simReadLine(f, gSimLine, sizeof gSimLine)) {
        if (!isStatement(gSimLine, "Click") || !usableClick(gSimLine)) continue;
        lines.push_back(gSimLine);
        printf(" %d of %d\n", (int)lines.size(), count);
    }
    std::vector<const char*> texts;
    texts.reserve(lines.size());
    for (const std::string& line : lines) texts.push_back(line.c_str());
    applyFullSimClicksForLines(texts.data(), (int)texts.size(), gSimFrameMap, copyProgress);
    if (!texts.empty()) gProgressDecaPercent = 950;
}

// A note's text: the text after the fourth comma up to the line end or the first
// byte the script does not carry (controls, non-ASCII), backquotes back to
// line feeds, at most what a text slot holds.
void readNoteText(const char* line, char* out)
{
    const char* p = line;
    for (int commas = 0; commas < 4; p++) {
        if ((unsigned char)*p < 16) {
            out[0] = 0;
            return;
        }
        if (*p == ',') commas++;
    }
    int n = 0;
    for (; n < DEMO_TEXT_MAXLEN; n++, p++) {
        const unsigned char c = (unsigned char)*p;
        if (c < 16 || c >= 128) break;
        out[n] = c == '`' ? '\n' : (char)c;
    }
    out[n] = 0;
}

void addNotes(FILE* f)
{
    char text[DEMO_TEXT_BYTES];
    rewindScript(f);
    while (simReadLine(f, gSimLine, sizeof gSimLine)) {
        if (!isStatement(gSimLine, "Note")) continue;
        const int frame = indexOf(getLinePosValOrText(gSimLine, 1));
        if (frame < 0) continue;
        FrameRecord& fr = gFrameData[frame];
        fr.noteX = getLinePosValOrText(gSimLine, 2);
        fr.noteY = getLinePosValOrText(gSimLine, 3);
        readNoteText(gSimLine, text);
        // A second note for the same frame replaces the first, whose slot
        // nothing else uses.
        if (fr.noteText >= DEMO_TEXT_FIRST) demoDeleteTextValue((int)fr.noteText);
        const int slot = demoStoreNewTextValue(text);
        fr.noteText = slot > 0 ? slot : 0;
    }
}

// A frame left without any instruction waits briefly and goes on.
void fillWaits()
{
    static unsigned char hasInstruction[DEMO_MAX_FRAMES];
    memset(hasInstruction, 0, sizeof hasInstruction);
    for (int r = 0; r < gInstrCount; r++) {
        putchar('.');
        const int frame = gInstrData[r].frame;
        if (frame >= 0 && frame < gFrameCount) hasInstruction[frame] = 1;
    }
    for (int f = 0; f < gFrameCount; f++)
        if (!hasInstruction[f]) addInstruction({f, -1, 'T', 999, 0, 0, 0});
}

}  // namespace

bool simSetFrameName(int frame, const char* text)
{
    char old[DEMO_TEXT_BYTES];
    const int64_t slot = gFrameData[frame].nameText;
    if (slot >= DEMO_TEXT_FIRST && slot <= DEMO_TEXT_LAST && slot != gHeaderData[0] &&
        demoGetTextValue((int)slot, old) == 0)
        return demoUpdateTextValue((int)slot, text) == slot;
    const int fresh = demoStoreNewTextValue(text);
    if (fresh <= 0) return false;
    gFrameData[frame].nameText = fresh;
    return true;
}

void doFullSim1()
{
    printf("FFSS");
    gProgressDecaPercent = 0;
    char path[PAL_PATH_MAX];
    FILE* f = simScriptPath(path, sizeof path) == 0 ? fopen(path, "rb") : nullptr;
    if (!f) importFailed("Unexpected DoFullSim002");
    const bool read = simReadLine(f, gSimLine, sizeof gSimLine);
    const int64_t firstFrame = getLinePosValOrText(gSimLine, 1);
    if (!read || !isStatement(gSimLine, "FirstFrame") || !inRange(firstFrame)) {
        fclose(f);
        importFailed("Unexpected DoFullSim004");
    }
    // The first frame has no record in the recording: there is no demo to
    // build from this script.
    const int64_t records = countRecords();
    if (records >= 0 && firstFrame >= records) {
        fclose(f);
        importFailed("Unexpected DoFullSim004");
    }
    if (!markFrames(f, firstFrame, records)) {
        fclose(f);
        return refuse();
    }
    gProgressDecaPercent = 20;

    removeNotes();
    rebuildFrameTable();
    if (gSimFrameMap[firstFrame] < 0) {
        fclose(f);
        importFailed("Unexpected DoFullSim004");
    }
    // A recording that could not be counted may still lack a marked frame:
    // the demo is read back from its file, which nothing has changed yet.
    for (int n = 0; n < kNumbers; n++) {
        if (!gSimMarked[n] || gSimFrameMap[n] >= 0) continue;
        fclose(f);
        setRefusal(kNotRecorded, n, " is not in the demo's recording");
        syncFileAndMem(SFAM_LOAD);
        return refuse();
    }
    nameAllWait();
    gProgressDecaPercent = 100;

    gInstrCount = 0;
    addTimers(f);
    const int clicks = addClicks(f);
    copyClicks(f, clicks);
    addNotes(f);
    fclose(f);
    fillWaits();
    gProgressDecaPercent = 990;
    // A save that failed has said so; the demo start screen then shows the
    // demo as it is on disk.
    gProgressDecaPercent =
        demoSaveCurrent("Nothing of the import was kept: free some space on the disk and import "
                        "again.") == 1
            ? 1000
            : SIM_REFUSED;
}
