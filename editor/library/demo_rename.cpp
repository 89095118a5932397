// Renaming a demo: the new name passes the name rules and must be free, then
// the old folder moves to the new name in one step and the three demo files
// inside it take the new name. Moving the folder rather than its entries one
// by one means no step can leave the demo split between two folders; the
// folder's move is the point of no return, and a folder whose files still
// carry the old name is renamed on at the next start-up (libRepairDemoFolder).
#include <sys/stat.h>

#include <cstdio>

#include "editor/library/actions.h"
#include "editor/library/library_files.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "platform/pal.h"

namespace {

const char* const kExts[3] = {".DMW", ".DMD", ".DMR"};

bool filePath(char* out, const char* folder, const char* name, const char* ext)
{
    int n = snprintf(out, DEMO_PATH_BYTES, "%s/%s%s", folder, name, ext);
    return n >= 0 && n < DEMO_PATH_BYTES;
}

// Puts the demo files renamed so far back under the old name and the folder
// back in its place; false when any of that failed. The folder moves back
// only with every file back: a folder holding the files of one other name
// is what the start-up sets right, whichever name it has.
bool undoRename(const char* oldFolder, const char* newFolder, const char* oldName,
                const char* newName, int renamed)
{
    bool back = true;
    char from[DEMO_PATH_BYTES], to[DEMO_PATH_BYTES];
    for (int k = 0; k < renamed; k++)
        if (!filePath(from, newFolder, newName, kExts[k]) ||
            !filePath(to, newFolder, oldName, kExts[k]) ||
            (rename(from, to) != 0 && libPathExists(from)))
            back = false;
    return back && rename(newFolder, oldFolder) == 0;
}

}  // namespace

int renameCurrentDemo(const char* newName)
{
    char oldName[DEMO_PATH_BYTES];
    snprintf(oldName, sizeof oldName, "%s", gCurrDemoName);
    // The name is only checked, not taken by a folder made first: the one
    // rename below takes it, so no end of the editor can leave it taken by
    // an empty folder.
    if (!libCheckNewDemoName(newName)) return 0;

    char oldFolder[DEMO_PATH_BYTES], newFolder[DEMO_PATH_BYTES];
    struct stat st;
    // The old folder must be a demo folder of its own: never a path built
    // from something that is not a demo name, never a link to elsewhere.
    if (validateDemoNameString(oldName, 0) != 1 || !libDemoFolder(oldFolder, oldName)) return 0;
    if (lstat(oldFolder, &st) != 0 || !S_ISDIR(st.st_mode)) {
        pal_Alert(0, "Unknown Error", "Cannot rename the Demo");
        return 0;
    }
    // rename() refuses a folder of the new name that holds anything, should
    // one have appeared since the check.
    if (!libDemoFolder(newFolder, newName) || rename(oldFolder, newFolder) != 0) {
        pal_Alert(0, "Unknown Error", "Cannot rename the Demo");
        return 0;
    }

    char from[DEMO_PATH_BYTES], to[DEMO_PATH_BYTES];
    for (int k = 0; k < 3; k++) {
        if (!filePath(from, newFolder, oldName, kExts[k]) ||
            !filePath(to, newFolder, newName, kExts[k]) ||
            (rename(from, to) != 0 && libPathExists(from))) {
            if (undoRename(oldFolder, newFolder, oldName, newName, k)) {
                pal_Alert(0, "Unknown Error", "Cannot rename the Demo's files");
                return 0;
            }
            char text[2 * DEMO_PATH_BYTES + 160];
            snprintf(text, sizeof text,
                     "Cannot rename the Demo's files, nor put them back: the Demo is in the folder "
                     "'%.200s' and its files are set right when Vantorile starts again",
                     newName);
            pal_Alert(0, "Unknown Error", text);
            return 0;
        }
    }
    return 1;
}
