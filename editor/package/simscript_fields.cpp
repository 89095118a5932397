// Reading the full-simulation script: its path, its lines and the fields of
// a line.
#include <cstdio>
#include <cstring>

#include "editor/package/simscript_screens.h"
#include "engine/demo_model.h"

int simScriptPath(char* out, int size)
{
    int n = snprintf(out, (size_t)size, "%s%s/FullSimGen.txt", gDemoFilePath, gCurrDemoName);
    // snprintf returns the length it needed, so n >= size means the path was cut short.
    return n > 0 && n < size ? 0 : -1;
}

bool simReadLine(FILE* f, char* line, int size)
{
    int n = 0;
    int c = 0;
    bool any = false;
    while ((c = fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        // Bytes beyond the buffer are read and dropped, so the next call starts on the next line.
        if (n < size - 1) line[n++] = (char)c;
    }
    if (n > 0 && line[n - 1] == '\r' && c == '\n') n--;
    line[n] = 0;
    // An empty line still gives true; false means nothing was left to read.
    return any;
}

// Fields count from 0: in "Timer,3,4,500" field 3 puts "500" in text. Too few commas give -1 and
// an empty text.
int64_t getLinePosValOrText(const char* line, int n, char* text, int textSize)
{
    if (text && textSize > 0) text[0] = 0;
    if (!line || n < 0) return -1;
    const char* p = line;
    for (int commas = 0; commas < n; p++) {
        if (*p == 0 || *p == '\r' || *p == '\n') return -1;
        if (*p == ',') commas++;
    }
    if (text && textSize > 0) {
        int k = 0;
        while (p[k] && p[k] != ',' && p[k] != '\r' && p[k] != '\n' && k < textSize - 1) {
            text[k] = p[k];
            k++;
        }
        text[k] = 0;
    }
    return getLinePosValue(line, n);
}
