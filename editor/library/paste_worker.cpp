// The paste worker: checks the form's frame numbers and new name, then cuts
// the target's head, the source's section and the target's tail into
// temporary demos and combines them into the new demo. The target and the
// source are only read; the temporary demos, each named by the paste's
// record, are removed at the end, and the record last.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "editor/edit/step_edits_tables.h"
#include "editor/editor_globals.h"
#include "editor/library/lib_op.h"
#include "editor/library/library.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/recording.h"
#include "platform/pal.h"

std::atomic<int> gPcropCombineProgress[2];

namespace {

struct LoadedDemo {
    int first, last;       // frame numbers of the first and last table entries
    int crop[4];
};

void trace(const char* text)
{
    fputs(text, stdout);
    fflush(stdout);
}

int clampInt(int64_t v)
{
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : (int)v);
}

// A demo that cannot be loaded, or holds no frame, could not be cut either:
// it fails here as the cut would.
LoadedDemo loadForPaste(const char* name)
{
    if (validateDemoNameString(name, 0) != 1) libFatal("Fatal", "Unexpected Err dpc002");
    libLoadDemo(name, "Unexpected Err dpc002");
    if (gFrameCount < 1) libFatal("Fatal", "Unexpected Err dpc002");
    LoadedDemo d;
    d.first = clampInt(gFrameData[0].frameNumber);
    d.last = clampInt(gFrameData[gFrameCount - 1].frameNumber);
    libReadCrop(d.crop);
    return d;
}

void fail(int code, const char* header, const char* text)
{
    if (header) pal_Alert(0, header, text);
    gPcropCombineProgress[0] = code;
}

void phase(int n)
{
    gPcropCombineProgress[1] = 0;
    gPcropCombineProgress[0] = n;
    char line[32];
    snprintf(line, sizeof line, "\n  PCRP0=%d", n);
    trace(line);
}

// The cut of the section stops the program on a range end that is not a
// visible frame, after the head is already written: refused here instead,
// while nothing is.
bool sectionEndsVisible(int from, int to, const char* source, char* line, int size)
{
    const bool fromShown = editVisibleFrame(from) >= 0, toShown = editVisibleFrame(to) >= 0;
    if (fromShown && toShown) return true;
    if (!fromShown && !toShown && from != to)
        snprintf(line, size, "from Frame# %d and to Frame# %d are not visible frames of '%.300s'",
                 from, to, source);
    else
        snprintf(line, size, "%s Frame# %d is not a visible frame of '%.300s'",
                 fromShown ? "to" : "from", fromShown ? to : from, source);
    return false;
}

// The name of one of the paste's temporary demos, as its record lists it.
void tempName(OwnName kind, char* out, size_t size)
{
    if (!ownNameText(kind, nullptr, libOpRecord()->id, out, size))
        libFatal("Exiting...", "Unexpected Err dpc002");
}

}  // namespace

