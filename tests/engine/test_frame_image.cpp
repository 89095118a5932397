// PNG and Base64 output of frames: a rebuilt frame round-trips through a PNG
// file, Base64 text carries the same PNG bytes, failures are reported.
#include <gtest/gtest.h>

#include <lodepng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/frame_image.h"
#include "engine/frame_rebuild.h"
#include "support/recgen.h"

namespace {

// A fresh folder per test, removed when the test program ends.
std::string tempDir() {
    static std::vector<std::string> made;
    // Declared after the list, so it is destroyed before it at program end and can still read the
    // folder names.
    static struct Cleanup {
        ~Cleanup() {
            for (const auto& d : made) std::filesystem::remove_all(d);
        }
    } cleanup;
    // A writable array, since mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/vt_frame_image_XXXXXX";
    const char* d = mkdtemp(tmpl);
    // The shared folder is returned without being recorded, so the cleanup does not delete /tmp
    // itself.
    if (!d) return "/tmp";
    made.push_back(d);
    return d;
}

// Kept apart from the encoder under test so that a shared mistake cannot hide. Each character adds
// 6 bits and a byte leaves whenever 8 are waiting. For "Zg==", 25 and 32 make 1632 in 12 bits;
// shifted right by 4 that is 102, 'f', and the 4 bits left over at the padding are dropped.
std::vector<unsigned char> decodeBase64(const char* text) {
    std::vector<unsigned char> out;
    unsigned v = 0;
    int bits = 0;
    for (const char* p = text; *p && *p != '='; p++) {
        int c = *p;
        int d = c >= 'A' && c <= 'Z' ? c - 'A'
              : c >= 'a' && c <= 'z' ? c - 'a' + 26
              : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+' ? 62 : c == '/' ? 63 : -1;
        if (d < 0) {
            ADD_FAILURE() << "not Base64: " << c;
            return out;
        }
        // Bytes already taken are not cleared: they shift out of the unsigned value at the top,
        // and the cast to a byte ignores them.
        v = (v << 6) | (unsigned)d;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back((unsigned char)(v >> bits));
        }
    }
    return out;
}

// A file that cannot be opened gives an empty vector, so a comparison with real PNG bytes fails
// instead of crashing.
std::vector<unsigned char> readAll(const std::string& path) {
    std::vector<unsigned char> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    int c;
    while ((c = fgetc(f)) != EOF) out.push_back((unsigned char)c);
    fclose(f);
    return out;
}

// A rebuilt frame of a synthetic recording, cut to a crop, as RGBA.
struct RebuiltFrame {
    // Holds only the crop, 4 bytes a pixel, while expectedBGR is the whole picture at 3 bytes a
    // pixel with blue first; comparing them needs the crop's offset and a swap of red and blue.
    std::vector<unsigned char> rgba;
    std::vector<unsigned char> expectedBGR;   // the recording's own picture
    int width = 0, height = 0;
    PalRect crop{};
};

RebuiltFrame rebuildFrame(const std::string& dir) {
    // Three steps give four records and pictures, index 0 being the start. Step n is therefore
    // record n + 1: the click is offsets[2] and the last change is offsets[3].
    std::vector<RecGenStep> steps(3);
    steps[0].x = 5, steps[0].y = 4, steps[0].w = 20, steps[0].h = 10, steps[0].seed = 11;
    steps[1].kind = RECGEN_CLICK;
    steps[2].x = 30, steps[2].y = 20, steps[2].w = 17, steps[2].h = 9, steps[2].seed = 12;
    GenRecording g = recgenBuild(64, 48, steps);
    std::string path = dir + "/frames.DMR";
    EXPECT_TRUE(recgenWriteFile(g, path));
    RebuiltFrame f;
    f.crop = {3, 2, 50, 40};
    f.width = f.crop.w;
    f.height = f.crop.h;
    // Starting from 0 lets the later test for alpha 255 prove that opacity was really written.
    f.rgba.assign((size_t)f.width * f.height * 4, 0);
    // Rebuilds from the first record up to the last and returns the offset of the full record it
    // built on.
    int64_t r = demoRecframeCroppedToMembuff(path.c_str(), g.offsets[0], g.offsets[3], &f.crop,
                                             f.rgba.data(), 4, 0);
    EXPECT_EQ(r, g.offsets[2]);   // the click record is the last full one
    f.expectedBGR = g.pictures[3];
    return f;
}

