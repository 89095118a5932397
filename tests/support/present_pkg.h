// Test support for the presenter: package.VTP built from the demo in memory
// with the package writers (header, pointer table, row stack, flow data, back
// to back as the unwrapper joins them), and branding files with chosen
// splash values and a known picture.
//
//   demoWrite(dir, "P", opt, &demo);                // tables loaded
//   BrandingSpec b; presentTestWriteBranding(dir, b);
//   std::vector<unsigned char> pkg;
//   ASSERT_TRUE(presentTestBuildPackage(&pkg));    // gPackageName, gPlayerFlags as set
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BrandingSpec {
    int centreX = 450, titleY = 100;
    int background = 0x203040, colour = 0xF0E0D0;
    int ownTitle = 0, noHelp = 0, noButtons = 0;
    uint32_t pictureSeed = 5;
};

// The splash picture's pixel at (x, y), top row 0: bytes B, G, R.
void presentTestPicturePixel(uint32_t seed, int x, int y, unsigned char out[3]);
// A JDT file's bytes: values at byte 4 + 4n, the picture from byte 180.
std::vector<unsigned char> presentTestBranding(const BrandingSpec& spec);
// dir/zVantorileSystemFiles (with pkgTestMakeSystemFiles) and this JDT;
// gPathToFiles becomes dir + "/".
bool presentTestWriteBranding(const std::string& dir, const BrandingSpec& spec);

// Runs the flow data, row pool and header writers on the loaded demo (its
// folder from gDemoFilePath and gCurrDemoName, the JDT from gPathToFiles)
// and joins the pieces; the temporary files are removed. false on failure.
bool presentTestBuildPackage(std::vector<unsigned char>* out);
