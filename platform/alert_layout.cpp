// The alert's body laid out in lines of a width: paragraphs end at line
// feeds (or carriage returns, as the Mac's alerts take them), lines break at
// blanks, a word wider than the line is broken where it must be. A body with
// more lines than the alert can show ends in a "..." line, so that the reader
// knows there was more.
#include <cstring>

#include "platform/pal.h"
#include "platform/pal_internal.h"
#include "platform/textedit_internal.h"

namespace {

// How many bytes from start make the longest line of the paragraph (ending at
// paraEnd) that fits width: up to the last blank that fits, or the longest
// run of bytes when no blank does, never less than one byte.
int lineLengthAt(const char* body, int start, int paraEnd, int width, int font) {
    int lo = pal_TextFitPrefix(body + start, paraEnd - start, width, font);
    if (lo == paraEnd - start) return lo;
    if (lo < 1) lo = 1;
    // Break after the last blank inside the part that fits, when there is one.
    for (int n = lo; n > 0; n--)
        if (body[start + n] == ' ' || body[start + n - 1] == ' ') return n;
    return lo;
}

}  // namespace

int pal_LayOutAlertBody(const char* body, int width, int font, PalAlertLine* lines,
                        int maxLines) {
    if (!body || maxLines <= 0) return 0;
    int total = (int)strnlen(body, PAL_ALERTBODY - 1);
    int count = 0;
    int pos = 0;
    while (pos < total) {
        int paraEnd = pos;
        while (paraEnd < total && body[paraEnd] != '\n' && body[paraEnd] != '\r') paraEnd++;
        int start = pos;
        do {
            int len = start < paraEnd ? lineLengthAt(body, start, paraEnd, width, font) : 0;
            if (count == maxLines) {
                lines[maxLines - 1] = {-1, 0};
                return maxLines;
            }
            lines[count++] = {start, len};
            start += len;
            while (start < paraEnd && body[start] == ' ') start++;
        } while (start < paraEnd);
        pos = paraEnd;
        if (pos < total && body[pos] == '\r' && pos + 1 < total && body[pos + 1] == '\n') pos++;
        if (pos < total) pos++;
    }
    // A trailing line feed ends the last paragraph; it adds no empty line.
    return count;
}
