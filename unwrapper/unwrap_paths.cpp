// Paths of the unwrapper: the output folder beside the program and the part
// of the output path that the final screen names.
#include <cstring>

#include "unwrapper/unwrapper.h"

namespace {

// Windows takes either separator; on the Mac a backslash is a name character.
bool isSeparator(char c, int windows)
{
    return c == '/' || (windows && c == '\\');
}

void copyPart(char* out, int size, const char* from, size_t length)
{
    if (size <= 0) return;
    if (length > (size_t)size - 1) length = (size_t)size - 1;
    memcpy(out, from, length);
    out[length] = 0;
}

}  // namespace

int unwrapOutputFolder(const char* exePath, int windows, char* out, int size)
{
    // Everything up to and with the last separator; the root when there is none.
    size_t keep = 0;
    for (size_t i = strlen(exePath); i > 0; i--)
        if (isSeparator(exePath[i - 1], windows)) {
            keep = i;
            break;
        }
    // A program started as "<folder>/./<name>": the '.' part names the folder
    // itself. A lone "./" stays, or the root would be taken for it.
    if (!windows && keep >= 3 && memcmp(exePath + keep - 3, "/./", 3) == 0) keep -= 2;
    if (keep == 0) {
        if (size < 2) return -1;
        out[0] = windows ? '\\' : '/';
        out[1] = 0;
        return 0;
    }
    if ((size_t)size < keep + 1) return -1;
    memcpy(out, exePath, keep);
    out[keep] = 0;
    return 0;
}

void unwrapShownFolder(const char* fullPath, char* out, int size)
{
    // Positions of the last three separators, nearest the end first.
    long found[3] = {-1, -1, -1};
    int count = 0;
    for (long i = (long)strlen(fullPath) - 1; i >= 0 && count < 3; i--)
        if (fullPath[i] == '/' || fullPath[i] == '\\') found[count++] = i;
    if (count == 0)
        copyPart(out, size, fullPath, strlen(fullPath));
    else if (count < 3)
        copyPart(out, size, fullPath, (size_t)found[0]);
    else
        copyPart(out, size, fullPath + found[2] + 1, (size_t)(found[0] - found[2] - 1));
}
