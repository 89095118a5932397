// The unwrapping worker: reads the package name and the frame size from the
// payload behind this program, writes the outputs, and reports on the
// console. The window learns of the end only through gUnwrapFinished.
#include <cstdio>
#include <cstring>

#include "engine/demo_model.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "unwrapper/unwrapper.h"

namespace {

// The table holds 32-bit values; a frame size that large is refused by the
// expander anyway, so keeping it within an int loses nothing.
int tableSize(int n)
{
    int64_t v = getLongLongValue(n);
    return v > 1000000 ? 1000000 : (int)v;
}

// The package the pieces will make must agree with its own header: the
// header piece as long as the header says, the row references and the flow
// data the sizes it gives, the crop the wrap table's, and the stack
// expanding to the rows it counts. Checked before any output is written,
// since a package that disagrees plays frames stitched from other rows.
void checkPackagePieces()
{
    const int64_t head = getLongLongValue(0), lines = getLongLongValue(1);
    const int64_t stack = getLongLongValue(2), flow = getLongLongValue(3);
    // Read before the file below is open: a failing read ends the program.
    const int64_t width = getLongLongValue(14), height = getLongLongValue(15);
    FILE* f = fopen(gpal_ExePath, "rb");
    if (!f) pkgFatal("Unwrap Fail", "Unwrap Error 004");
    int32_t words[PKG_HEADER_ENTRIES][2];
    bool ok = head >= PKG_HEADER_FIXED && pkgReadHeaderEntries(f, gWrapStart + WRAP_HEAD_LEN, words);
    ok = ok && (int64_t)words[0][1] + 10 == head && words[1][1] == lines && words[3][1] == flow &&
         words[19][0] == width && words[19][1] == height &&
         pkgCheckHeaderLayout(words, head + lines + (int64_t)words[2][1] + flow) == PKG_LAYOUT_OK;
    int64_t rows = 0;
    if (ok && stack > 0)
        ok = pkgSeek(f, gWrapStart + WRAP_HEAD_LEN + head + lines, SEEK_SET) == 0 &&
             lineStackCountRows(f, stack, words[19][0], &rows) == LS_OK &&
             rows * words[19][0] * 3 == (int64_t)words[2][1];
    else if (ok)
        ok = words[2][1] == 0;
    fclose(f);
    if (!ok) pkgFatal("Bad File Format", "Unwrap Error 032");
}

}  // namespace

void doUnwrap()
{
    setWrapStart();
    // Read into a buffer of our own first: the window draws gPackageName
    // only once gUnwrapNameKnown says it is complete.
    char name[WRAP_NAME_MAX + 1];
    getTrailingString(name);
    memcpy(gPackageName, name, strlen(name) + 1);
    gUnwrapNameKnown = 1;
    gCropSize[0] = 0;
    gCropSize[1] = 0;
    gCropSize[2] = tableSize(14);
    gCropSize[3] = tableSize(15);

    checkPackagePieces();
    printf("\n\nVantorile is Creating the Demo - please wait...");
    fflush(stdout);
    makeSingleFilePackage();
    printf("\r%62s", "");
    fflush(stdout);
    printf("\n\n'%s' is ready to present", name);
    fflush(stdout);

    gCurrProgress = 100;
    gUnwrapFinished = 1;
}