TEST(FrameImage, RebuiltFrameRoundTripsThroughPngFile) {
    std::string dir = tempDir();
    RebuiltFrame f = rebuildFrame(dir);
    std::vector<unsigned char> before = f.rgba;
    std::string png = dir + "/frame 3.png";
    ASSERT_EQ(outputPNGfileOrEncode(png.c_str(), 0, f.rgba.data(), f.width, f.height), 1);
    EXPECT_EQ(f.rgba, before);                                  // no Base64 asked for
    EXPECT_NE(access((png + ".part").c_str(), F_OK), 0);        // no temporary left
    // RGBA with 8 bits a channel (IHDR bit depth and colour type), opaque or not.
    FILE* file = fopen(png.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Enough for the 8 signature bytes, the chunk's length and type, the width and height, and
    // then the two bytes tested below at 24 and 25.
    unsigned char ihdr[26];
    ASSERT_EQ(fread(ihdr, 1, sizeof ihdr, file), sizeof ihdr);
    fclose(file);
    EXPECT_EQ(memcmp(ihdr + 12, "IHDR", 4), 0);
    EXPECT_EQ(ihdr[24], 8);
    EXPECT_EQ(ihdr[25], 6);

    unsigned char* decoded = nullptr;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng_decode32_file(&decoded, &w, &h, png.c_str()), 0u);
    ASSERT_EQ(w, (unsigned)f.width);
    ASSERT_EQ(h, (unsigned)f.height);
    // Mismatches are counted and tested once, so a wrong picture gives one failure and not one for
    // each pixel.
    int bad = 0;
    for (int y = 0; y < f.height; y++)
        for (int x = 0; x < f.width; x++) {
            const unsigned char* d = decoded + ((size_t)y * f.width + x) * 4;
            // Pixel (0, 0) of the PNG is pixel (3, 2) of the 64 wide recording, so its bytes start
            // at (2 x 64 + 3) x 3 = 393.
            const unsigned char* s = &f.expectedBGR[((size_t)(y + f.crop.y) * 64 + x + f.crop.x) * 3];
            if (d[0] != s[2] || d[1] != s[1] || d[2] != s[0] || d[3] != 255) bad++;
        }
    free(decoded);
    EXPECT_EQ(bad, 0);
}

TEST(FrameImage, Base64CarriesThePngBytes) {
    std::string dir = tempDir();
    RebuiltFrame f = rebuildFrame(dir);
    // Transparent corners (as the demo guide cuts them) must survive too.
    f.rgba[3] = 0;
    // The last byte is the alpha of the bottom right pixel, as byte 3 is that of the top left.
    f.rgba[f.rgba.size() - 1] = 0;
    unsigned char* png = nullptr;
    size_t pngSize = 0;
    // The direct encoding is the reference that both the Base64 text and the file must match byte
    // for byte.
    ASSERT_EQ(demoEncodePNG(f.rgba.data(), f.width, f.height, &png, &pngSize), 0u);
    std::vector<unsigned char> expected(png, png + pngSize);
    free(png);

    std::string file = dir + "/both.png";
    char* text = nullptr;
    // With a pointer for the text the encoder allocates room for it and leaves the pixels alone,
    // which the last comparison of this test relies on. The caller frees the text.
    ASSERT_EQ(outputPNGfileOrEncode(file.c_str(), 1, f.rgba.data(), f.width, f.height, &text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text) % 4, 0u);
    EXPECT_EQ(decodeBase64(text), expected);
    EXPECT_EQ(readAll(file), expected);

    free(text);

    // In place, when the text fits in the pixel memory (a smooth picture).
    std::vector<unsigned char> smooth((size_t)f.width * f.height * 4, 255);
    // Red is the row number times 5, at most 39 x 5 = 195, and the other channels stay 255. Such
    // regular rows compress well, so the text fits in the 8000 pixel bytes.
    for (size_t i = 0; i < smooth.size(); i += 4) smooth[i] = (unsigned char)(i / 4 / f.width * 5);
    ASSERT_EQ(outputPNGfileOrEncode(nullptr, 1, smooth.data(), f.width, f.height, &text), 1);
    std::vector<unsigned char> pixels = smooth;
    // Without a text pointer the Base64 text replaces the pixels, hence the copy. It must equal
    // the text just made in separate memory.
    ASSERT_EQ(outputPNGfileOrEncode(nullptr, 1, pixels.data(), f.width, f.height), 1);
    EXPECT_STREQ((const char*)pixels.data(), text);
    free(text);

    unsigned char* decoded = nullptr;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng_decode32(&decoded, &w, &h, expected.data(), expected.size()), 0u);
    // Compares all four channels, so the colour beneath the two transparent corners must survive
    // as well.
    EXPECT_EQ(std::vector<unsigned char>(decoded, decoded + (size_t)w * h * 4), f.rgba);
    free(decoded);
}

