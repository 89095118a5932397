// The HTML5 page's picture data and per-frame hotspots (see html5_data.h).
// Both block writers read the row pool files that the preparation left in
// the demo's folder; only one strip of pixels is held at a time.
#include "editor/package/html5_data.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "editor/package/html5_text.h"
#include "engine/frame_image.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "platform/pal.h"

namespace {

// One frame's LineStack row numbers, top row first.
uint32_t sFrameRows[HTML5_MAX_CROP_ROWS];

// Takes a digit of 0 to 51 and checks nothing itself; writeBase52chars refuses larger values
// before they get here. Digit 25 gives Z, 26 gives a and 51 gives z.
char base52Letter(int digit)
{
    return (char)(digit < 26 ? 'A' + digit : 'a' + (digit - 26));
}

// A strip number past the code's range is pinned to 2704, a value writeBase52chars refuses. A
// plain cast to int could instead turn a huge number into a valid but wrong strip.
void writeGroup(FILE* page, int64_t strip, int64_t row, int64_t length)
{
    writeBase52chars(strip < HTML5_BASE52_LIMIT ? (int)strip : HTML5_BASE52_LIMIT, page);
    writeBase52chars((int)row, page);
    writeBase52chars((int)length, page);
}

// A run of length rows starting at stack row first, cut wherever it crosses
// into the next strip.
void writeRun(FILE* page, int stripRows, int frame, int imageRow, int64_t first, int64_t length)
{
    while (length > 0) {
        const int64_t strip = first / stripRows;
        // Rows left in this strip from first onwards. With 2700 rows per strip, a run of 20 rows
        // from stack row 2690 has room for 10, so it becomes strip 0, row 2690, length 10 and then
        // strip 1, row 0, length 10.
        const int64_t room = (strip + 1) * stripRows - first;
        const int64_t take = length < room ? length : room;
        if (take < length) {
            // Only a console note that the run spans strips, giving the strip of its last row
            // against the current one; the split below goes on as usual.
            printf("\nEXCEPTION: %d,%d -- %ld vs. %d ", frame, imageRow,
                   (long)((first + length - 1) / stripRows), (int)strip);
        }
        writeGroup(page, strip, first % stripRows, take);
        first += take;
        length -= take;
        imageRow += (int)take;
    }
}

// U gets a box like the others, but writeWiring has no handler for it. K and T act without a box,
// and the x of a last frame must stay out of this list.
bool isHotspotType(int type)
{
    return type == 'E' || type == 'L' || type == 'M' || type == 'R' || type == 'U';
}

// All four edges must match exactly, so boxes that differ by one pixel count as two hotspots.
bool sameRect(const InstrRecord& a, const InstrRecord& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The encoder hands back the Base64 text in heap memory that this function must free. The id is p
// plus the strip's two letters, the same key the page's script builds from the first pair of each
// run.
void writeStrip(FILE* page, unsigned char* rgba, int width, int rows, int strip)
{
    char* text = nullptr;
    if (outputPNGfileOrEncode(nullptr, 1, rgba, width, rows, &text) != DEMO_PNG_OK || !text) {
        free(text);
        html5Fatal("PNGstack Fail", "Ps Error 007");
    }
    fputs("<IMG ID='p", page);
    writeBase52chars(strip, page);
    fputs("' SRC=\"data:image/png;base64,", page);
    fputs(text, page);
    fputs("\" \\>\r\n\r\n", page);
    free(text);
}

}  // namespace

// For example 60 is 1 * 52 + 8 and gives BI, while 2703 gives zz. Letters alone are written, which
// leaves the digit 0 free as the end mark of a frame.
void writeBase52chars(int value, FILE* file)
{
    if (value < 0 || value >= HTML5_BASE52_LIMIT) html5Fatal("PNGstack Fail", "wb52c Error 004");
    fputc(base52Letter(value / 52), file);
    fputc(base52Letter(value % 52), file);
}

// The file holds one 3-byte big-endian stack row number per picture row, crop height rows per
// frame, frames in order and without separators. The stripRows given here must equal the one given
// to outputImagePngData, or the runs would name the wrong strips.
void outputImageLinesData(FILE* page, int stripRows)
{
    fputs("<DIV ID='iLookup' style=\"display:none;\">", page);
    char path[PAL_PATH_MAX];
    FILE* lines = pkgDemoFolderFile(path, sizeof path, "tmpLinesDat.tmp") == 0 ? fopen(path, "rb") : nullptr;
    if (!lines) html5Fatal("PNGstack Fail", "Ps Error 002");
    const int H = gCropSize[3];
    if (H < 1 || H > HTML5_MAX_CROP_ROWS) {
        fclose(lines);
        html5Fatal("PNGstack Fail", "Ps Error 003");
    }
    unsigned char raw[3 * 256];
    for (int f = 0; f < gFrameCount; f++) {
        printf("\nFNUM:%d ", f);
        // A pointer table shorter than the frames it must describe would give
        // the page frames of the wrong height.
        for (int done = 0; done < H;) {
            // The raw buffer holds 256 row numbers, so a crop of 600 rows is read as 256, 256 and
            // 88.
            const int n = H - done < 256 ? H - done : 256;
            if (fread(raw, 3, (size_t)n, lines) != (size_t)n) {
                fclose(lines);
                html5Fatal("PNGstack Fail", "Ps Error 003");
            }
            for (int k = 0; k < n; k++) sFrameRows[done + k] = pkgGetBE24(raw + 3 * k);
            done += n;
        }
        int start = 0;
        // Going one step past the last row closes the final run, and testing k < H first keeps
        // that step from reading beyond the frame. Rows 5, 6, 7, 20, 21 give a run of 3 from row 5
        // and a run of 2 from row 20.
        for (int k = 1; k <= H; k++) {
            if (k < H && sFrameRows[k] == sFrameRows[k - 1] + 1) continue;
            writeRun(page, stripRows, f, start, sFrameRows[start], k - start);
            start = k;
        }
        // The script splits the table at each 0, so the one after the last frame yields an empty
        // final piece, which the page subtracts when it counts its frames.
        fputc('0', page);
    }
    fclose(lines);
    fputs("</DIV>\r\n", page);
}

void outputImagePngData(FILE* page, int stripRows)
{
    const int W = gCropSize[2];
    char path[PAL_PATH_MAX];
    FILE* stack = pkgDemoFolderFile(path, sizeof path, "tmpStackDat.tmp") == 0 ? fopen(path, "rb") : nullptr;
    if (!stack) html5Fatal("PNGstack Fail", "Ps Error 006");
    const int64_t size = pkgFileSize(path);
    // A crop width of zero or less gives rowBytes 0, so neither buffer is allocated and the check
    // below ends the program.
    const size_t rowBytes = (size_t)(W > 0 ? W : 0) * 3;
    unsigned char* rgba = rowBytes ? (unsigned char*)malloc((size_t)stripRows * W * 4) : nullptr;
    unsigned char* row = rowBytes ? (unsigned char*)malloc(rowBytes) : nullptr;
    if (!rgba || !row) {
        free(rgba);
        free(row);
        fclose(stack);
        html5Fatal("PNGstack Fail", "Ps Error 007");
    }
    fputs("<DIV ID='pngDat' style=\"display:none;\">\r\n", page);

    int held = 0, strip = 0;
    int64_t bytesRead = 0;
    while (fread(row, 1, rowBytes, stack) == rowBytes) {
        unsigned char* out = rgba + (size_t)held * W * 4;
        for (int x = 0; x < W; x++) {
            // The first and third colour bytes change places and a full alpha byte is added, since
            // the stack has three bytes per pixel and the strip buffer four.
            out[4 * x + 0] = row[3 * x + 2];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x + 0];
            out[4 * x + 3] = 255;
        }
        bytesRead += (int64_t)rowBytes;
        if (++held == stripRows) {
            // 200 when the strips start, below 1000 until the page is closed.
            if (size > 0) gProgressDecaPercent = 200 + (int)(bytesRead * 790 / size);
            writeStrip(page, rgba, W, held, strip++);
            held = 0;
        }
    }
    // The stack must have been read to its end: a short read would leave
    // the page without the rows its run table names.
    const bool whole = !ferror(stack) && size >= 0 && bytesRead == size;
    // Writes the shorter last strip: 5500 rows make two strips of 2700 and one of 100. An exact
    // multiple leaves held at 0 and writes nothing more.
    if (whole && held > 0) writeStrip(page, rgba, W, held, strip);

