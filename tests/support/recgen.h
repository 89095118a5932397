// Test support: synthetic frame recordings with the expected picture of every
// record kept beside them.
//
//   GenRecording g = recgenRandom(64, 48, 20, /*seed*/ 7);   // or recgenBuild(W, H, steps)
//   recgenWriteFile(g, path);                                // the .DMR bytes
//   g.offsets[n], g.records[n]          // where record n starts, its header
//   g.pictures[n]                       // W x H x 3 bytes, B G R, after record n
//   g.lastFull[n]                       // offset of the last full record at or before n
//
// Pictures take W x H x 3 bytes each: pass keepPictures = false for large
// recordings and call recgenPicture() for the records you need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/recording.h"

enum RecGenKind {
    RECGEN_CHANGE = 0,   // a rectangle of new pixels (a whole-screen rectangle is a full record)
    RECGEN_CLICK = 1,    // a full click record showing the picture as it was
    RECGEN_FULL = 2,     // a full record of new pixels (click flag 0)
};

struct RecGenStep {
    int kind = RECGEN_CHANGE;
    int x = 0, y = 0, w = 0, h = 0;   // RECGEN_CHANGE only
    int64_t timeMs = -1;              // -1: 100 ms after the previous record
    int mouseX = 0, mouseY = 0;
    uint32_t seed = 0;                // pattern of the new pixels
    int colour = -1;                  // 0xRRGGBB: new pixels of one colour instead of the pattern
};

struct GenRecording {
    int width = 0, height = 0;
    std::vector<unsigned char> bytes;             // the whole .DMR
    std::vector<int64_t> offsets;                 // record n's header offset
    std::vector<CaptureRecord> records;
    std::vector<int64_t> lastFull;                // last full record at or before n
    std::vector<std::vector<unsigned char>> pictures;  // empty when not kept
    std::vector<RecGenStep> steps;                // step 0 is the first full record
};

// The pixel the pattern seed gives at (x, y): bytes B, G, R.
void recgenPatternPixel(uint32_t seed, int x, int y, unsigned char out[3]);

// The first record is always full (pattern seed firstSeed, or one colour
// when firstColour is 0xRRGGBB); steps follow.
GenRecording recgenBuild(int width, int height, const std::vector<RecGenStep>& steps,
                         bool keepPictures = true, uint32_t firstSeed = 1, int firstColour = -1);

// A mix of small and large changes, clicks and full records.
GenRecording recgenRandom(int width, int height, int records, uint32_t seed,
                          bool keepPictures = true);

// Replays the steps up to record n (works whether pictures were kept or not).
std::vector<unsigned char> recgenPicture(const GenRecording& g, int n);

bool recgenWriteFile(const GenRecording& g, const std::string& path);
bool recgenWriteBytes(const std::vector<unsigned char>& bytes, const std::string& path);
std::vector<unsigned char> recgenReadFile(const std::string& path);

// The crop (x, y, w, h) of a B G R picture in the platform buffer's byte order
// (4 bytes a pixel, PAL_R / PAL_G / PAL_B; the fourth byte is not compared).
bool recgenBufferMatches(const std::vector<unsigned char>& picture, int width, int buffer,
                         int x, int y, int w, int h);
