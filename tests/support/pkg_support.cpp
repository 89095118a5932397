// Test support for the package formats (see pkg_support.h).
#include "pkg_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "engine/pkg/wrapped_file.h"
#include "support/demo_writer.h"
#include "support/recgen.h"

namespace fs = std::filesystem;

namespace {
// The path pkgTestUseAlertLog chose last. pkgTestAlerts reads from it, so the log must be chosen
// before alerts are looked for.
std::string sAlertLog;
}

std::vector<unsigned char> pkgTestRead(const std::string& path) { return recgenReadFile(path); }

bool pkgTestWrite(const std::string& path, const std::vector<unsigned char>& bytes)
{
    return recgenWriteBytes(bytes, path);
}

bool pkgTestExists(const std::string& path)
{
    // With an error code the look-up does not throw; a path that cannot be examined counts as
    // missing.
    std::error_code ec;
    return fs::exists(path, ec);
}

void pkgTestUseAlertLog(const std::string& dir)
{
    sAlertLog = dir + "/alerts.log";
    remove(sAlertLog.c_str());
    setenv("VT_ALERT_LOG", sAlertLog.c_str(), 1);
}

std::vector<std::string> pkgTestAlerts()
{
    // A log that was never written cannot be opened and gives an empty list, the same answer as no
    // alerts.
    std::vector<std::string> lines;
    std::ifstream in(sAlertLog);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void pkgTestMakeSystemFiles(const std::string& dir)
{
    std::string sys = dir + "/zVantorileSystemFiles";
    fs::create_directories(sys);
    // The fixed seed gives the same bytes on every run, so packages built from them can be
    // compared between runs.
    std::mt19937 rng(42);
    const char* names[5] = {"BHY", "BHX", "KRX", "KRY", "KRV"};
    for (int i = 0; i < 5; i++) {
        // The sizes are 300, 397, 494, 591 and 688: no two are alike, so a mixed-up program shows
        // by its length alone.
        std::vector<unsigned char> b(300 + 97 * i);
        std::string tag = std::string("stand-in ") + names[i] + "\n";
        // The values run from 1 to 200, so these files hold neither a zero byte nor 0xFF.
        for (size_t k = 0; k < b.size(); k++) b[k] = (unsigned char)(rng() % 200 + 1);
        memcpy(b.data(), tag.data(), tag.size());
        pkgTestWrite(sys + "/" + names[i], b);
    }
    std::vector<unsigned char> jdt(1620180);
    for (size_t k = 0; k < jdt.size(); k++) jdt[k] = (unsigned char)(k * 7);
    pkgTestWrite(sys + "/JDT", jdt);
    snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
}

int32_t pkgTestEntry(const std::vector<unsigned char>& pkg, size_t start, int n, int w)
{
    // The entries start 10 bytes into the package, each two big-endian words of 4 bytes. Entry 19,
    // word 1 is therefore at start + 10 + 152 + 4 = start + 166. Nothing is checked here: pkg must
    // reach that far.
    const unsigned char* p = pkg.data() + start + 10 + 8 * n + 4 * w;
    return (int32_t)(((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3]);
}

bool pkgTestFrame(const std::vector<unsigned char>& pkg, size_t start, int f, std::vector<unsigned char>* out)
{
    // Entry 19 holds the width and height, entry 18 the frame count, and entry 1 the pointer
    // table's offset from start. The sums are done in 64 bits so that large header values do not
    // overflow before the range checks.
    const int64_t W = pkgTestEntry(pkg, start, 19, 0), H = pkgTestEntry(pkg, start, 19, 1);
    const int64_t N = pkgTestEntry(pkg, start, 18, 0);
    const int64_t lines = (int64_t)start + pkgTestEntry(pkg, start, 1, 0);
    // The stack follows the pointer table, which has 3 bytes for each row of each frame: 8 frames
    // of 32 rows take 768 bytes.
    const int64_t stack = lines + N * H * 3;
    if (f < 0 || f >= N || lines + (f + 1) * H * 3 > (int64_t)pkg.size()) return false;
    out->assign((size_t)(W * H * 3), 0);
    for (int64_t y = 0; y < H; y++) {
        const unsigned char* e = pkg.data() + lines + (f * H + y) * 3;
        // A pointer is a row number, not a byte offset: bytes 0, 1, 2 mean row 258, found 258 * W
        // * 3 bytes into the stack. This fixed step works only on an uncompressed stack.
        int64_t row = ((int64_t)e[0] << 16) | (e[1] << 8) | e[2];
        int64_t at = stack + row * W * 3;
        // A bad row number ends the work midway, with the rows above it already copied, so out is
        // of use only after true.
        if (at + W * 3 > (int64_t)pkg.size()) return false;
        memcpy(out->data() + y * W * 3, pkg.data() + at, (size_t)(W * 3));
    }
    return true;
}

std::vector<unsigned char> pkgTestWrapped(const std::vector<unsigned char>& program,
                                          const std::vector<std::vector<unsigned char>>& pieces,
                                          uint32_t width, uint32_t height, const std::string& name)
{
    std::vector<unsigned char> f = program;
    unsigned char marker[PAYLOAD_MARKER_LEN];
    pkgBuildPayloadMarker(marker);
    f.insert(f.end(), marker, marker + PAYLOAD_MARKER_LEN);
    const char* magic = "VTwrap_v01";
    f.insert(f.end(), magic, magic + 10);
    // Words 0 to 8 take the piece sizes, 14 and 15 the picture size, and the others stay zero. A
    // tenth piece would be appended with no size in the table, so nine is the limit.
    uint32_t table[18] = {};
    for (size_t k = 0; k < pieces.size() && k < 9; k++) table[k] = (uint32_t)pieces[k].size();
    table[14] = width;
    table[15] = height;
    // Each word goes out highest byte first: a width of 160 becomes 0, 0, 0, 160.
    for (uint32_t v : table)
        for (int i = 0; i < 4; i++) f.push_back((unsigned char)(v >> (24 - 8 * i)));
    for (const auto& p : pieces) f.insert(f.end(), p.begin(), p.end());
    // The name has neither a length nor an ending zero: it runs from this byte to the end of the
    // file.
    f.push_back(0xFF);
    f.insert(f.end(), name.begin(), name.end());
    return f;
}

void pkgTestReferencePool(const std::string& dmrPath, std::vector<unsigned char>* stack,
                          std::vector<unsigned char>* lines)
{
    const int W = gCropSize[2], H = gCropSize[3];
    const size_t rb = (size_t)W * 3;
    PalRect crop = {gCropSize[0], gCropSize[1], W, H};
    std::vector<unsigned char> pic(rb * H);
    stack->clear();
    lines->clear();
    for (int f = 0; f < gFrameCount; f++) {
        demoRecframeCroppedToMembuff(dmrPath.c_str(), gFrameData[f].baseOffset, gFrameData[f].recordOffset,
                                     &crop, pic.data(), 3, 1);
        for (int y = 0; y < H; y++) {
            // The first equal row wins. When none is equal, k has stopped at rows, which is the
            // number the new row gets once appended. Rows A, B, A give the pool A, B and the
            // pointers 0, 1, 0.
            size_t rows = stack->size() / rb, k = 0;
            for (; k < rows; k++)
                if (memcmp(stack->data() + k * rb, pic.data() + y * rb, rb) == 0) break;
            if (k == rows) stack->insert(stack->end(), pic.begin() + y * rb, pic.begin() + (y + 1) * rb);
            lines->push_back((unsigned char)(k >> 16));
            lines->push_back((unsigned char)(k >> 8));
            lines->push_back((unsigned char)k);
        }
    }
}

bool pkgTestWritePieceFiles()
{
    // Each result is checked with EXPECT and then tested again, because ASSERT returns no value
    // and cannot be used in a function that answers bool.
    const int flow = writeFlowDataTmpFile();
    EXPECT_EQ(flow, 0) << "flow data";
    if (flow != 0) return false;
    const int pool = buildStackAndLinePointerFiles();
    EXPECT_EQ(pool, POOL_DONE) << "row pool";
    if (pool != POOL_DONE) return false;
    // Only a negative result is a failure here, unlike the two steps before, which must match one
    // exact value.
    const int compressed = compressStackFileViaLineRefs(0);
    EXPECT_GE(compressed, 0) << "compressed stack";
    if (compressed < 0) return false;
    const int header = writeHeaderTmpFile();
    EXPECT_GE(header, 0) << "header";
    return header >= 0;
}

bool pkgTestPackTrip(const std::string& dir, int frames, WrittenDemo* demo)
{
    pkgTestMakeSystemFiles(dir);
    pkgTestUseAlertLog(dir);
    DemoWriterOptions opt;
    opt.frames = frames;
    opt.width = 160;
    opt.height = 120;
    const bool written = demoWrite(dir, "Trip", opt, demo);
    EXPECT_TRUE(written) << "demo";
    if (!written) return false;
    snprintf(gPackageName, sizeof gPackageName, "Trip Demo");
    gPlayerFlags[20] = 0;
    return pkgTestWritePieceFiles();
}

std::string pkgTestWrapDemo(const std::string& wrapper, const std::string& demoFolder,
                            const std::vector<std::string>& programs, const std::string& name,
                            const std::string& out)
{
    // The order matters: these become pieces 0 to 3, which pkgTestUnwrapPackage takes out by
    // number, and the programs follow from piece 4.
    std::vector<std::string> paths = {demoFolder + "tmpHeadDat.tmp", demoFolder + "tmpLinesDat.tmp",
                                      demoFolder + "tmpStackCompr.tmp", demoFolder + "tmpFlowDat.tmp"};
    paths.insert(paths.end(), programs.begin(), programs.end());
    // These pointers lead into the strings of paths, which must not change or grow until the file
    // is written.
    std::vector<const char*> pieces;
    for (const std::string& p : paths) pieces.push_back(p.c_str());
    char why[300] = "";
    if (writeWrappedFile(wrapper.c_str(), pieces.data(), (int)pieces.size(), gCropSize[2], gCropSize[3],
                         name.c_str(), out.c_str(), why, sizeof why) == 0)
        return "";
    // An empty answer means success, so a failure that gave no reason still needs some text.
    return why[0] ? why : "not written";
}

std::vector<unsigned char> pkgTestUnwrapPackage(const std::string& wrapped, const std::string& workDir,
                                                WrapInfo* info)
{
    int64_t start = payloadFindStart(wrapped.c_str());
    EXPECT_GT(start, 0);
    EXPECT_EQ(payloadReadInfo(wrapped.c_str(), start, info), PAY_OK);
    std::string pkg = workDir + "/package.VTP";
    // One style for each piece, by number. Piece 2, which pkgTestWrapDemo takes from the
    // compressed stack, is the only one with style 4.
    const int styles[4] = {1, 2, 4, 2};
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(payloadPlacePiece(wrapped.c_str(), info, n, pkg.c_str(), styles[n], nullptr), PAY_OK);
    return pkgTestRead(pkg);
}
