// Text fitting: replacing a stretch of a text within a capacity, reading one
// line of a multi-line text, testing and finding what fits a width, and the
// wrap-and-rebalance that makes a text fit a text-edit field.
// All widths are font 2; lines are separated by line feeds.
#include "platform/pal.h"
#include "platform/textedit_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

// Start offset of line k of text (0-based), -1 when the text has no line k.
int lineStart(const char* text, int k)
{
    if (k < 0) return -1;
    int pos = 0;
    for (int i = 0; i < k; i++) {
        const char* lf = strchr(text + pos, '\n');
        if (!lf) return -1;
        pos = (int)(lf - text) + 1;
    }
    return pos;
}

int lineLength(const char* text, int start)
{
    const char* lf = strchr(text + start, '\n');
    return lf ? (int)(lf - (text + start)) : (int)strlen(text + start);
}

bool isPrintable(unsigned char ch) { return ch >= 32 && ch <= 126; }

bool fits(const char* text, int maxWidth, int maxLines)
{
    return pal_CheckTextToFitEditRect(text, maxWidth, maxLines) == 1;
}

}  // namespace

int pal_TextSpanWidth(const char* s, int n, int font)
{
    if (!s || n <= 0) return 0;
    // Measuring wants a terminated text; spans are copied rather than cut in
    // place because callers hand in texts they do not own.
    thread_local char scratch[2 * PAL_TEXTHOLDER];
    if (n < (int)sizeof scratch) {
        memcpy(scratch, s, (size_t)n);
        scratch[n] = 0;
        return pal_GetTextWidth(scratch, font);
    }
    char* big = (char*)malloc((size_t)n + 1);
    if (!big) return 0;
    memcpy(big, s, (size_t)n);
    big[n] = 0;
    int w = pal_GetTextWidth(big, font);
    free(big);
    return w;
}

