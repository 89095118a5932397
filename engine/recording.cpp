// Reading, skipping and writing CaptureRecords, record indexes, .DMW lines
// and the capture's full-record share rule.
#include "recording.h"

#include <cinttypes>
#include <cstring>
#include <vector>

#include "demo_model.h"

// Moves recordings between bytes and CaptureRecords, for single records and for whole files. On
// the way in, recIndexFile repeats one cycle: recReadHeader collects a line and has
// recParseHeaderLine split it, the rectangle is checked, and recSkipPixels steps over the pixels
// so that the file stands at the next header. On the way out, recWriteRecord and recStageRecord
// format the header and test the rectangle before they produce a byte. The remaining functions
// hold the share rule, the window lines and the demo path.
int recParseHeaderLine(const char* line, CaptureRecord* rec)
{
    int64_t v[REC_FIELDS];
    for (int i = 0; i < REC_FIELDS; i++) {
        // getLinePosValue gives -1 for a missing field, which is also a value
        // a field may hold: count the commas instead.
        v[i] = getLinePosValue(line, i);
    }
    int commas = 0;
    for (const char* p = line; *p && *p != '\n'; p++)
        if (*p == ',') commas++;
    // Eleven fields need ten commas. Fields beyond the eleventh are ignored, and rec stays
    // untouched on a refusal.
    if (commas < REC_FIELDS - 1) return REC_ERR_LINE;
    rec->reserved = v[0];
    rec->mouseX = v[1];
    rec->mouseY = v[2];
    rec->screenW = v[3];
    rec->screenH = v[4];
    rec->x = v[5];
    rec->y = v[6];
    rec->w = v[7];
    rec->h = v[8];
    rec->timeMs = v[9];
    rec->click = v[10];
    return REC_OK;
}

int recReadHeader(FILE* f, CaptureRecord* rec, char* line)
{
    int n = 0;
    for (;;) {
        int c = getc(f);
        if (c == EOF) {
            line[n] = 0;
            if (ferror(f)) return REC_ERR_IO;
            // Only an end before the first byte is clean. A last line without its '\n' counts as
            // cut off, even if all its fields are there.
            return n == 0 ? REC_END : REC_ERR_TRUNC_HEADER;
        }
        // Tested before storing, so the longest line fills indexes 0 to 294 and its terminator
        // still fits at 295.
        if (n >= REC_LINE_MAX) {
            line[n] = 0;
            return REC_ERR_LINE;
        }
        line[n++] = (char)c;
        if (c == '\n') break;
    }
    line[n] = 0;
    return recParseHeaderLine(line, rec);
}

int recFormatHeader(char* out, int size, const CaptureRecord* r)
{
    // The first field is written as a literal 0, whatever r->reserved holds.
    int n = snprintf(out, size, "0,%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64
                     ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 "\r\n",
                     r->mouseX, r->mouseY, r->screenW, r->screenH, r->x, r->y, r->w, r->h,
                     r->timeMs, r->click);
    // A line longer than REC_LINE_MAX is refused even if out has room, because recReadHeader would
    // reject it.
    if (n < 0 || n >= size || n > REC_LINE_MAX) return -1;
    return n;
}

bool recIsFull(const CaptureRecord* rec, int64_t screenW, int64_t screenH)
{
    return rec->w == screenW && rec->h == screenH;
}

int64_t recPixelBytes(const CaptureRecord* rec)
{
    if (rec->w < 0 || rec->h < 0) return -1;
    // Screens are far below 2^31 pixels a side; anything larger is damage.
    if (rec->w > INT32_MAX || rec->h > INT32_MAX) return -1;
    // Dividing the limit keeps the test itself from overflowing; a height of 0 is let through
    // first, as it cannot be a divisor.
    if (rec->h != 0 && rec->w > INT64_MAX / 3 / rec->h) return -1;
    return rec->w * rec->h * 3;
}

