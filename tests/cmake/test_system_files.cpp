// The build's presenter icon KRV and branding file JDT in
// zVantorileSystemFiles, as the presenter and the unwrapper read them, and the
// maker's refusal of sources it cannot turn into them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/pkg_support.h"

namespace {

typedef std::vector<unsigned char> Bytes;

std::string env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "";
}

uint32_t be32(const Bytes& b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

TEST(SystemFiles, IconIsTheAssetPictureInAnIcnsFile)
{
    Bytes icon = pkgTestRead(env("VT_WORKDIR") + "/zVantorileSystemFiles/KRV");
    Bytes png = pkgTestRead(env("VT_SOURCE_DIR") + "/assets/presenter_icon.png");
    ASSERT_FALSE(png.empty());
    ASSERT_EQ(icon.size(), png.size() + 16);
    EXPECT_EQ(std::string(icon.begin(), icon.begin() + 4), "icns");
    EXPECT_EQ(be32(icon, 4), icon.size());
    EXPECT_EQ(std::string(icon.begin() + 8, icon.begin() + 12), "ic07");   // 128 x 128
    EXPECT_EQ(be32(icon, 12), png.size() + 8);
    EXPECT_TRUE(Bytes(icon.begin() + 16, icon.end()) == png);
}

TEST(SystemFiles, BrandingHoldsTheSplashValuesAndPicture)
{
    Bytes jdt = pkgTestRead(env("VT_WORKDIR") + "/zVantorileSystemFiles/JDT");
    ASSERT_EQ(jdt.size(), 180u + 900u * 600u * 3u);
    struct Value {
        int n;
        uint32_t want;
    };
    const Value values[] = {{4, 450}, {9, 150}, {14, 0x3D455C}, {19, 0xFFFFFF},
                            {29, 0},  {34, 0},  {39, 0}};
    for (const Value& v : values)
        EXPECT_EQ(be32(jdt, 4 + 4 * v.n), v.want) << "value " << v.n;
    // B, G, R, the bottom row first: the last row stored is the top colour.
    const unsigned char* bottom = &jdt[180];
    const unsigned char* top = &jdt[180 + 599u * 2700u];
    EXPECT_EQ(bottom[2] << 16 | bottom[1] << 8 | bottom[0], 0x282F3E);
    EXPECT_EQ(top[2] << 16 | top[1] << 8 | top[0], 0x3D455C);
}

TEST(SystemFiles, MakerRefusesWhatItCannotUse)
{
    const std::string tool = env("VT_BUILD_DIR") + "/cmake/make_system_file";
    const std::string dir = env("VT_BUILD_DIR") + "/system_files_test";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    // A PNG header of a 100 x 50 picture, a text that is not a PNG, and
    // branding lines with an unknown word or a value number past the block.
    Bytes wide = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                  0,    0,   0,   100, 0,    0,    0,    50};
    ASSERT_TRUE(pkgTestWrite(dir + "/wide.png", wide));
    ASSERT_TRUE(pkgTestWrite(dir + "/text.png", Bytes{'h', 'e', 'l', 'l', 'o'}));
    ASSERT_TRUE(pkgTestWrite(dir + "/word.txt", Bytes{'c', 'o', 'l', 'o', 'u', 'r', ' ', '1', '\n'}));
    const std::string past = "value 44 1\n";
    ASSERT_TRUE(pkgTestWrite(dir + "/far.txt", Bytes(past.begin(), past.end())));
    const char* cases[][2] = {
        {"icns", "wide.png"}, {"icns", "text.png"}, {"icns", "missing.png"},
        {"branding", "word.txt"}, {"branding", "far.txt"},
    };
    for (const auto& c : cases) {
        std::string out = dir + "/out";
        remove(out.c_str());
        std::string cmd = "'" + tool + "' " + c[0] + " '" + dir + "/" + c[1] + "' '" + out +
                          "' 2>/dev/null";
        EXPECT_NE(system(cmd.c_str()), 0) << c[1];
        EXPECT_FALSE(pkgTestExists(out)) << c[1];
    }
}

} // namespace
