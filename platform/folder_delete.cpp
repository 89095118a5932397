// Deleting a folder in three depths (the folder alone, with its entries, the
// whole tree) and the codes the delete answers, over the binding's listing and
// removal hooks.
#include <cstdio>
#include <cstring>

#include "platform/files_internal.h"
#include "platform/pal.h"

namespace {

enum {
    DIR_PATH_MAX = PAL_DELETE_PATH_MAX,
    DIR_ENTRY_MAX = 4096,    // an entry's full path inside the tree
};

// Delete codes besides those of the algorithm itself.
enum {
    DEL_TREE_STUCK = -5,     // a folder of the tree could not be emptied or removed
    DEL_PATH_TOO_LONG = -10,
};

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool isDotEntry(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

bool joinPath(char* out, const char* folder, const char* name)
{
    int n = snprintf(out, DIR_ENTRY_MAX, "%s/%s", folder, name);
    return n >= 0 && n < DIR_ENTRY_MAX;
}

// 0 when every entry of the folder is gone, openFailure when the folder
// cannot be opened, entryFailure at the first entry that stays.
int removeFolderEntries(const char* folder, int openFailure, int entryFailure)
{
    DIR* dir = palsys_OpenFolder(folder);
    if (!dir)
        return openFailure;
    char entry[DIR_ENTRY_MAX];
    int result = 0;
    while (struct dirent* e = readdir(dir)) {
        if (isDotEntry(e->d_name))
            continue;
        if (!joinPath(entry, folder, e->d_name)) {
            result = DEL_PATH_TOO_LONG;
            break;
        }
        if (!palsys_RemoveEntry(entry)) {
            result = entryFailure;
            break;
        }
    }
    closedir(dir);
    return result;
}

// The whole tree, deepest folder first, walking down from the top each time.
int deleteTree(const char* top)
{
    char current[DIR_ENTRY_MAX];
    char child[DIR_ENTRY_MAX];
    if (palsys_IsFolderStandIn(top))
        return palsys_RemoveEntry(top) ? 1 : -1;
    for (;;) {
        snprintf(current, sizeof current, "%s", top);
        for (;;) {
            DIR* dir = palsys_OpenFolder(current);
            if (!dir)
                return -7;
            bool found = false;
            bool tooLong = false;
            while (struct dirent* e = readdir(dir)) {
                if (isDotEntry(e->d_name))
                    continue;
                if (!joinPath(child, current, e->d_name)) {
                    tooLong = true;
                    break;
                }
                if (palsys_IsRealFolder(child)) {
                    found = true;
                    break;
                }
            }
            closedir(dir);
            if (tooLong)
                return DEL_PATH_TOO_LONG;
            if (!found)
                break;
            memcpy(current, child, sizeof current);
        }
        int emptied = removeFolderEntries(current, -6, DEL_TREE_STUCK);
        if (emptied != 0)
            return emptied;
        // A folder that stays would be found again on the next walk: stop.
        if (!palsys_RemoveFolder(current))
            return DEL_TREE_STUCK;
        if (strcmp(current, top) == 0)
            return 1;
    }
}

} // namespace

int pal_DeleteDirectory(const char* path, int mode)
{
    if (!path)
        return -1;
    size_t len = strlen(path);
    if (len >= DIR_PATH_MAX)
        return DEL_PATH_TOO_LONG;
    char folder[DIR_PATH_MAX];
    memcpy(folder, path, len + 1);
    if (len > 0 && isSeparator(folder[len - 1])) {
        if (len == 1)
            return -8;
        folder[--len] = 0;
        if (isSeparator(folder[len - 1]))
            return -9;
    }
    if (mode < 1)
        return palsys_RemoveFolder(folder) ? 1 : -1;
    if (mode == 1) {
        if (palsys_IsFolderStandIn(folder))
            return palsys_RemoveEntry(folder) ? 1 : -1;
        int emptied = removeFolderEntries(folder, -7, -1);
        if (emptied == -7 || emptied == DEL_PATH_TOO_LONG)
            return emptied;
        if (emptied != 0)
            return -1;
        return palsys_RemoveFolder(folder) ? 1 : -1;
    }
    return deleteTree(folder);
}
