// The BMP reader of the image import: uncompressed 24-bit bottom-up files
// only. Every header field and the file's length are checked before a pixel
// is read, so a damaged or cut-short file is refused with nothing changed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/edit/image_import.h"
#include "editor/edit/image_import_internal.h"
#include "engine/demo_model.h"

namespace {

enum {
    kFileHeader = 14,
    kInfoV3 = 40,        // BITMAPINFOHEADER
    kInfoV4 = 108,       // BITMAPV4HEADER
    // Room for the larger of the two accepted layouts, 14 + 108 = 122 bytes; the smaller one needs
    // 54.
    kHeaderRoom = kFileHeader + kInfoV4,
};

// Built byte by byte, so the result depends on neither the machine's byte order nor the alignment
// of p.
uint32_t le16(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t le32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Closes the file and hands back the result code, so a caller must return at once and not touch f
// again.
int corrupted(FILE* f, int frameNumber)
{
    fclose(f);
    char body[PAL_ALERTBODY];
    snprintf(body, sizeof body, "'%s/%d.bmp' appears to be corrupted", gCurrDemoName, frameNumber);
    pal_Alert(gImportAlertMode, "Cannot import", body);
    return IMPORT_BAD_BMP;
}

}  // namespace

int loadAndCompareBMPandCurrimage(int frameNumber, unsigned char* importImage,
                                  unsigned char* frameImage, int rect[4])
{
    char path[PAL_PATH_MAX];
    if (!importFilePath(path, sizeof path, frameNumber, ".bmp")) return IMPORT_NO_FILE;
    FILE* f = fopen(path, "rb");
    if (!f) return IMPORT_NO_FILE;
    // The length is measured by seeking to the end, for the check on the pixel data further down.
    if (fseeko(f, 0, SEEK_END) != 0) return corrupted(f, frameNumber);
    const int64_t fileSize = ftello(f);
    if (fileSize < 0 || fseeko(f, 0, SEEK_SET) != 0) return corrupted(f, frameNumber);

    unsigned char head[kHeaderRoom];
    memset(head, 0, sizeof head);
    // A short read is no error yet: a tiny image with the 40-byte header can be under 122 bytes in
    // all. What was read is checked first against the 18 bytes needed to learn the header size,
    // then against that size.
    size_t got = fread(head, 1, sizeof head, f);
    if (got < kFileHeader + 4 || head[0] != 'B' || head[1] != 'M') return corrupted(f, frameNumber);
    const uint32_t info = le32(head + kFileHeader);
    if (info != kInfoV3 && info != kInfoV4) return corrupted(f, frameNumber);
    if (got < kFileHeader + info) return corrupted(f, frameNumber);

    // Signed: a top-down file (negative height) is not of the crop's size.
    const int32_t width = (int32_t)le32(head + 18);
    const int32_t height = (int32_t)le32(head + 22);
    // The size is settled before any pixel is stored, because the rows are written to importImage
    // by this width and height.
    if (!importSizeMatches(width, height, frameNumber, ".bmp")) {
        fclose(f);
        return IMPORT_WRONG_SIZE;
    }
    const uint32_t bitsPerPixel = le16(head + 28);
    const uint32_t compression = le32(head + 30);
    if (bitsPerPixel != 24 || compression != 0) return corrupted(f, frameNumber);

    // Rows in the file are padded to a multiple of 4 bytes: width 5 needs 15 and takes (15 + 3) /
    // 4 * 4 = 16.
    const int64_t stride = ((int64_t)width * 3 + 3) / 4 * 4;
    const int64_t pixelStart = kFileHeader + (int64_t)info;
    // Only too few bytes are refused; extra bytes after the pixels are ignored.
    if (fileSize - pixelStart < stride * height) return corrupted(f, frameNumber);
    if (fseeko(f, pixelStart, SEEK_SET) != 0) return corrupted(f, frameNumber);

    std::vector<unsigned char> row((size_t)stride);
    for (int32_t r = 0; r < height; r++) {
        if (fread(row.data(), 1, row.size(), f) != row.size()) return corrupted(f, frameNumber);
        // The file starts with the bottom row, so with height 3 its row 0 lands in row 2 of the
        // top-first buffer.
        unsigned char* out = importImage + (size_t)(height - 1 - r) * (size_t)width * 3;
        for (int32_t x = 0; x < width; x++) {
            // The file stores blue, green, red; the buffer wants red, green, blue. The padding at
            // the end of row is never copied.
            out[x * 3 + 0] = row[(size_t)x * 3 + 2];
            out[x * 3 + 1] = row[(size_t)x * 3 + 1];
            out[x * 3 + 2] = row[(size_t)x * 3 + 0];
        }
    }
    fclose(f);

    int rc = importCompareWithFrame(frameNumber, ".bmp", importImage, frameImage, rect);
    // Results other than IMPORT_FOUND pass straight through, and rect is printed only when a
    // difference was found.
    if (rc != IMPORT_FOUND) return rc;
    printf("\nImport_DeltaRect: %d,%d  %d,%d vs %d,%d ", rect[0], rect[1], rect[2], rect[3],
           gCropSize[2], gCropSize[3]);
    fflush(stdout);
    return IMPORT_FOUND;
}
