// Reading a WrappedPayload: the PayloadMarker behind a program, "VTwrap_v01",
// the WrapTable (18 big-endian 32-bit values: sizes of pieces 0 to 8, crop
// width at 14, height at 15), the pieces, 0xFF and the package name. Pieces
// are copied out, or expanded when they hold the CompressedLineStack.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

enum {
    WRAP_TABLE_ENTRIES = 18,
    WRAP_PIECES = 9,
    WRAP_MAGIC_LEN = 10,
    WRAP_HEAD_LEN = 82,              // magic and table
    WRAP_NAME_MAX = 69,
    WRAP_COPY_CHUNK = 99997,
};

// Offset of the first byte behind the marker in the program's own file.
extern int64_t gWrapStart;
// Percent of the piece in hand, written by the unwrapping worker.
extern std::atomic<int> gCurrProgress;

// Results of the checked readers below (no alerts, no exits).
enum {
    PAY_OK = 0,
    PAY_ERR_OPEN = -1,       // the file cannot be read
    PAY_ERR_NOMARKER = -2,
    PAY_ERR_MAGIC = -3,      // "VTwrap_v01" missing
    PAY_ERR_LAYOUT = -4,     // the pieces do not end in 0xFF and the name at the file's end
    PAY_ERR_NAME = -5,       // the name breaks the demo-name rules
    PAY_ERR_INDEX = -6,
    PAY_ERR_STYLE = -7,
    PAY_ERR_EMPTY = -8,      // the piece has size 0
    PAY_ERR_CREATE = -9,     // the output cannot be created
    PAY_ERR_APPEND = -10,    // the output cannot be opened for appending
    PAY_ERR_SHORT = -11,     // the file ends inside the piece
    PAY_ERR_REF = -12,       // a reference row at or beyond the row being built
    PAY_ERR_RECORD = -13,    // a record runs past the end of the piece
    PAY_ERR_WIDTH = -14,     // the crop width is outside 1..3999
    PAY_ERR_WRITE = -15,     // the output cannot be written
    PAY_ERR_ROWS = -16,      // the stack piece holds more rows than its references can number
};

// What a checked payload holds.
struct WrapInfo {
    int64_t start;                           // first byte behind the marker
    uint32_t table[WRAP_TABLE_ENTRIES];
    int64_t fileSize;
    char name[WRAP_NAME_MAX + 1];
};

// Finds the marker in the file: the offset behind it, PAY_ERR_OPEN or PAY_ERR_NOMARKER.
int64_t payloadFindStart(const char* path);
// Reads and checks the payload at start: magic, table, that the pieces end
// exactly at the trailing 0xFF, and that the name passes the demo-name rules.
int payloadReadInfo(const char* path, int64_t start, WrapInfo* info);
// Writes piece n to outPath in a placement style (0 to 4, below). The
// CompressedLineStack is expanded with the table's crop width and height.
int payloadPlacePiece(const char* path, const WrapInfo* info, int n, const char* outPath, int style,
                      std::atomic<int>* progress);

// The unwrapper's interface on its own executable (gpal_ExePath). Every
// failure shows its blocking alert and ends the program (exit status 0).
void setWrapStart();
void getTrailingString(char* buffer);        // buffer of at least WRAP_NAME_MAX + 1 bytes
int64_t getLongLongValue(int n);             // n from 0 to 17
// Styles: 0 append, 1 create anew, 2 append (copying); 3 create anew, 4
// append (expanding). Appending opens the output readable as well.
void placeWrappedFile(int n, const char* path, int style);
// Copies size bytes from in to out in chunks; the bytes written.
int64_t copyBytes(FILE* in, FILE* out, int64_t size);
// Expands a CompressedLineStack of size bytes with rows of gCropSize[2]
// pixels; LS_OK or an LS_ERR code (line_stack.h).
int expandBytes(FILE* in, FILE* out, int64_t size);
