// The screen grab's conversion to 3-byte B, G, R rows, on images made here
// without a server: every layout the server may hand over (32 or 24 bits a
// pixel, either byte order), rows padded past their pixels, and every width
// from 1 up to past four steps of the widest fast loop, plus screen widths,
// so that every remainder a row can leave is met. Each result is compared
// byte for byte with the pixels converted one at a time.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/x11/x11_grab_convert.h"

namespace {

struct Layout {
    const char* name;
    int bitsPerPixel;
    int byteOrder;
};

const Layout kLayouts[] = {
    {"32-bit LSBFirst", 32, LSBFirst},
    {"32-bit MSBFirst", 32, MSBFirst},
    {"24-bit LSBFirst", 24, LSBFirst},
    {"24-bit MSBFirst", 24, MSBFirst},
};

uint32_t nextRandom(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// An image of that layout holding colours (0xRRGGBB, one per pixel, rows
// top first). The byte a 32-bit pixel does not use and the padding after
// each row are filled with noise: the server leaves them undefined.
struct TestImage {
    XImage image;
    std::vector<char> bytes;

    TestImage(const Layout& layout, int width, int height, int pad,
              const std::vector<uint32_t>& colours, uint32_t noise)
    {
        int pixelBytes = layout.bitsPerPixel / 8;
        // Rows are padded to whole 32-bit units, as a server pads them.
        int line = (width * pixelBytes + 3) / 4 * 4 + pad;
        bytes.resize(static_cast<size_t>(line) * height);
        for (char& b : bytes)
            b = static_cast<char>(nextRandom(&noise));
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                uint32_t c = colours[static_cast<size_t>(y) * width + x];
                unsigned char bgr[3] = {static_cast<unsigned char>(c),
                                        static_cast<unsigned char>(c >> 8),
                                        static_cast<unsigned char>(c >> 16)};
                unsigned char* p = reinterpret_cast<unsigned char*>(bytes.data()) +
                                   static_cast<size_t>(y) * line + x * pixelBytes;
                // LSBFirst: B, G, R (then the unused byte); MSBFirst: the
                // unused byte first, then R, G, B.
                int first = layout.byteOrder == MSBFirst && pixelBytes == 4 ? 1 : 0;
                for (int i = 0; i < 3; i++)
                    p[first + i] = layout.byteOrder == LSBFirst ? bgr[i] : bgr[2 - i];
            }
        memset(&image, 0, sizeof image);
        image.width = width;
        image.height = height;
        image.format = ZPixmap;
        image.data = bytes.data();
        image.byte_order = layout.byteOrder;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = layout.byteOrder;
        image.bitmap_pad = 32;
        image.depth = 24;
        image.bytes_per_line = line;
        image.bits_per_pixel = layout.bitsPerPixel;
        image.red_mask = 0xFF0000;
        image.green_mask = 0xFF00;
        image.blue_mask = 0xFF;
    }
};

// Converts and checks one case; false (with the first wrong byte reported)
// when the result differs from the one-at-a-time conversion or a byte past
// the rows was written.
::testing::AssertionResult convertsExactly(const Layout& layout, int width, int height, int pad,
                                           uint32_t seed)
{
    std::vector<uint32_t> colours(static_cast<size_t>(width) * height);
    for (uint32_t& c : colours)
        c = nextRandom(&seed) & 0xFFFFFF;
    TestImage test(layout, width, height, pad, colours, seed ^ 0x5A5A5A5Au);
    if (!XInitImage(&test.image))
        return ::testing::AssertionFailure() << "Xlib refused the image";

    std::vector<unsigned char> want;
    for (uint32_t c : colours) {
        want.push_back(static_cast<unsigned char>(c));
        want.push_back(static_cast<unsigned char>(c >> 8));
        want.push_back(static_cast<unsigned char>(c >> 16));
    }
    const size_t guard = 64;
    std::vector<unsigned char> got(want.size() + guard, 0xCD);
    palx_GrabImageToBGR(&test.image, got.data());
    for (size_t i = 0; i < want.size(); i++)
        if (got[i] != want[i])
            return ::testing::AssertionFailure()
                   << "byte " << i << " (pixel " << i / 3 % width << ", row " << i / 3 / width
                   << ", channel " << i % 3 << "): " << int(got[i]) << " instead of "
                   << int(want[i]);
    for (size_t i = want.size(); i < got.size(); i++)
        if (got[i] != 0xCD)
            return ::testing::AssertionFailure()
                   << "wrote byte " << i - want.size() << " past the rows";
    return ::testing::AssertionSuccess();
}

TEST(GrabConvert, EveryWidthEveryLayoutPaddedOrNot)
{
    for (const Layout& layout : kLayouts)
        for (int pad : {0, 4, 12})
            for (int width = 1; width <= 67; width++) {
                SCOPED_TRACE(::testing::Message() << layout.name << ", width " << width
                                                  << ", row padding " << pad);
                ASSERT_TRUE(convertsExactly(layout, width, 3, pad, 1000u * width + pad));
            }
}

TEST(GrabConvert, ScreenWidths)
{
    const int sizes[][2] = {{1920, 24}, {1366, 8}, {2560, 4}, {3840, 4}, {1284, 4}};
    for (const Layout& layout : kLayouts)
        for (auto& size : sizes)
            for (int pad : {0, 64}) {
                SCOPED_TRACE(::testing::Message() << layout.name << ", " << size[0] << "x"
                                                  << size[1] << ", row padding " << pad);
                ASSERT_TRUE(convertsExactly(layout, size[0], size[1], pad, size[0] ^ pad));
            }
}

} // namespace
