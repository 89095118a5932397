// Frames leaving the system as pictures: PNG encoding of RGBA pixels to a
// file and/or Base64 text, the Base64 alphabet, and whether screen grabs
// contain the cursor.
#pragma once

#include <cstddef>

enum {
    DEMO_PNG_OK = 1,
    DEMO_PNG_ENCODE_FAILED = -1,
    DEMO_PNG_CANNOT_OPEN = -2,
    DEMO_PNG_WRITE_FAILED = -3,   // writing or closing the file failed; nothing is left behind
    DEMO_PNG_NO_ROOM = -4,        // Base64 text has no room (see below)
};

// Encodes width x height RGBA pixels (rows top first) as PNG; with a path the
// PNG is written there (through a temporary name, renamed once complete);
// with base64 = 1 it is also turned into Base64 text. The text goes into its
// own allocation when base64Text is given (the caller frees it with free()),
// leaving the pixels untouched; without base64Text it replaces the pixels
// only when it fits in width x height x 4 bytes, else DEMO_PNG_NO_ROOM.
int outputPNGfileOrEncode(const char* path, int base64, unsigned char* pixels, int width,
                          int height, char** base64Text = nullptr);

// The encoder behind outputPNGfileOrEncode: an RGBA PNG of 8 bits a channel
// (colour type 6), by LodePNG with a fast filter choice and whole-buffer
// deflate. out is freed with free(). 0 on success, else a LodePNG error code.
unsigned demoEncodePNG(const unsigned char* pixels, int width, int height, unsigned char** out,
                       size_t* outSize);

char lookup64code(int value);
// Standard padded Base64 of n bytes into text (room for demoBase64Length(n)
// bytes, terminator included).
size_t demoBase64Length(size_t n);
void demoBase64Encode(const unsigned char* data, size_t n, char* text);

int isMouseCaptureOn();
