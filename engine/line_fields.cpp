// Reading numbers out of comma-separated text lines (frame recording headers,
// window rectangles, crop texts).
#include "demo_model.h"

#include <cstdint>

int64_t getLinePosValue(const char* line, int n)
{
    if (line == nullptr || n < 0) return -1;
    const char* p = line;
    int commas = 0;
    while (commas < n) {
        if (*p == 0 || *p == '\r' || *p == '\n') return -1;
        if (*p == ',') commas++;
        p++;
    }
    while (*p == ' ' || *p == '\t') p++;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = (*p == '-');
        p++;
    }
    // Accumulate as a negative number so INT64_MIN fits; saturate beyond.
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        int d = *p - '0';
        if (v < (INT64_MIN + d) / 10) {
            v = INT64_MIN;
        } else {
            v = v * 10 - d;
        }
        p++;
    }
    if (negative) return v;
    return v == INT64_MIN ? INT64_MAX : -v;
}