int pal_TextFitPrefix(const char* s, int n, int maxWidth, int font)
{
    if (!s || n <= 0) return 0;
    if (pal_TextSpanWidth(s, n, font) <= maxWidth) return n;
    // Invariant: the prefix of lo bytes fits (or lo is 0), the one of hi does not.
    int lo = 0, hi = n;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        if (pal_TextSpanWidth(s, mid, font) <= maxWidth)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

int pal_ShortenOrLengthenString(char* text, int position, int removeCount, int capacity,
                                const char* insert)
{
    if (!text) return -2;
    if (!insert) insert = "";
    int len = (int)strlen(text);
    int insLen = (int)strlen(insert);
    // A stretch outside the text would read or write beyond it.
    if (position < 0 || removeCount < 0 || position > len || removeCount > len - position)
        return -2;
    int d = insLen - removeCount;
    if ((long long)len + d >= (long long)capacity) return -1;
    if (d < 0 && len - position < -d) return -2;

    // The insert may lie inside the text itself; keep a copy before moving the tail.
    char* own = nullptr;
    if (insLen > 0 && insert >= text && insert <= text + len) {
        own = (char*)malloc((size_t)insLen);
        if (!own) return -1;
        memcpy(own, insert, (size_t)insLen);
        insert = own;
    }
    int tail = position + removeCount;
    memmove(text + tail + d, text + tail, (size_t)(len - tail + 1));
    if (insLen > 0) memcpy(text + position, insert, (size_t)insLen);
    free(own);
    return 1;
}

int pal_GetTextLineAndLengthInTextBlock(const char* text, char* line, int lineNumber,
                                        int* offset)
{
    int start = text ? lineStart(text, lineNumber) : -1;
    if (start < 0) {
        if (line) line[0] = 0;
        if (offset) *offset = -1;
        return -1;
    }
    int n = lineLength(text, start);
    if (line) {
        // A line of a holder's text is at most 9998 characters; never copy more.
        int copy = n < PAL_TEXTHOLDER - 1 ? n : PAL_TEXTHOLDER - 1;
        memcpy(line, text + start, (size_t)copy);
        line[copy] = 0;
    }
    if (offset) *offset = start;
    return pal_TextSpanWidth(text + start, n);
}

int pal_CheckTextToFitEditRect(const char* text, int maxWidth, int maxLines)
{
    if (!text) text = "";
    bool wide = false, more = false;
    int start = 0;
    for (int k = 0;; k++) {
        if (k >= maxLines) {
            more = true;
            break;
        }
        int n = lineLength(text, start);
        if (pal_TextSpanWidth(text + start, n) >= maxWidth) wide = true;
        if (text[start + n] == 0) break;
        start += n + 1;
    }
    if (!wide) return more ? 0 : 1;
    return more ? -3 : -2;
}

void pal_FindTextCharAtMaxWid(const char* text, int maxWidth, int out[2], int from)
{
    if (!out) return;
    if (!text) text = "";
    int len = (int)strlen(text);
    const char* work = text;
    char* reversed = nullptr;
    if (from != 'R' && len > 0) {
        reversed = (char*)malloc((size_t)len + 1);
        if (!reversed) {
            out[0] = -1;
            out[1] = 0;
            return;
        }
        for (int i = 0; i < len; i++) reversed[i] = text[len - 1 - i];
        reversed[len] = 0;
        work = reversed;
    }
    int n = pal_TextFitPrefix(work, len, maxWidth);
    out[1] = n;
    if (n == 0) {
        out[0] = -1;
    } else {
        out[0] = 0;
        for (int i = n - 1; i >= 1; i--) {
            if (work[i] == ' ') {
                out[0] = i;
                break;
            }
        }
    }
    free(reversed);
}

int pal_AdjustTextToFitEditRect(int slot, char* text)
{
    if (!text || slot < 0 || slot >= PAL_TEXTSLOTS) return -1;
    const int W = gpal_TextEditRects[slot][2] - 7;
    const int L = gpal_TextEditRects[slot][3] / PAL_TEXTLINE_H;

    // 1. Trailing clean-up, never touching the first character.
    int len = (int)strlen(text);
    for (int i = len - 1; i >= 1; i--) {
        unsigned char ch = (unsigned char)text[i];
        if (ch == '\n' || isPrintable(ch)) break;
        text[i] = 0;
        len = i;
    }

    // 2. Character pass: keep at most L lines, everything else printable.
    int c = 1;
    for (int i = 0; i < len; i++) {
        unsigned char ch = (unsigned char)text[i];
        if (ch == '\n') {
            if (c >= L) text[i] = ' ';
            c++;
        } else if (!isPrintable(ch)) {
            text[i] = ' ';
        }
    }

    // 3.
    if (fits(text, W, L)) return 1;

    // 4. Forward pass: break each too-wide line at its last fitting space.
    for (int k = 0; k <= L - 2; k++) {
        int s = lineStart(text, k);
        if (s < 0) continue;
        int n = lineLength(text, s);
        if (pal_TextSpanWidth(text + s, n) <= W) continue;
        int fitCount = pal_TextFitPrefix(text + s, n, W);
        int p = 0;
        for (int i = fitCount - 1; i >= 1; i--) {
            if (text[s + i] == ' ') {
                p = i;
                break;
            }
        }
        if (p == 0) return -1;
        if (c < L) {
            text[s + p] = '\n';
            c++;
        } else {
            char* next = strchr(text + s + p + 1, '\n');
            if (!next) continue;
            text[s + p] = '\n';
            *next = ' ';
        }
        if (fits(text, W, L)) return 2;
    }

    // 5.
    if (fits(text, W, L)) return 2;

    // 6. Backward pass: keep only the fitting end of each line, moving its head up.
    for (int k = L - 1; k >= 1; k--) {
        int s = lineStart(text, k);
        if (s < 0) continue;
        int n = lineLength(text, s);
        if (pal_TextSpanWidth(text + s, n) <= W) continue;
        // The line is measured on its own, reversed.
        char saved = text[s + n];
        text[s + n] = 0;
        int out[2];
        pal_FindTextCharAtMaxWid(text + s, W, out, 'L');
        text[s + n] = saved;
        if (out[0] <= 0) return -1;
        text[s + n - 1 - out[0]] = '\n';
        text[s - 1] = ' ';
        if (fits(text, W, L)) return 2;
    }

    // 7.
    return -1;
}
