// One instruction as a text line, both ways: the written form the Advanced
// tab shows, and the lenient reading with its syntax error codes. Also the
// frame's whole instruction text and the removal of one instruction.
#include "editor/edit/instruction_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "editor/editor_globals.h"

namespace {

bool isTypeLetter(char c) {
    return c == 'E' || c == 'K' || c == 'L' || c == 'M' || c == 'R' || c == 'T' || c == 'U';
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}

// A decimal number from [p, end) read the usual way: leading blanks, an
// optional sign, digits up to the first non-digit; anything else first is 0.
int32_t readDecimal(const char* p, const char* end) {
    while (p < end && isBlank(*p)) p++;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        p++;
    }
    int64_t v = 0;
    for (; p < end && isDigit(*p); p++) {
        v = v * 10 + (*p - '0');
        if (v > (int64_t)INT32_MAX + 1) v = (int64_t)INT32_MAX + 1;  // stays saturated
    }
    return saturate(negative ? -v : v);
}

// The run of digits starting at p (no blanks, no sign): 0 when p holds none.
int32_t readDigitRun(const char* p) {
    int64_t v = 0;
    for (; isDigit(*p); p++) {
        v = v * 10 + (*p - '0');
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return (int32_t)v;
}

bool isRectangleType(int type) {
    return type == 'E' || type == 'L' || type == 'M' || type == 'R' || type == 'U';
}

int writeLine(const InstrRecord* record, char* line) {
    char type = (record->type >= 33 && record->type <= 126) ? (char)record->type : '?';
    int n;
    if (record->type == 'K' || record->type == 'T')
        n = snprintf(line, INSTR_LINE_BYTES, "%c %ld", type, (long)record->left);
    else
        n = snprintf(line, INSTR_LINE_BYTES, "%ld,%ld,%ld,%ld %c", (long)record->left,
                     (long)record->top, (long)record->right, (long)record->bottom, type);
    if (record->target != -1 && n > 0 && n < INSTR_LINE_BYTES) {
        // A target outside the table names no frame number; "?" makes the
        // line fail the check if the author edits the text, instead of
        // reading some other record's number.
        if (record->target >= 0 && record->target < gFrameCount)
            snprintf(line + n, INSTR_LINE_BYTES - n, " >%lld",
                     (long long)gFrameData[record->target].frameNumber);
        else
            snprintf(line + n, INSTR_LINE_BYTES - n, " >?");
    }
    return 1;
}

int readLine(InstrRecord* record, char* line) {
    if (line[0] == 0) return INSTR_ERR_NO_TYPE;
    int typeAt = -1, gtAt = -1, commas = 0;
    int commaAt[3] = {0, 0, 0};
    for (int i = 0; line[i] != 0; i++) {
        if (line[i] >= 'a' && line[i] <= 'z') line[i] = (char)(line[i] - 'a' + 'A');
        char c = line[i];
        if (isTypeLetter(c)) {
            if (typeAt >= 0) return INSTR_ERR_TWO_TYPES;
            typeAt = i;
        } else if (c == ',') {
            if (commas == 3) return INSTR_ERR_FOURTH_COMMA;
            commaAt[commas++] = i;
        } else if (c == '>') {
            if (gtAt >= 0) return INSTR_ERR_TWO_TARGETS;
            gtAt = i;
        }
    }

    int target = -1;
    if (gtAt >= 0) {
        const char* p = line + gtAt + 1;
        while (isBlank(*p)) p++;
        if (!isDigit(*p)) return INSTR_ERR_TARGET_DIGITS;
        int32_t number = readDigitRun(p);
        for (int f = 0; f < gFrameCount; f++) {
            if (gFrameData[f].frameNumber == number) {
                target = f;
                break;
            }
        }
        if (target < 0) return INSTR_ERR_TARGET_FRAME;
    }
    if (typeAt < 0) return INSTR_ERR_NO_TYPE;

    InstrRecord parsed;
    parsed.frame = gCurrEditFrame;
    parsed.target = target;
    parsed.type = line[typeAt];
    if (isRectangleType(parsed.type)) {
        if (commas < 3) return INSTR_ERR_FEW_COMMAS;
        // The left field starts one character before the digits that end at
        // the first comma, so a sign or blank there is read with them.
        int start = commaAt[0];
        while (start > 0 && isDigit(line[start - 1])) start--;
        if (start > 0) start--;
        parsed.left = readDecimal(line + start, line + commaAt[0]);
        parsed.top = readDecimal(line + commaAt[0] + 1, line + commaAt[1]);
        parsed.right = readDecimal(line + commaAt[1] + 1, line + commaAt[2]);
        parsed.bottom = readDigitRun(line + commaAt[2] + 1);
        if (parsed.left >= parsed.right || parsed.top >= parsed.bottom)
            return INSTR_ERR_EMPTY_RECT;
    } else {
        if (commas > 0) return INSTR_ERR_COMMA;
        const char* p = line + typeAt + 1;
        while (isBlank(*p)) p++;
        if (!isDigit(*p)) return INSTR_ERR_VALUE_DIGITS;
        parsed.left = readDigitRun(p);
        parsed.top = parsed.right = parsed.bottom = 0;
    }
    *record = parsed;
    return 1;
}

}  // namespace

int instructionCodeLineToOrFromTextLine(InstrRecord* record, char* line, int direction) {
    if (!record || !line) return INSTR_ERR_NO_TYPE;
    if (direction == 1) return writeLine(record, line);
    return readLine(record, line);
}

int getInstructionsAsText(int frame, char* text, int rebuild) {
    if (rebuild == 1) demoLoadFrameInstructionsToMemory(frame);
    text[0] = 0;
    size_t used = 0;
    char line[INSTR_LINE_BYTES];
    for (int i = 0; i < DEMO_INSTR_LIST && gCurrInstrList[i] != -1; i++) {
        int index = gCurrInstrList[i];
        if (index < 0 || index >= gInstrCount) continue;
        writeLine(&gInstrData[index], line);
        size_t length = strlen(line) + (used > 0 ? 1 : 0);
        // Whole lines only: a cut line would read back as another instruction.
        if (used + length >= INSTR_TEXT_BYTES) break;
        if (used > 0) text[used++] = '\n';
        memcpy(text + used, line, strlen(line) + 1);
        used += strlen(line);
    }
    return 1;
}

void deleteInstruction(int index) {
    if (index < 0 || index >= gInstrCount) return;
    memmove(&gInstrData[index], &gInstrData[index + 1],
            sizeof(InstrRecord) * (size_t)(gInstrCount - 1 - index));
    gInstrCount--;
}