TEST(FrameImage, TinyPictureGetsItsOwnBase64Room) {
    unsigned char pixel[4] = {10, 20, 30, 255};
    char* text = nullptr;
    ASSERT_EQ(outputPNGfileOrEncode(nullptr, 1, pixel, 1, 1, &text), 1);
    ASSERT_NE(text, nullptr);
    std::vector<unsigned char> png = decodeBase64(text);
    size_t n = strlen(text);
    // Every started group of 3 bytes becomes 4 characters: 70 bytes would give 72 / 3 x 4 = 96.
    EXPECT_EQ(n, (png.size() + 2) / 3 * 4);
    // One byte over a multiple of 3 needs two '=' and two bytes over need one; the outer remainder
    // turns the 3 of an exact multiple into 0. The character before the padding is tested too, so
    // extra '=' would be noticed.
    size_t pad = (3 - png.size() % 3) % 3;
    EXPECT_EQ(std::string(text + n - pad), std::string(pad, '='));
    EXPECT_NE(text[n - pad - 1], '=');
    free(text);

    // Without its own room the text cannot go over the 4 pixel bytes.
    unsigned char guarded[4 + 8] = {10, 20, 30, 255, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(outputPNGfileOrEncode(nullptr, 1, guarded, 1, 1), DEMO_PNG_NO_ROOM);
    const unsigned char same[12] = {10, 20, 30, 255, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(memcmp(guarded, same, 12), 0);
}

TEST(FrameImage, FileFailuresAreReported) {
    std::string dir = tempDir();
    unsigned char pixels[2 * 2 * 4] = {};
    unsigned char before[sizeof pixels] = {};
    char* text = nullptr;
    std::string missing = dir + "/no such folder/f.png";
    // Both outputs are asked for, but a file that cannot be opened ends the call before any text
    // is made: the pointer stays null and the pixels stay as they were.
    EXPECT_EQ(outputPNGfileOrEncode(missing.c_str(), 1, pixels, 2, 2, &text), DEMO_PNG_CANNOT_OPEN);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(memcmp(pixels, before, sizeof pixels), 0);

    // The file is written but cannot take its name (a folder holds it).
    std::string taken = dir + "/taken.png";
    // A folder of that name makes the final rename fail after the temporary file has been written;
    // that file must then be removed.
    ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
    EXPECT_EQ(outputPNGfileOrEncode(taken.c_str(), 0, pixels, 2, 2), DEMO_PNG_WRITE_FAILED);
    EXPECT_NE(access((taken + ".part").c_str(), F_OK), 0);

    // Writing to this Linux device always fails for lack of space. The step is skipped where it is
    // absent or not writable.
    if (access("/dev/full", W_OK) == 0) {
        // A full disk: the temporary name is /dev/full's own.
        std::string link = dir + "/full.png";
        // The link sits at the temporary name, so opening that name leads to the device. After the
        // failed write nothing may appear under the final name.
        ASSERT_EQ(symlink("/dev/full", (link + ".part").c_str()), 0);
        EXPECT_EQ(outputPNGfileOrEncode(link.c_str(), 0, pixels, 2, 2), DEMO_PNG_WRITE_FAILED);
        EXPECT_NE(access(link.c_str(), F_OK), 0);
    }
}

// Every remainder of the input length modulo three, with its padding, and
// nothing written past the room asked for.
TEST(FrameImage, Base64KnownAnswers) {
    // Entry n is the encoding of the first n bytes of "foobar".
    const char* const want[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE="};
    const unsigned char* input = reinterpret_cast<const unsigned char*>("foobar");
    for (size_t n = 0; n < 6; n++) {
        SCOPED_TRACE(n);
        const size_t room = demoBase64Length(n);
        // The room includes the terminator: 1 for no input, 5 for one to three bytes, 9 for four
        // or five.
        ASSERT_EQ(room, strlen(want[n]) + 1);
        std::vector<char> text(room + 4, '#');
        demoBase64Encode(input, n, text.data());
        EXPECT_STREQ(text.data(), want[n]);
        EXPECT_EQ(std::string(text.data() + room, 4), "####");
    }
}

TEST(FrameImage, Base64Alphabet) {
    // Both ends of each run of the alphabet, where an offset mistake would show, and 200 to pin
    // that a value above 63 gives the last character.
    const struct {
        int value;
        char want;
    } cases[] = {{0, 'A'}, {25, 'Z'}, {26, 'a'}, {51, 'z'}, {52, '0'}, {61, '9'}, {62, '+'},
                 {63, '/'}, {200, '/'}};
    for (const auto& c : cases) EXPECT_EQ(lookup64code(c.value), c.want) << c.value;
}

}  // namespace
