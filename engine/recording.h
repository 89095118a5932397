// Frame recordings (.DMR) and window-rectangle files (.DMW): the record
// header, reading and skipping records, writing them, and the rule by which
// the capture turns a large change into a full record.
//
// A .DMR is CaptureRecords back to back: a header line of eleven decimal
// integers ending "\r\n", then h rows of w pixels, 3 bytes each (B, G, R).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/pal.h"

enum {
    REC_LINE_MAX = 295,          // a header line, "\r\n" included, is at most this long
    REC_FIELDS = 11,
};

// Results of the record readers below (the frame rebuild maps them to its own codes).
enum {
    REC_OK = 0,
    REC_END = 1,                 // clean end of file: no byte of a further record
    REC_ERR_OPEN = -1,
    REC_ERR_LINE = -2,           // header line longer than allowed, or fewer than eleven fields
    REC_ERR_TRUNC_HEADER = -3,   // the file ends inside a header line
    REC_ERR_RECT = -4,           // negative size, size overflow or rectangle outside the screen
    REC_ERR_TRUNC_PIXELS = -5,   // the file ends inside a pixel block
    REC_ERR_FIRST_NOT_FULL = -6,
    REC_ERR_SCREEN = -7,         // screen size differs from the first record's
    REC_ERR_IO = -8,
};

struct CaptureRecord {
    int64_t reserved;            // always 0
    int64_t mouseX, mouseY;      // pointer when the record was taken (may be negative)
    int64_t screenW, screenH;    // W, H
    int64_t x, y, w, h;          // rectangle whose pixels follow
    int64_t timeMs;              // since the capture started
    int64_t click;               // 1: taken because a mouse button went down
};

// One entry of a record index (recIndexFile).
struct RecIndexEntry {
    int64_t offset;              // of the header line's first byte
    int32_t full;                // 1 for a full record
    int32_t click;
    int64_t timeMs;
};

// Header lines.
int recParseHeaderLine(const char* line, CaptureRecord* rec);
int recReadHeader(FILE* f, CaptureRecord* rec, char* line /* REC_LINE_MAX + 1 bytes */);
int recFormatHeader(char* out, int size, const CaptureRecord* rec);

// Geometry: fullness is decided by fields 7 and 8 against W and H and nothing else.
bool recIsFull(const CaptureRecord* rec, int64_t screenW, int64_t screenH);
int64_t recPixelBytes(const CaptureRecord* rec);        // w * h * 3, -1 when negative
bool recRectInsideScreen(const CaptureRecord* rec, int64_t screenW, int64_t screenH);

// Record bodies. recSkipPixels needs the file's size to notice a truncated block.
int recSkipPixels(FILE* f, const CaptureRecord* rec, int64_t fileSize);
int64_t recFileSize(FILE* f);                           // leaves the position at 0; -1 on error

// Writes the header and the rectangle's rows taken from screen, a whole
// W x H x 3 picture (B, G, R, rows top first). REC_OK or REC_ERR_IO.
int recWriteRecord(FILE* f, const CaptureRecord* rec, const unsigned char* screen);
// The same record's bytes, header and rows, in out (resized to them), for a
// writer that hands each record to its file in one write. REC_OK or
// REC_ERR_RECT; may throw std::bad_alloc.
int recStageRecord(const CaptureRecord* rec, const unsigned char* screen, std::vector<unsigned char>* out);

// Walks a whole recording, checking every record against the writers' rules
// 1 to 3 (first record full, one screen size, rectangles inside the screen).
// Fills up to capacity entries of out (out may be null) and returns the
// number of records, or a negative REC_ERR code.
int64_t recIndexFile(const char* path, RecIndexEntry* out, int64_t capacity);

// The full-record rule of the capture: a change whose rectangle covers more
// than share percent of the screen is written as a full record. The share is
// 91 after a click record or a run's first record, 90 after any other full
// record, and drops by one with every change record.
enum { REC_SHARE_START = 91, REC_SHARE_AFTER_FULL = 90 };
bool recChangeBecomesFull(int sharePercent, int64_t w, int64_t h, int64_t screenW, int64_t screenH);
int recShareAfterRecord(int sharePercent, bool full, bool clickOrRunStart);

// Window-rectangle lines "%d,%d,%d,%d\r\n" (left, top, right, bottom).
int recWriteWinLine(FILE* f, const PalBounds* b);
// The same line in out; its length, or -1 when it does not fit.
int recFormatWinLine(char* out, int size, const PalBounds* b);
int recParseWinLine(const char* line, PalBounds* b);    // REC_OK or REC_ERR_LINE
// The placeholder .DMW of cut and combined demos: nine lines "0,0,W,H".
int recWritePlaceholderWinFile(const char* path, int screenW, int screenH);

// "%s%s/%s%s": gDemoFilePath, the demo's name twice, ext. 0, or -1 when the
// result does not fit its 499-byte buffer.
int recDemoFilePath(char* out, const char* demoName, const char* ext);