void doPasteDemoSection()
{
    char source[PAL_TEXTHOLDER], newName[PAL_TEXTHOLDER], target[DEMO_PATH_BYTES];
    pal_GetMarkedTextEditBounded("PasteFromDemoStoreBox", source, sizeof source);
    pal_GetMarkedTextEditBounded("NewDemoNameEditBox", newName, sizeof newName);
    const int after = libFieldNumber("ToFollowFrameEditBox");
    const int from = libFieldNumber("FromFromFrameEditBox");
    const int to = libFieldNumber("FromToFrameEditBox");
    snprintf(target, sizeof target, "%s", gCurrDemoName);
    recDemoFilePath(gCurrRecName, target, ".DMR");
    char line[3 * PAL_TEXTHOLDER];
    snprintf(line, sizeof line, "\nPaste '%.300s' from %d to %d into '%.300s' after %d\n", source,
             from, to, target, after);
    trace(line);
    trace("\nPaste 1 ");

    LoadedDemo t = loadForPaste(target);
    int afterIndex = -1;
    for (int i = 0; i < gFrameCount && afterIndex < 0; i++)
        if (gFrameData[i].frameNumber == after) afterIndex = i;
    if (afterIndex < 0) {
        snprintf(line, sizeof line, "unknown: %d", after);
        return fail(-1, "Unknown", line);
    }
    const int tailStart =
        afterIndex + 1 < gFrameCount ? clampInt(gFrameData[afterIndex + 1].frameNumber) : -1;

    trace("\nPaste 2 ");
    LoadedDemo s = loadForPaste(source);
    if (from < s.first || from > s.last) {
        snprintf(line, sizeof line, "from Frame# must be between %d and %d, inclusive", s.first,
                 s.last);
        return fail(-4, "bad Frame#", line);
    }
    if (to < s.first || to > s.last) {
        snprintf(line, sizeof line, "to Frame# must be between %d and %d, inclusive", s.first,
                 s.last);
        return fail(-6, "bad Frame#", line);
    }
    if (to < from)
        return fail(-8, "bad Frame#", "to Frame# must be equal to or greater than from Frame#");
    if (!sectionEndsVisible(from, to, source, line, sizeof line))
        return fail(PASTE_ERR_HIDDEN_FRAME, "bad Frame#", line);
    if (validateDemoNameString(newName, 1) != 1) return fail(-10, nullptr, nullptr);
    // The paste's record before anything is made; a name it makes that is
    // taken may be the author's: the name is refused, nothing removed.
    // Whether the new demo can be made is tried on its staging folder, made
    // and removed again under the record.
    char folder[DEMO_PATH_BYTES], staging[DEMO_PATH_BYTES];
    snprintf(line, sizeof line, "cannot create '%s'", newName);
    if (!libDemoFolder(folder, newName) || libPathExists(folder) ||
        !libStagingFolder(staging, newName))
        return fail(-12, "bad name", line);
    const char* keys[2] = {newName, source};
    if (libOpBegin(OWN_OP_PASTE, keys) != 1) return fail(-12, "bad name", line);
    if (mkdir(staging, 0777) != 0 || rmdir(staging) != 0) {
        if (!libOpUndo()) snprintf(line, sizeof line, "cannot create '%s'%s", newName, LIB_OP_LEFT_TEXT);
        return fail(-12, "bad name", line);
    }
    // The combines refuse demos of two sizes only after all the cutting; the
    // list offered only matching demos, so this is the same refusal, early.
    if (s.crop[2] != t.crop[2] || s.crop[3] != t.crop[3])
        libFatal("Fatal", "Unexpected Err cds004b");

    gPcropCombineProgress[1] = 1;
    gPcropCombineProgress[0] = 1;
    trace("\nPaste 3 ");

    char temp[4][OWN_ID_BYTES + 16];
    const OwnName kinds[4] = {OWN_NAME_PASTE_TEMP, OWN_NAME_PASTE_SECTION, OWN_NAME_PASTE_TAIL,
                              OWN_NAME_PASTE_JOIN};
    for (int k = 0; k < 4; k++) tempName(kinds[k], temp[k], sizeof temp[k]);
    const char* head = temp[0];
    const char* section = temp[1];
    const char* tail = temp[2];
    const char* headSection = temp[3];
    const PalRect tCrop = {t.crop[0], t.crop[1], t.crop[2], t.crop[3]};
    const PalRect sCrop = {s.crop[0], s.crop[1], s.crop[2], s.crop[3]};

    phase(2);
    doPCrop(target, head, &tCrop, t.first, after, 1);
    phase(3);
    doPCrop(source, section, &sCrop, from, to, 1);
    phase(4);
    if (after < t.last && tailStart >= 0) {
        doPCrop(target, tail, &tCrop, tailStart, t.last, 1);
        phase(5);
        combineDemos(head, section, headSection, 1);
        combineDemos(headSection, tail, newName, 1);
    } else {
        phase(5);
        combineDemos(head, section, newName, 1);
    }
    // The new demo is whole in place; the record goes once the temporary
    // demos are gone, or stays for the next start-up to remove them.
    bool left = false;
    for (int k = 0; k < 4; k++) {
        char path[DEMO_PATH_BYTES];
        if (!libDemoFolder(path, temp[k]) || libRemoveEntry(path) != 1) left = true;
    }
    if (left) {
        snprintf(line, sizeof line, "'%.300s' is made.%s", newName, LIB_OP_LEFT_TEXT);
        pal_Alert(0, "Paste", line);
        libOpLeave();
    } else {
        libOpEnd();
    }
    gPcropCombineProgress[0] = 99;
}
