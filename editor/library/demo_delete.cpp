// Deleting a demo: the confirmation page, and the removal of the demo's
// folder. Only a valid demo name is ever turned into the path, so the delete
// stays inside the demo folder (an empty name or ".." can never reach Demos/
// itself or its parent), and a link in the folder's place is removed as a
// link, never followed. The folder is first moved aside to the name its
// record lists; the next start removes only that (recoverDelete).
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "editor/home/home_draw.h"
#include "editor/library/actions.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/own_record.h"
#include "platform/pal.h"

void drawDeleteConfirmPage(int width, int height)
{
    pal_UnmarkAllClickableRects();
    pal_DisableAllTimers();
    pag_FlattenColorsToGrey(0, 0, 0, width, height);
    pag_FillGradientRoundedRect(0, 160, 175, 580, 130, 0x3D455C, 0x282F3E);
    pag_DrawTextOnBuff(0, -1, 182, "Delete is permanent!  Are you sure you want to", 2, 0xFFFFFF);
    char line[DEMO_PATH_BYTES + 16];
    snprintf(line, sizeof line, "delete '%s'?", gCurrDemoName);
    pag_DrawTextOnBuff(0, -1, 210, line, 2, 0xFFFFFF);
    drawEditorButton(260, 270, 180, 25, "Yes, Delete the Demo", 1);
    drawEditorButton(460, 270, 180, 25, "No, Do NOT Delete", 1);
}

namespace {

enum { kListedMax = 12 };   // names an alert lists before "..."

void appendText(char* out, int size, const char* text)
{
    const size_t used = strlen(out);
    if (used + 1 < (size_t)size) snprintf(out + used, (size_t)size - used, "%s", text);
}

// Appends the entries under folder (prefix: their path inside the demo
// folder), folders before what they hold; counts every entry in *listed.
void listEntries(const char* folder, const char* prefix, int depth, char* out, int size, int* listed)
{
    DIR* dir = opendir(folder);
    if (!dir) return;
    // One entry past the limit is enough to say there are more.
    while (*listed <= kListedMax) {
        struct dirent* e = readdir(dir);
        if (e == nullptr) break;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        char rel[DEMO_PATH_BYTES], path[DEMO_PATH_BYTES];
        const int r = snprintf(rel, sizeof rel, "%s%s", prefix, e->d_name);
        if (r < 0 || r >= (int)sizeof rel || !libJoin(path, folder, e->d_name)) continue;
        if (++*listed <= kListedMax) {
            appendText(out, size, "\n");
            appendText(out, size, rel);
        }
        struct stat st;
        if (depth < 8 && lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
            char inner[DEMO_PATH_BYTES];
            if (snprintf(inner, sizeof inner, "%s/", rel) < (int)sizeof inner)
                listEntries(path, inner, depth + 1, out, size, listed);
        }
    }
    closedir(dir);
}

}  // namespace

namespace {

// Where a failed delete left the demo: in its own folder (as it was, or put
// back whole), or in the folder it was moved aside to.
char sLeftIn[DEMO_PATH_BYTES];

// Entries under folder, at every depth the delete goes to; -1 when a folder
// of it cannot be read.
long countEntries(const char* folder, int depth)
{
    DIR* dir = opendir(folder);
    if (!dir) return -1;
    long count = 0;
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        count++;
        char path[DEMO_PATH_BYTES];
        struct stat st;
        if (!libJoin(path, folder, e->d_name)) count = -1;
        else if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
            const long inner = depth < 64 ? countEntries(path, depth + 1) : -1;
            count = inner < 0 ? -1 : count + inner;
        }
        if (count < 0) break;
    }
    closedir(dir);
    return count;
}

}  // namespace

int deleteCurrentDemo()
{
    char folder[DEMO_PATH_BYTES];
    sLeftIn[0] = 0;
    if (validateDemoNameString(gCurrDemoName, 0) != 1 || !libDemoFolder(folder, gCurrDemoName))
        return 0;
    struct stat st;
    if (lstat(folder, &st) != 0) return 1;
    // A link in the folder's place goes in one unlink, never followed.
    if (!S_ISDIR(st.st_mode)) return libRemoveEntry(folder) == 1 ? 1 : 0;

    // The folder leaves the demo folder's list in one rename, to the name
    // its record lists: an end of the editor at any later point leaves the
    // demo deleted by the next start, never half deleted under its name.
    OwnRecord record;
    const char* keys[1] = {gCurrDemoName};
    if (ownRecordBegin(&record, gDemoFilePath, OWN_OP_DELETE, keys) != 1) return 0;
    char aside[DEMO_PATH_BYTES];
    if (!ownRecordPath(&record, OWN_NAME_DELETE_ASIDE, -1, aside, sizeof aside) ||
        pal_RenameNoReplace(folder, aside) != 1) {
        ownRecordEnd(&record);
        return 0;
    }
    // Nothing is removed before the move is on the disk: a power cut must
    // not bring back a half demo under its name.
    if (pal_SyncPath(gDemoFilePath) != 1) {
        if (pal_RenameNoReplace(aside, folder) == 1) {
            ownRecordEnd(&record);
            return 0;
        }
        snprintf(sLeftIn, sizeof sLeftIn, "%s", aside);
        return 0;
    }
    const long entries = countEntries(aside, 0);
    if (libRemoveEntry(aside) == 1) {
        pal_SyncPath(gDemoFilePath);
        ownRecordEnd(&record);
        return 1;
    }
    // When nothing could be removed the demo goes back under its name, as it
    // was, where the author sees it; a part of one stays aside under its
    // record and the next start finishes the delete, so no half demo is ever
    // left under the name.
    if (entries >= 0 && countEntries(aside, 0) == entries &&
        pal_RenameNoReplace(aside, folder) == 1) {
        pal_SyncPath(gDemoFilePath);
        ownRecordEnd(&record);
        return 0;
    }
    snprintf(sLeftIn, sizeof sLeftIn, "%s", aside);
    return 0;
}

void reportDemoLeft()
{
    char own[DEMO_PATH_BYTES];
    const bool aside = sLeftIn[0] != 0;
    const char* folder = sLeftIn;
    if (!aside) {
        if (!libDemoFolder(own, gCurrDemoName)) return;
        folder = own;
    }
    static char text[PAL_ALERTBODY];
    if (aside)
        snprintf(text, sizeof text,
                 "'%.200s' could not be deleted completely. What is left of it is in '%.300s', "
                 "which is removed when Vantorile starts again:",
                 gCurrDemoName, folder);
    else
        snprintf(text, sizeof text, "'%.200s' could not be deleted. Still in its folder '%.300s':",
                 gCurrDemoName, folder);
    int listed = 0;
    listEntries(folder, "", 0, text, (int)sizeof text - 8, &listed);
    if (listed == 0 && libPathExists(folder)) appendText(text, sizeof text, "\n(the empty folder)");
    if (listed > kListedMax) appendText(text, sizeof text, "\n...");
    pal_Alert(0, "Delete Failed", text);
    sLeftIn[0] = 0;
}