bool recRectInsideScreen(const CaptureRecord* rec, int64_t screenW, int64_t screenH)
{
    if (screenW <= 0 || screenH <= 0 || screenW > INT32_MAX || screenH > INT32_MAX) return false;
    if (rec->x < 0 || rec->y < 0 || rec->w < 0 || rec->h < 0) return false;
    if (rec->w > screenW || rec->h > screenH) return false;
    // Subtracting the size avoids x + w, which could overflow for a huge x read from a file. On a
    // screen 1920 wide, a rectangle 200 wide may start at 1720 at most.
    return rec->x <= screenW - rec->w && rec->y <= screenH - rec->h;
}

int64_t recFileSize(FILE* f)
{
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    int64_t size = ftello(f);
    if (fseeko(f, 0, SEEK_SET) != 0) return -1;
    return size;
}

int recSkipPixels(FILE* f, const CaptureRecord* rec, int64_t fileSize)
{
    int64_t bytes = recPixelBytes(rec);
    if (bytes < 0) return REC_ERR_RECT;
    int64_t pos = ftello(f);
    if (pos < 0) return REC_ERR_IO;
    // Seeking past the end of a file succeeds, so only this comparison notices a short block: at
    // position 900 of 1000 bytes, a block of 120 is refused.
    if (bytes > fileSize - pos) return REC_ERR_TRUNC_PIXELS;
    if (fseeko(f, bytes, SEEK_CUR) != 0) return REC_ERR_IO;
    return REC_OK;
}

int recWriteRecord(FILE* f, const CaptureRecord* rec, const unsigned char* screen)
{
    char line[REC_LINE_MAX + 1];
    int n = recFormatHeader(line, sizeof line, rec);
    if (n < 0 || !recRectInsideScreen(rec, rec->screenW, rec->screenH)) return REC_ERR_RECT;
    if (fwrite(line, 1, n, f) != (size_t)n) return REC_ERR_IO;
    size_t rowBytes = (size_t)rec->w * 3;
    // Rows as wide as the screen lie one after another in the picture.
    if (rec->w == rec->screenW && rec->h > 1) {
        // A rectangle as wide as the screen that passed the check has x = 0, so the block starts y
        // whole rows down.
        const unsigned char* src = screen + (size_t)rec->y * rowBytes;
        size_t bytes = rowBytes * (size_t)rec->h;
        return fwrite(src, 1, bytes, f) == bytes ? REC_OK : REC_ERR_IO;
    }
    for (int64_t r = 0; r < rec->h && rowBytes > 0; r++) {
        // With a screen 100 wide, x = 10 and y = 2, the first row starts at byte (200 + 10) * 3 =
        // 630.
        const unsigned char* src = screen + ((rec->y + r) * rec->screenW + rec->x) * 3;
        if (fwrite(src, 1, rowBytes, f) != rowBytes) return REC_ERR_IO;
    }
    return REC_OK;
}

int recStageRecord(const CaptureRecord* rec, const unsigned char* screen, std::vector<unsigned char>* out)
{
    char line[REC_LINE_MAX + 1];
    int n = recFormatHeader(line, sizeof line, rec);
    if (n < 0 || !recRectInsideScreen(rec, rec->screenW, rec->screenH)) return REC_ERR_RECT;
    const size_t rowBytes = (size_t)rec->w * 3;
    out->resize((size_t)n + rowBytes * (size_t)rec->h);
    unsigned char* dst = out->data();
    memcpy(dst, line, (size_t)n);
    dst += n;
    for (int64_t r = 0; r < rec->h && rowBytes > 0; r++, dst += rowBytes)
        memcpy(dst, screen + ((rec->y + r) * rec->screenW + rec->x) * 3, rowBytes);
    return REC_OK;
}

