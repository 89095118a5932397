// Importing a frame image: a PNG or BMP named by a frame number in the
// demo's folder is compared with that frame, and the rectangle where they
// differ is written into the frame recording for a range of frame numbers.
// The screen (importImagehandler) checks the range and the file and asks;
// the worker (doImportPNGorBMP) rewrites the recording.
#pragma once

#include <cstdint>

#include "platform/pal.h"

// Results of the loaders.
enum {
    IMPORT_FOUND = 1,           // the image differs from the frame
    IMPORT_NO_FILE = -1,        // missing, or not decodable (no message)
    IMPORT_BAD_BMP = -2,        // not an uncompressed 24-bit BMP, or cut short
    IMPORT_WRONG_SIZE = -3,
    IMPORT_NOT_VISIBLE = -4,
    IMPORT_NO_DIFFERENCE = -5,
    IMPORT_NO_FRAME = -6,       // the frame cannot be rebuilt from the recording
};

enum { IMPORT_KIND_PNG = 1, IMPORT_KIND_BMP = 2 };

// The import's working state, shared by the screen and its worker: the
// range the screen accepted (frame numbers), the kind of file loaded, the
// import image and the From frame's picture (crop width x crop height, 3
// bytes a pixel, red, green, blue, rows top first), and the difference
// rectangle {minX, minY, maxX, maxY} in crop pixels, inclusive.
extern int gImportFrom, gImportTo;
extern int gImportKind;
extern unsigned char* gImportImage;
extern unsigned char* gImportFrameImage;
extern int gImportDeltaRect[4];

// The two picture buffers sized for the crop (kept between imports, grown
// when the crop grew); false when the crop is empty or memory runs out.
bool importImageBuffers();

// Loads "<frame number>.png" (or ".bmp") from the demo's folder into
// importImage, rebuilds that frame into frameImage and finds where they
// differ. Results as above; every result but 1 and -1 was alerted.
int loadAndComparePNGandCurrimage(int frameNumber, unsigned char* importImage,
                                  unsigned char* frameImage, int rect[4]);
int loadAndCompareBMPandCurrimage(int frameNumber, unsigned char* importImage,
                                  unsigned char* frameImage, int rect[4]);

// The screen: warning page, "Yes, Import PNG"/"Yes, Import BMP" starts the
// worker, "No, Cancel Import" goes back to the editor.
int importImagehandler(PalEvent* event, char* name);

// The worker: reads the kind from gProgressDecaPercent, publishes progress
// there (1000 = done) and saves the demo data file at the end.
void doImportPNGorBMP();

// Byte offset of record frameNumber in the demo's recording (the new one
// while the worker writes it); -1 the recording cannot be opened or read
// through, -9 no such record.
int64_t findFrameStartByte(int frameNumber);

// Writes the new recording under the name the import's record gives it
// (its first step, after the record): the old one with record From
// and record To + 1 rewritten as records covering the crop when they do not
// cover the difference rectangle (crop pixels, as gImportDeltaRect), and
// moves the frame table's offsets behind them. 1; failures end the program
// with the old recording untouched. The worker patches the new recording
// and then puts it in the old one's place.
int expandAsNeededForImport(int from, int to, const int rect[4]);

// Writes the imported pixels that differ from frameImage into the record at
// offset of the new recording, inside the difference rectangle (crop
// pixels). Failures end the program.
void updateAnyIncludedPixels(int64_t offset, const unsigned char* importImage, const int rect[4],
                             const unsigned char* frameImage);