    fputs("</DIV>\r\n\r\n", page);
    free(rgba);
    free(row);
    fclose(stack);
    if (!whole) html5Fatal("PNGstack Fail", "Ps Error 006");
}

// Works on copies, so the retargeting never reaches gInstrData. writeFrameBehavior calls it twice
// per frame, once to find the largest hotspot count and once to write the block, and both calls
// must agree or a block would name an hs parameter that was not declared.
int frameInstruToRetargetedTempList(int frame, InstrRecord* list, int* hotspots)
{
    demoLoadFrameInstructionsToMemory(frame);
    int count = 0;
    // One place is kept back for the end record; instructions beyond that are dropped.
    for (int k = 0; gCurrInstrList[k] >= 0 && count < HTML5_LIST_ROOM - 1; k++) {
        InstrRecord r = gInstrData[gCurrInstrList[k]];
        if (r.target == -1) {
            r.target = frame + 1;
            // Type x matches no hotspot, key or wait type, so a last frame's step without a target
            // gets no box and no jump to a frame that does not exist.
            if (frame == gFrameCount - 1) r.type = 'x';
        }
        list[count++] = r;
    }
    list[count] = InstrRecord{-1, -1, 0, 0, 0, 0, 0};

    int spots = 0;
    for (int k = 0; k < count; k++) {
        if (!isHotspotType(list[k].type)) continue;
        bool seen = false;
        // The first record on a rectangle stands for it, and list order decides the numbering, so
        // the first hotspot becomes hs1.
        for (int s = 0; s < spots && !seen; s++) seen = sameRect(list[hotspots[s]], list[k]);
        if (!seen) hotspots[spots++] = k;
    }
    hotspots[spots] = -1;
    return spots;
}

// The text "ab", LF, "cd" gives {0,2} and {3,5}; a text ending in LF gets an empty last line.
// Lines beyond the room are still scanned and their LFs printed, but not recorded.
int findTextLineBounds(const char* text, int (*bounds)[2], int room)
{
    int lines = 0;
    const int length = (int)strlen(text);
    if (length > 0) {
        int start = 0;
        for (int k = 0; k <= length; k++) {
            if (k < length && text[k] != '\n') continue;
            if (k < length) printf(":%d ", k);
            if (lines < room - 1) {
                bounds[lines][0] = start;
                bounds[lines][1] = k;
                lines++;
            }
            start = k + 1;
        }
    }
    if (room > 0) {
        bounds[lines][0] = -1;
        bounds[lines][1] = -1;
    }
    return lines;
}
