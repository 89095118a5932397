// No built program may contain the PayloadMarker: the unwrapper and the
// Windows presenter find their payload by the first occurrence in their own
// file, so a marker inside the code would be taken for the payload.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "engine/pkg/payload_marker.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace fs = std::filesystem;

namespace {

bool isProgram(const fs::path& p)
{
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    FILE* f = fopen(p.c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char head[4] = {};
    size_t n = fread(head, 1, 4, f);
    fclose(f);
    return n == 4 && (memcmp(head, "\x7f" "ELF", 4) == 0 || memcmp(head, "MZ", 2) == 0);
}

// Where the file's first marker ends (-1 none), and whether a payload or a
// package follows it there.
int64_t markerIn(const fs::path& p, bool* isOutput)
{
    *isOutput = false;
    FILE* f = fopen(p.c_str(), "rb");
    if (f == nullptr) return -1;
    int64_t at = pkgFindPayloadMarker(f);
    if (at >= 0) {
        char next[10] = {};
        fseeko(f, at, SEEK_SET);
        size_t n = fread(next, 1, sizeof next, f);
        *isOutput = (n == 10 && memcmp(next, "VTwrap_v01", 10) == 0) ||
                    (n >= 9 && memcmp(next, "VTpkg_v04", 9) == 0);
    }
    fclose(f);
    return at;
}

// The programs the editor ships or copies into its wrapped files, where they
// exist in this build.
std::vector<fs::path> shippedPrograms(const fs::path& build)
{
    const fs::path work = build / "Vantorile", sys = work / "zVantorileSystemFiles";
    std::vector<fs::path> found;
    std::error_code ec;
    for (const fs::path& p : {work / "Vantorile", sys / "KRY", sys / "BHY", sys / "KRX", sys / "BHX"})
        if (fs::is_regular_file(p, ec)) found.push_back(p);
    for (auto it = fs::directory_iterator(sys, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0 && it->is_regular_file(ec))
            found.push_back(it->path());
    }
    return found;
}

TEST(MarkerScan, NoBuiltProgramHoldsThePayloadMarker)
{
    const char* build = getenv("VT_BUILD_DIR");
    if (build == nullptr || *build == 0) GTEST_SKIP() << "VT_BUILD_DIR is not set (run through CTest)";
    std::error_code ec;

    // The shipped programs are scanned whatever follows a marker: one of
    // them holding it is the fault itself.
    std::set<std::string> seen;
    for (const fs::path& p : shippedPrograms(build)) {
        bool output;
        int64_t at = markerIn(p, &output);
        EXPECT_LT(at, 0) << p << " holds the payload marker ending at byte " << at;
        seen.insert(fs::canonical(p, ec).string());
        std::cout << "scanned " << p.string() << "\n";
    }

    // Every other program of the build (the tests link the same engine), but
    // not the wrapped files and presenters-with-package that tests leave.
    bool sawSelf = false;
    const std::string self = fs::canonical("/proc/self/exe", ec).string();
    for (auto it = fs::recursive_directory_iterator(build, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string path = fs::canonical(it->path(), ec).string();
        if (seen.count(path) != 0 || !isProgram(it->path())) continue;
        bool output;
        int64_t at = markerIn(it->path(), &output);
        if (output) continue;
        EXPECT_LT(at, 0) << it->path() << " holds the payload marker ending at byte " << at;
        sawSelf = sawSelf || path == self;
    }
    EXPECT_TRUE(sawSelf) << "the scan must include this test program";
}

TEST(MarkerScan, TheScanSeesAMarkerInsideAProgram)
{
    std::string dir = demoTestDir("markerscan");
    std::vector<unsigned char> prog = pkgTestRead("/proc/self/exe");
    ASSERT_GT(prog.size(), 1000u);
    unsigned char m[PAYLOAD_MARKER_LEN];
    pkgBuildPayloadMarker(m);
    prog.insert(prog.begin() + 700, m, m + PAYLOAD_MARKER_LEN);
    ASSERT_TRUE(pkgTestWrite(dir + "/prog", prog));
    ASSERT_TRUE(isProgram(dir + "/prog"));
    bool output;
    EXPECT_EQ(markerIn(dir + "/prog", &output), 700 + PAYLOAD_MARKER_LEN);
    EXPECT_FALSE(output);
}

}  // namespace
