// FlowData (tmpFlowDat.tmp): every frame's name, speaker note, note position
// and instructions as 5-character decimal fields separated by the byte 0xFE.
#pragma once

#include <cstddef>

enum {
    FLOW_SEPARATOR = 0xFE,
    FLOW_FIELD_MIN = -9999,      // "-9999" is the widest negative a field holds
    FLOW_FIELD_MAX = 99999,
    FLOW_DEFAULT_POS = 99999,    // a note at the default position (-999)
};

// Writes tmpFlowDat.tmp in the demo's folder from the loaded demo. 0 when
// written; a negative code when the demo holds something the format cannot
// carry (a text with the byte 0xFE or longer than the reader takes, a value
// wider than its field): the alert names the frame, and nothing is written.
int writeFlowDataTmpFile();

// The same bytes into memory (for a caller that does not want the file):
// returns the length, or a negative code (without an alert) as above. out
// may be null to learn the length.
long long flowDataBuild(unsigned char* out, size_t capacity, char* why, int whySize);
