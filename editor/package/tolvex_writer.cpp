// Writing the Tolvex script and its row stack from the loaded demo and the
// row pool that the packaging preparation left in the demo's folder. The two
// files are one pair (engine/own_pair.h): the script, which the player opens
// first, is its gate, so that a player never finds a new script beside an
// earlier stack, nor half of either, whatever ends the writing.
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/package/tolvex.h"
#include "engine/demo_model.h"
#include "engine/own_pair.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const char* const kHead[] = {
    "",
    "SplashText",
    "030",
    "040 Tolvex Demo converted from Vantorile",
    "030",
    "EndSplashText",
    "",
    "WindowText \"Tolvex Demo Simulation\"",
    "xWindowIconSm 006,008,023",
    "",
    "WindowRoundingStyle=1",
    "xCoverTaskBarOk",
    "ScreenFill=0",
    "",
    "HelpOn",
    "xNotesOff",
    "",
    "xNotesFont \"Trebuchet MS\"",
    "xNotesFontSize=20",
    "",
    "xNotesBackColor=C8FFC8",
    "xNotesTextColor=202020",
    "",
    "HomeFrame \"000000\"",
    "TitleBarHeight 30",
    "CloseRightEdge 30",
    "",
    "",
    "",
};

const char* wordOf(int type)
{
    switch (type) {
    case 'T': return "Timer ";
    case 'K': return "KeyDown ";
    case 'L': return "LeftClick ";
    case 'M': return "MouseOver ";
    case 'E': return "ExitRect ";
    case 'R': return "RightClick ";
    case 'U': return "UpClick ";
    default: return "";
    }
}

bool hasRectangle(int type)
{
    return type == 'L' || type == 'M' || type == 'E' || type == 'R' || type == 'U';
}

// The files of one run, so that a failure can close and remove what it made.
struct Run {
    char folder[PAL_PATH_MAX];
    char flowPath[PAL_PATH_MAX], flowTmp[OWN_FOLDER_BYTES * 2];
    char stackPath[PAL_PATH_MAX], stackTmp[OWN_FOLDER_BYTES * 2];
    char linesPath[PAL_PATH_MAX], poolPath[PAL_PATH_MAX], flowDataPath[PAL_PATH_MAX];
    OwnRecord pair;
    bool begun = false;
    FILE* flow = nullptr;
    FILE* lines = nullptr;
    FILE* stack = nullptr;
    FILE* pool = nullptr;
};

Run gRun;

// Even putting the earlier pair back failed: the player finds no script
// until the next start sets the pair right, and the alert says so.
[[noreturn]] void pairLeft(const char* header, const char* path)
{
    static char body[PAL_PATH_MAX + 160];
    snprintf(body, sizeof body, "%s\nDemoFlow.txt and DemoStack.qtk are set right when Vantorile starts again.",
             path);
    pkgFatal(header, body);
}

[[noreturn]] void fail(const char* header, const char* path)
{
    FILE** files[] = {&gRun.flow, &gRun.lines, &gRun.stack, &gRun.pool};
    for (FILE** f : files) {
        if (*f) fclose(*f);
        *f = nullptr;
    }
    if (gRun.begun && ownPairAbandon(&gRun.pair) == OWN_PAIR_LEFT) pairLeft(header, path);
    pkgFatal(header, path);
}

bool makePaths()
{
    return pkgDemoFolderFile(gRun.folder, PAL_PATH_MAX, "") == 0 &&
           pkgDemoFolderFile(gRun.flowPath, PAL_PATH_MAX, "DemoFlow.txt") == 0 &&
           pkgDemoFolderFile(gRun.stackPath, PAL_PATH_MAX, "DemoStack.qtk") == 0 &&
           pkgDemoFolderFile(gRun.linesPath, PAL_PATH_MAX, "tmpLinesDat.tmp") == 0 &&
           pkgDemoFolderFile(gRun.poolPath, PAL_PATH_MAX, "tmpStackDat.tmp") == 0 &&
           pkgDemoFolderFile(gRun.flowDataPath, PAL_PATH_MAX, "tmpFlowDat.tmp") == 0;
}

void putLine(const char* text)
{
    fputs(text, gRun.flow);
    fputs("\r\n", gRun.flow);
}