int64_t recIndexFile(const char* path, RecIndexEntry* out, int64_t capacity)
{
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return REC_ERR_OPEN;
    int64_t size = recFileSize(f);
    if (size < 0) {
        fclose(f);
        return REC_ERR_IO;
    }
    char line[REC_LINE_MAX + 1];
    int64_t count = 0, screenW = 0, screenH = 0;
    int64_t result = 0;
    for (;;) {
        // Taken before the header is read, since an entry's offset points at the header line, not
        // at the pixels.
        int64_t pos = ftello(f);
        CaptureRecord rec;
        int rc = recReadHeader(f, &rec, line);
        if (rc == REC_END) break;
        if (rc != REC_OK) {
            result = rc;
            break;
        }
        // The first record sets the screen size that all later ones must repeat.
        if (count == 0) {
            screenW = rec.screenW;
            screenH = rec.screenH;
            if (!recRectInsideScreen(&rec, screenW, screenH)) {
                result = REC_ERR_RECT;
                break;
            }
            if (!recIsFull(&rec, screenW, screenH)) {
                result = REC_ERR_FIRST_NOT_FULL;
                break;
            }
        } else if (rec.screenW != screenW || rec.screenH != screenH) {
            result = REC_ERR_SCREEN;
            break;
        }
        if (!recRectInsideScreen(&rec, screenW, screenH)) {
            result = REC_ERR_RECT;
            break;
        }
        rc = recSkipPixels(f, &rec, size);
        if (rc != REC_OK) {
            result = rc;
            break;
        }
        // Counting goes on past capacity, so a call with a null out tells how many entries are
        // needed.
        if (out != nullptr && count < capacity) {
            out[count].offset = pos;
            out[count].full = recIsFull(&rec, screenW, screenH) ? 1 : 0;
            out[count].click = (int32_t)rec.click;
            out[count].timeMs = rec.timeMs;
        }
        count++;
    }
    fclose(f);
    // After an error the count is lost, though entries filled before it remain in out.
    return result < 0 ? result : count;
}

bool recChangeBecomesFull(int sharePercent, int64_t w, int64_t h, int64_t screenW, int64_t screenH)
{
    // The share of the width is rounded down before the height comes in: 91 percent of 1366 is
    // 1243, so at a height of 768 a change needs more than 954,624 pixels.
    return w * h > ((int64_t)sharePercent * screenW / 100) * screenH;
}

int recShareAfterRecord(int sharePercent, bool full, bool clickOrRunStart)
{
    // A click or run start outranks full, so a full click record gives 91, not 90. Each plain
    // change then lowers the bar for the next.
    if (clickOrRunStart) return REC_SHARE_START;
    if (full) return REC_SHARE_AFTER_FULL;
    return sharePercent - 1;
}

int recWriteWinLine(FILE* f, const PalBounds* b)
{
    if (fprintf(f, "%d,%d,%d,%d\r\n", b->left, b->top, b->right, b->bottom) < 0) return REC_ERR_IO;
    return REC_OK;
}

int recFormatWinLine(char* out, int size, const PalBounds* b)
{
    int n = snprintf(out, (size_t)size, "%d,%d,%d,%d\r\n", b->left, b->top, b->right, b->bottom);
    return n < 0 || n >= size ? -1 : n;
}

int recParseWinLine(const char* line, PalBounds* b)
{
    int commas = 0;
    for (const char* p = line; *p && *p != '\n'; p++)
        if (*p == ',') commas++;
    if (commas < 3) return REC_ERR_LINE;
    int64_t v[4];
    for (int i = 0; i < 4; i++) {
        v[i] = getLinePosValue(line, i);
        // Checked before narrowing to 32 bits; b is filled only after all four values pass.
        if (v[i] < INT32_MIN || v[i] > INT32_MAX) return REC_ERR_LINE;
    }
    b->left = (int32_t)v[0];
    b->top = (int32_t)v[1];
    b->right = (int32_t)v[2];
    b->bottom = (int32_t)v[3];
    return REC_OK;
}

int recWritePlaceholderWinFile(const char* path, int screenW, int screenH)
{
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return REC_ERR_OPEN;
    int rc = REC_OK;
    for (int i = 0; i < 9; i++) {
        if (fprintf(f, "0,0,%d,%d\r\n", screenW, screenH) < 0) rc = REC_ERR_IO;
    }
    // Buffered lines may reach the disk only here, so a failed close counts as a failed write.
    if (fclose(f) != 0) rc = REC_ERR_IO;
    return rc;
}

int recDemoFilePath(char* out, const char* demoName, const char* ext)
{
    int n = snprintf(out, DEMO_PATH_BYTES, "%s%s/%s%s", gDemoFilePath, demoName, demoName, ext);
    if (n < 0 || n >= DEMO_PATH_BYTES) {
        // A cut path could name another file, so out is emptied instead.
        out[0] = 0;
        return -1;
    }
    return 0;
}
