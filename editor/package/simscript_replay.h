// Frame pictures for the full-simulation import, rebuilt one after another
// from the demo's frame recording: a frame that shares its full record with
// the frame rebuilt before it (and lies after it) is rebuilt from that
// frame's picture by replaying only the records in between, instead of from
// its full record again. The pictures are exactly those of
// demoRecframeCroppedToMembuff (blue first), which also answers whenever the
// replay meets anything unusual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/demo_model.h"
#include "platform/pal.h"

// The crop of a rebuilt frame: pixel (x, y) of the crop is at
// origin + y * stride + x * 3, bytes B, G, R.
struct SimPictureView {
    const unsigned char* origin = nullptr;
    size_t stride = 0;
};

struct SimReplay {
    char path[DEMO_PATH_BYTES] = {0};
    PalRect crop = {0, 0, 0, 0};
    FILE* file = nullptr;
    int64_t fileSize = -1;
    // The whole screen after every record from base up to the last one that
    // starts at or before end; next is where the record after it starts.
    // base < 0: no picture to go on from.
    std::vector<unsigned char> screen;
    int64_t screenW = 0, screenH = 0;
    int64_t base = -1, end = -1, next = -1;
    // The crop as the plain rebuild gives it, when the replay could not.
    std::vector<unsigned char> fallback;
};

// Readies r for frames of the recording at dmr cut to crop; false when the
// path does not fit.
bool simReplayOpen(SimReplay* r, const char* dmr, const PalRect& crop);
void simReplayClose(SimReplay* r);

// The picture of the frame whose full record starts at base and whose own
// record at end; false when the frame cannot be rebuilt. The view stays
// valid until the next call.
bool simReplayFrame(SimReplay* r, int64_t base, int64_t end, SimPictureView* view);