// Each frame's instructions in table order, found without scanning the
// whole table once per frame: order[first[f] .. first[f + 1]) are frame f's.
void groupInstructions(std::vector<int>* first, std::vector<int>* order)
{
    const int N = gFrameCount;
    first->assign((size_t)N + 1, 0);
    for (int i = 0; i < gInstrCount; i++) {
        int f = gInstrData[i].frame;
        if (f >= 0 && f < N) (*first)[(size_t)f + 1]++;
    }
    for (int f = 0; f < N; f++) (*first)[(size_t)f + 1] += (*first)[(size_t)f];
    order->assign((size_t)(*first)[(size_t)N], 0);
    std::vector<int> next(first->begin(), first->end() - 1);
    for (int i = 0; i < gInstrCount; i++) {
        int f = gInstrData[i].frame;
        if (f >= 0 && f < N) (*order)[(size_t)next[(size_t)f]++] = i;
    }
}

void putInstruction(const InstrRecord& in)
{
    if (in.target == -1) fputs("  \">\" ", gRun.flow);
    else fprintf(gRun.flow, "  \"%06lld\" ", (long long)in.target * 10);
    fputs(wordOf(in.type), gRun.flow);
    if (hasRectangle(in.type)) {
        const long long cx = gCropSize[0], cy = gCropSize[1];
        fprintf(gRun.flow, "%lld,%lld,%lld,%lld", in.left - cx, in.top - cy, in.right - cx, in.bottom - cy);
    } else {
        fprintf(gRun.flow, "%ld", (long)in.left);
    }
    fputs("\r\n", gRun.flow);
}

void putNote(const FrameRecord& fr)
{
    static char text[DEMO_TEXT_BYTES];
    static char out[TOLVEX_NOTE_BYTES];
    const int64_t slot = fr.noteText;
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST) return;
    if (demoGetTextValue((int)slot, text) != 0 || text[0] == 0) return;
    int n = tolvexNoteText(text, out);
    fputs("#\r\n", gRun.flow);
    fwrite(out, 1, (size_t)n, gRun.flow);
    fputs("\r\n", gRun.flow);
}

void writeFlow(int H)
{
    if ((gRun.flow = fopen(gRun.flowTmp, "wbx")) == nullptr) fail("NoRead TXF-002", gRun.flowPath);
    setvbuf(gRun.flow, nullptr, _IOFBF, 1 << 16);
    for (const char* line : kHead) putLine(line);
    gProgressDecaPercent = 10;

    if ((gRun.lines = fopen(gRun.linesPath, "rb")) == nullptr) fail("NoRead TXF-004", gRun.linesPath);
    std::vector<unsigned char> rows((size_t)H * 3);
    std::vector<char> rowLine((size_t)H * 4 + 4);
    std::vector<int> first, order;
    groupInstructions(&first, &order);
    for (int f = 0; f < gFrameCount; f++) {
        fprintf(gRun.flow, "~%06lld\r\n", (long long)f * 10);
        // A pointer table shorter than the demo is not the one made for it.
        if (fread(rows.data(), 1, rows.size(), gRun.lines) != rows.size()) fail("NoRead TXF-004", gRun.linesPath);
        char* p = rowLine.data();
        *p++ = '$';
        for (int y = 0; y < H; y++, p += 4) tolvexRowGroup(pkgGetBE24(&rows[(size_t)y * 3]), p);
        *p++ = '\r';
        *p++ = '\n';
        fwrite(rowLine.data(), 1, (size_t)(p - rowLine.data()), gRun.flow);
        for (int k = first[(size_t)f]; k < first[(size_t)f + 1]; k++) putInstruction(gInstrData[order[(size_t)k]]);
        putNote(gFrameData[f]);
    }
    fclose(gRun.lines);
    gRun.lines = nullptr;
    fputs("#\r\nEnd of Demo\r\n# -99\r\n", gRun.flow);
    gProgressDecaPercent = 200;
    bool bad = ferror(gRun.flow) != 0 || pal_SyncStream(gRun.flow) != 1;
    if (fclose(gRun.flow) != 0) bad = true;
    gRun.flow = nullptr;
    if (bad) fail("NoWrite TXF-006", gRun.flowPath);
}

