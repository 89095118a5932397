// Renaming a demo: the new name passes the name rules and must be free, then
// a record of the rename is written, the old folder moves to the new name in
// one step and the three demo files inside it take the new name. Moving the
// folder rather than its entries one by one means no step can leave the demo
// split between two folders; the record lets the next start finish a rename
// ended after the folder's move (recoverRename), and nothing else is ever
// renamed on a guess.
#include <sys/stat.h>

#include <cstdio>

#include "editor/library/actions.h"
#include "editor/library/library_files.h"
#include "editor/library/recover.h"
#include "engine/demo_model.h"
#include "engine/demo_name.h"
#include "engine/own_record.h"
#include "platform/pal.h"

namespace {

const char* const kExts[3] = {".DMW", ".DMD", ".DMR"};

bool filePath(char* out, const char* folder, const char* name, const char* ext)
{
    int n = snprintf(out, DEMO_PATH_BYTES, "%s/%s%s", folder, name, ext);
    return n >= 0 && n < DEMO_PATH_BYTES;
}

// Renames the demo's file of ext in folder from one name to the other, only
// where nothing stands; a file that is not there is no demo file to rename.
bool renameFile(const char* folder, const char* from, const char* to, const char* ext)
{
    char a[DEMO_PATH_BYTES], b[DEMO_PATH_BYTES];
    if (!filePath(a, folder, from, ext) || !filePath(b, folder, to, ext)) return false;
    return !libPathExists(a) || pal_RenameNoReplace(a, b) == 1;
}

// Puts the files renamed so far back under the old name and the folder back
// in its place; true when the demo is whole under its old name again. The
// folder moves back only with every file back: a folder holding the old
// name's files at the new name is what the record lets the next start
// finish.
bool undoRename(const char* oldFolder, const char* newFolder, const char* oldName,
                const char* newName, int renamed)
{
    bool back = true;
    for (int k = 0; k < renamed; k++)
        if (!renameFile(newFolder, newName, oldName, kExts[k])) back = false;
    if (!back || pal_RenameNoReplace(newFolder, oldFolder) != 1) return false;
    pal_SyncPath(gDemoFilePath);
    return true;
}

void alertLeftHalf(const char* newName)
{
    char text[DEMO_PATH_BYTES + 200];
    snprintf(text, sizeof text,
             "Cannot rename the Demo's files, nor put them back: the Demo is in the folder "
             "'%.200s' and its files are set right when Vantorile starts again",
             newName);
    pal_Alert(0, "Unknown Error", text);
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
    if (validateDemoNameString(oldName, 0) != 1 || !libDemoFolder(oldFolder, oldName) ||
        lstat(oldFolder, &st) != 0 || !S_ISDIR(st.st_mode) || !libDemoFolder(newFolder, newName))
        return 0;

    OwnRecord record;
    const char* keys[2] = {oldName, newName};
    const int begun = ownRecordBegin(&record, gDemoFilePath, OWN_OP_RENAME, keys);
    if (begun == 0) {
        // The new name was taken since the check: whatever stands there is
        // the author's.
        pal_Alert(0, "Demo Exists", "A Demo of the same name already exists");
        return 0;
    }
    const int moved = begun == 1 ? pal_RenameNoReplace(oldFolder, newFolder) : -1;
    // The folder's new name reaches the disk before any file inside it is
    // renamed: the next start then always finds the folder where the files
    // say it is.
    if (moved != 1 || pal_SyncPath(gDemoFilePath) != 1) {
        if (moved == 1 && !undoRename(oldFolder, newFolder, oldName, newName, 0)) {
            alertLeftHalf(newName);
            libHoldDemo(oldName);
            libHoldDemo(newName);
            return 0;
        }
        if (begun == 1) ownRecordEnd(&record);
        if (moved == 0)
            pal_Alert(0, "Demo Exists", "A Demo of the same name already exists");
        else
            pal_Alert(0, "Unknown Error", "Cannot rename the Demo");
        return 0;
    }

    int renamed = 0;
    while (renamed < 3 && renameFile(newFolder, oldName, newName, kExts[renamed])) renamed++;
    if (renamed < 3 || pal_SyncPath(newFolder) != 1) {
        if (!undoRename(oldFolder, newFolder, oldName, newName, renamed)) {
            // The record stays: the next start finishes the rename.
            alertLeftHalf(newName);
            libHoldDemo(oldName);
            libHoldDemo(newName);
            return 0;
        }
        ownRecordEnd(&record);
        pal_Alert(0, "Unknown Error", "Cannot rename the Demo's files");
        return 0;
    }
    ownRecordEnd(&record);
    return 1;
}
