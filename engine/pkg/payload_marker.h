// PayloadMarker: the 99 bytes 0, 1, ..., 98 that precede a wrapped payload
// (and the package attached to the Windows presenter). The run must never
// occur inside a program, so it is only ever built at run time.
#pragma once

#include <cstdint>
#include <cstdio>

enum { PAYLOAD_MARKER_LEN = 99 };

void pkgBuildPayloadMarker(unsigned char out[PAYLOAD_MARKER_LEN]);

// One scan from the current position: a counter advances on the byte equal to
// it, restarts at 1 on a 0 byte and at 0 on any other byte. Returns the
// offset (from where the scan started) of the byte behind the first complete
// marker, -1 when the data ends first, -2 on a read error.
int64_t pkgFindPayloadMarker(FILE* f);
// The same over memory.
int64_t pkgFindPayloadMarkerInMemory(const unsigned char* data, size_t len);
