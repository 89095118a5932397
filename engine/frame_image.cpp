// PNG and Base64 output of frame pictures.
#include "engine/frame_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lodepng.h>
#ifdef VT_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "platform/pal.h"

namespace {

// Frames are screen pictures: large flat areas, text and gradients. Rows
// left unfiltered and whole-buffer deflate at a middle level make files
// about the size of LodePNG's defaults (per-row filter search, its own
// deflate, its colour survey) several times faster. Every picture is written
// as it comes, RGBA with 8 bits a channel, the form readers of the frame
// pictures are promised.
const LodePNGFilterStrategy kFilterStrategy = LFS_ZERO;
const int kDeflateLevel = 6;

#ifdef VT_HAVE_LIBDEFLATE
// Exports encode frame after frame on one thread. The compressor and its
// worst-case output room stay with the thread between calls: a fresh block
// of the picture's size per frame is handed back to the system on every
// free and faulted in again, which costs more than the encoding itself. Only
// the compressed bytes get an allocation of their own, which LodePNG frees.
struct DeflateScratch {
    libdeflate_compressor* compressor = nullptr;
    std::vector<unsigned char> room;
    ~DeflateScratch() { libdeflate_free_compressor(compressor); }
};

unsigned zlibWithLibdeflate(unsigned char** out, size_t* outSize, const unsigned char* in,
                            size_t inSize, const LodePNGCompressSettings* settings) {
    static thread_local DeflateScratch scratch;
    if (!scratch.compressor) scratch.compressor = libdeflate_alloc_compressor(kDeflateLevel);
    if (!scratch.compressor) return 83;                  // LodePNG's "memory allocation failed"
    size_t bound = libdeflate_zlib_compress_bound(scratch.compressor, inSize);
    try {
        if (scratch.room.size() < bound) scratch.room.resize(bound);
    } catch (...) {
        return 83;
    }
    size_t n = libdeflate_zlib_compress(scratch.compressor, in, inSize, scratch.room.data(), bound);
    if (n == 0) return 111;
    unsigned char* buffer = (unsigned char*)malloc(n);
    if (!buffer) return 83;
    memcpy(buffer, scratch.room.data(), n);
    *out = buffer;
    *outSize = n;
    return 0;
}
#endif

// Writes all bytes and closes; false when either step failed.
bool writeAndClose(FILE* f, const unsigned char* data, size_t n) {
    bool ok = fwrite(data, 1, n, f) == n;
    ok = (fflush(f) == 0) && ok;
    ok = (fclose(f) == 0) && ok;
    return ok;
}

int writePngFile(const char* path, const unsigned char* png, size_t n) {
    char temp[PAL_PATH_MAX + 16];
    int len = snprintf(temp, sizeof temp, "%s.part", path);
    if (len < 0 || (size_t)len >= sizeof temp) return DEMO_PNG_CANNOT_OPEN;
    FILE* f = fopen(temp, "wb");
    if (!f) return DEMO_PNG_CANNOT_OPEN;
    if (!writeAndClose(f, png, n)) {
        remove(temp);
        return DEMO_PNG_WRITE_FAILED;
    }
#ifdef _WIN32
    remove(path);   // rename does not replace an existing file there
#endif
    if (rename(temp, path) != 0) {
        remove(temp);
        return DEMO_PNG_WRITE_FAILED;
    }
    return DEMO_PNG_OK;
}

}  // namespace

char lookup64code(int value) {
    if (value < 0) return 'A';
    if (value < 26) return (char)('A' + value);
    if (value < 52) return (char)('a' + value - 26);
    if (value < 62) return (char)('0' + value - 52);
    if (value == 62) return '+';
    return '/';
}

size_t demoBase64Length(size_t n) {
    return (n + 2) / 3 * 4 + 1;
}

void demoBase64Encode(const unsigned char* data, size_t n, char* text) {
    size_t o = 0;
    size_t i = 0;
    for (; i + 2 < n; i += 3) {
        unsigned v = (unsigned)data[i] << 16 | (unsigned)data[i + 1] << 8 | data[i + 2];
        text[o++] = lookup64code((v >> 18) & 63);
        text[o++] = lookup64code((v >> 12) & 63);
        text[o++] = lookup64code((v >> 6) & 63);
        text[o++] = lookup64code(v & 63);
    }
    if (i < n) {
        unsigned v = (unsigned)data[i] << 16;
        if (i + 1 < n) v |= (unsigned)data[i + 1] << 8;
        text[o++] = lookup64code((v >> 18) & 63);
        text[o++] = lookup64code((v >> 12) & 63);
        text[o++] = (i + 1 < n) ? lookup64code((v >> 6) & 63) : '=';
        text[o++] = '=';
    }
    text[o] = '\0';
}

unsigned demoEncodePNG(const unsigned char* pixels, int width, int height, unsigned char** out,
                       size_t* outSize) {
    *out = nullptr;
    *outSize = 0;
    if (!pixels || width <= 0 || height <= 0) return 57;   // LodePNG's "invalid size"
    LodePNGState state;
    lodepng_state_init(&state);
    state.info_raw.colortype = LCT_RGBA;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = state.info_raw.colortype;
    state.info_png.color.bitdepth = 8;
    state.encoder.auto_convert = 0;
    state.encoder.filter_palette_zero = 0;
    state.encoder.filter_strategy = kFilterStrategy;
#ifdef VT_HAVE_LIBDEFLATE
    state.encoder.zlibsettings.custom_zlib = zlibWithLibdeflate;
#endif
    unsigned error = lodepng_encode(out, outSize, pixels, (unsigned)width, (unsigned)height, &state);
    lodepng_state_cleanup(&state);
    if (error) {
        free(*out);
        *out = nullptr;
        *outSize = 0;
    }
    return error;
}

int outputPNGfileOrEncode(const char* path, int base64, unsigned char* pixels, int width,
                          int height, char** base64Text) {
    if (base64Text) *base64Text = nullptr;
    unsigned char* png = nullptr;
    size_t pngSize = 0;
    if (demoEncodePNG(pixels, width, height, &png, &pngSize) != 0) return DEMO_PNG_ENCODE_FAILED;

    if (path) {
        int r = writePngFile(path, png, pngSize);
        if (r != DEMO_PNG_OK) {
            free(png);
            return r;
        }
    }
    if (base64 == 1) {
        size_t need = demoBase64Length(pngSize);
        if (base64Text) {
            char* text = (char*)malloc(need);
            if (!text) {
                free(png);
                return DEMO_PNG_NO_ROOM;
            }
            demoBase64Encode(png, pngSize, text);
            *base64Text = text;
        } else {
            // The pixels are the text's only room here: a PNG bigger than
            // three quarters of them (tiny or noisy pictures) does not fit.
            if (need > (size_t)width * (size_t)height * 4) {
                free(png);
                return DEMO_PNG_NO_ROOM;
            }
            demoBase64Encode(png, pngSize, (char*)pixels);
        }
    }
    free(png);
    return DEMO_PNG_OK;
}

// Screen grabs here read the screen's own pixels, which never include the
// cursor, so the warning before a recording never applies.
int isMouseCaptureOn() {
    return 0;
}
