// Writing the open demo's waits, clicks and notes as a full-simulation
// script. The script is written under a temporary name and replaces an
// earlier one only once complete.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/package/simscript_screens.h"
#include "engine/demo_model.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

const char kPartSuffix[] = ".part";
// The note the abstraction gives every click frame says nothing a script
// needs to carry.
const char kStockNote[] = "Click in a red box";

[[noreturn]] void exportFailed()
{
    fflush(stdout);
    pal_Alert(1, "Exiting...", "Unexpected DoFullSim002");
    exit(0);
}

// The frame index an instruction leads to, -1 when it leads nowhere (the
// last frame's "next frame", or a target outside the table).
int targetIndex(const InstrRecord& in)
{
    int t = in.target == -1 ? in.frame + 1 : in.target;
    return t >= 0 && t < gFrameCount ? t : -1;
}

int numberOf(int frame)
{
    return (int)gFrameData[frame].frameNumber;
}

// A note is one line of the script: its line feeds travel as backquotes,
// carriage returns are left out, and other control bytes (which would end
// the note when it is read back) become blanks.
void writeNoteText(FILE* f, const char* text)
{
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p == '\n') fputc('`', f);
        else if (*p == '\r') continue;
        else if (*p < 16) fputc(' ', f);
        else fputc(*p, f);
    }
}

// Every frame's waits and clicks are written, those of frames that only a
// mouseover or a key leads to as well: leaving them out would make the
// import drop their steps without a word. The import refuses a script it
// cannot rebuild whole.
bool carried(const InstrRecord& in)
{
    return (in.type == 'T' || in.type == 'L') && targetIndex(in) >= 0;
}

void writeScript(FILE* f, const std::vector<int>& order)
{
    fprintf(f, "FirstFrame,%lld\r\n", (long long)gFrameData[0].frameNumber);
    for (int r : order) {
        const InstrRecord& in = gInstrData[r];
        const int t = targetIndex(in);
        if (in.type == 'T' && carried(in))
            fprintf(f, "Timer,%d,%d,%ld\r\n", numberOf(in.frame), numberOf(t), (long)in.left);
    }
    for (int r : order) {
        const InstrRecord& in = gInstrData[r];
        const int t = targetIndex(in);
        if (in.type != 'L' || !carried(in)) continue;
        fprintf(f, "Click,0,9999,%d,_,%d,", numberOf(t), numberOf(in.frame));
        fprintf(f, "%ld,%ld,", (long)in.left, (long)in.top);
        fprintf(f, "%ld,%ld,", (long)in.right, (long)in.bottom);
        fputs("9,9,9,9\r\n", f);
    }
    char note[DEMO_TEXT_BYTES];
    for (int i = 0; i < gFrameCount; i++) {
        const FrameRecord& fr = gFrameData[i];
        if (fr.noteText < DEMO_TEXT_FIRST || demoGetTextValue((int)fr.noteText, note) != 0) continue;
        if (note[0] == 0 || strcmp(note, kStockNote) == 0) continue;
        fprintf(f, "Note,%lld,%lld,%lld,", (long long)fr.frameNumber, (long long)fr.noteX, (long long)fr.noteY);
        writeNoteText(f, note);
        fputs("\r\n", f);
    }
}

}  // namespace

void exportFullSim1()
{
    gProgressDecaPercent = 0;
    char path[PAL_PATH_MAX];
    char temp[PAL_PATH_MAX + sizeof kPartSuffix];
    if (simScriptPath(path, sizeof path) != 0 || gFrameCount < 1) exportFailed();
    snprintf(temp, sizeof temp, "%s%s", path, kPartSuffix);
    FILE* f = fopen(temp, "wb");
    if (!f) exportFailed();

    // Instructions grouped by frame in frame order, table order kept inside
    // a frame.
    std::vector<int> order;
    order.reserve((size_t)gInstrCount);
    for (int r = 0; r < gInstrCount; r++)
        if (gInstrData[r].frame >= 0 && gInstrData[r].frame < gFrameCount) order.push_back(r);
    std::stable_sort(order.begin(), order.end(),
                     [](int a, int b) { return gInstrData[a].frame < gInstrData[b].frame; });
    writeScript(f, order);

    bool ok = fflush(f) == 0 && ferror(f) == 0;
    ok = fclose(f) == 0 && ok;
    if (!ok || !pkgReplaceFile(temp, path)) {
        remove(temp);
        exportFailed();
    }
    gProgressDecaPercent = 1000;
}
