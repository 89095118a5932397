// No built program may contain the PayloadMarker: the unwrapper and the
// Windows presenter find their payload by the first occurrence in their own
// file, so a marker inside the code would be taken for the payload.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/pkg/payload_marker.h"

namespace fs = std::filesystem;

namespace {

bool isProgram(const fs::directory_entry& e)
{
    std::error_code ec;
    if (!e.is_regular_file(ec)) return false;
    std::string name = e.path().filename().string();
    bool exe = name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
    if (!exe && (fs::status(e.path(), ec).permissions() & fs::perms::owner_exec) == fs::perms::none)
        return false;
    FILE* f = fopen(e.path().c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char head[4] = {};
    size_t n = fread(head, 1, 4, f);
    fclose(f);
    return n == 4 && (memcmp(head, "\x7f" "ELF", 4) == 0 || memcmp(head, "MZ", 2) == 0);
}

// Where the file's first marker ends, and whether a payload or a package
// follows it there (a wrapped file or a presenter with its package is not a
// program of the build but an output).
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

TEST(MarkerScan, NoBuiltProgramHoldsThePayloadMarker)
{
    const char* build = getenv("VT_BUILD_DIR");
    if (build == nullptr || *build == 0) GTEST_SKIP() << "VT_BUILD_DIR is not set (run through CTest)";
    std::vector<std::string> scanned;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(build, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!isProgram(*it)) continue;
        bool output;
        int64_t at = markerIn(it->path(), &output);
        if (output) continue;
        scanned.push_back(it->path().string());
        EXPECT_LT(at, 0) << it->path() << " holds the payload marker ending at byte " << at;
    }
    std::string self = fs::canonical("/proc/self/exe", ec).string();
    bool sawSelf = false;
    for (const std::string& s : scanned) sawSelf = sawSelf || fs::canonical(s, ec).string() == self;
    EXPECT_TRUE(sawSelf) << "the scan must include this test program";
}

}  // namespace