// Into the stack's file, made before the script's.
void writeStack(int W)
{
    const unsigned char width[2] = {(unsigned char)(W / 256), (unsigned char)(W % 256)};
    fwrite(width, 1, 2, gRun.stack);
    if ((gRun.pool = fopen(gRun.poolPath, "rb")) == nullptr) fail("NoRead TXF-014", gRun.poolPath);
    // A stack that reads shorter than it is would lose the rows the script
    // names last: the copy must come to the size the file has.
    int64_t size = -1;
    if (pkgSeek(gRun.pool, 0, SEEK_END) == 0) size = pkgTell(gRun.pool);
    if (size < 0 || pkgSeek(gRun.pool, 0, SEEK_SET) != 0) fail("NoRead TXF-014", gRun.poolPath);
    std::vector<unsigned char> chunk(TOLVEX_STACK_CHUNK);
    int64_t copied = 0;
    for (;;) {
        size_t n = fread(chunk.data(), 1, chunk.size(), gRun.pool);
        if (n > 0 && fwrite(chunk.data(), 1, n, gRun.stack) != n) fail("NoWrite TXF-016", gRun.stackPath);
        copied += (int64_t)n;
        if (n > 0 && gProgressDecaPercent <= 996) gProgressDecaPercent += 3;
        if (n < chunk.size()) break;
    }
    if (ferror(gRun.pool) || copied != size) fail("NoRead TXF-014", gRun.poolPath);
    fclose(gRun.pool);
    gRun.pool = nullptr;
    bool bad = ferror(gRun.stack) != 0 || pal_SyncStream(gRun.stack) != 1;
    if (fclose(gRun.stack) != 0) bad = true;
    gRun.stack = nullptr;
    if (bad) fail("NoWrite TXF-016", gRun.stackPath);
}

}  // namespace

void tolvexRowGroup(uint32_t n, char out[4])
{
    out[0] = (char)(43 + n / 512000);
    out[1] = (char)(43 + n % 512000 / 6400);
    out[2] = (char)(43 + n % 6400 / 80);
    out[3] = (char)(43 + n % 80);
}

int tolvexNoteText(const char* note, char* out)
{
    size_t len = strlen(note);
    if (len > DEMO_TEXT_BYTES - 1) len = DEMO_TEXT_BYTES - 1;
    while (len > 0 && (unsigned char)note[len - 1] <= 14) len--;
    int n = 0;
    bool lineStart = true;
    for (size_t i = 0; i < len; i++) {
        const char c = note[i];
        if (c == '\r' || c == '\n') {
            // CR LF, a lone LF and a lone CR all end one line.
            if (c == '\r' && i + 1 < len && note[i + 1] == '\n') i++;
            out[n++] = '\r';
            out[n++] = '\n';
            lineStart = true;
            continue;
        }
        if (lineStart && (c == '~' || c == '#')) out[n++] = ' ';
        lineStart = false;
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}

void writeTolvexFrames()
{
    gRun = Run();
    const int W = gCropSize[2], H = gCropSize[3];
    if (!makePaths()) fail("NoRead TXF-002", "DemoFlow.txt");
    // The preparation refuses crops outside these limits, so a table made
    // for another crop is all this can catch.
    if (W < 1 || W > 65535 || H < 1 || H > POOL_MAX_HEIGHT) fail("NoRead TXF-004", gRun.linesPath);

    // A replacing that an end of the editor cut short is set right first;
    // a name the replacing makes that stands without a record is the
    // author's, and the script is not made.
    if (ownPairFinishAll(gRun.folder) != 0 ||
        ownPairBegin(&gRun.pair, gRun.folder, "DemoFlow.txt", "DemoStack.qtk") != 1)
        fail("NoRead TXF-002", gRun.flowPath);
    gRun.begun = true;
    if (!ownPairNewPath(&gRun.pair, OWN_PAIR_GATE, gRun.flowTmp, sizeof gRun.flowTmp) ||
        !ownPairNewPath(&gRun.pair, OWN_PAIR_PARTNER, gRun.stackTmp, sizeof gRun.stackTmp))
        fail("NoRead TXF-002", gRun.flowPath);
    if ((gRun.stack = fopen(gRun.stackTmp, "wbx")) == nullptr) fail("NoRead TXF-012", gRun.stackPath);
    writeFlow(H);
    writeStack(W);
    gRun.begun = false;
    const int placed = ownPairCommit(&gRun.pair);
    if (placed == OWN_PAIR_LEFT) pairLeft("NoWrite TXF-006", gRun.flowPath);
    if (placed != OWN_PAIR_NEW) fail("NoWrite TXF-006", gRun.flowPath);

    remove(gRun.linesPath);
    remove(gRun.poolPath);
    remove(gRun.flowDataPath);
    gProgressDecaPercent = 1000;
}
