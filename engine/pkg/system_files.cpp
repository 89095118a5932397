// Paths into the "zVantorileSystemFiles" folder beside the program. Kept
// apart from pkg_io.cpp because only the programs that define gPathToFiles
// (editor, presenter) use it.
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"

int pkgSystemFile(char* out, int size, const char* file)
{
    int n = snprintf(out, size, "%s%s/%s", gPathToFiles, "zVantorileSystemFiles", file);
    return n < 0 || n >= size ? -1 : 0;
}
