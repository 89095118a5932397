// Wrapped files end to end: a generated demo packaged in both compression
// modes, unwrapped from behind the stand-in unwrapper and read back frame by
// frame; missing pieces refused; damaged files refused, never a crash.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/frame_rebuild.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "engine/pkg/wrapped_file.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace {

// Packages a generated demo, takes the package out of the wrapped file again and compares it with
// the recording it came from. Preparation writes temporary files, finishStandardPackage turns them
// into a Mac and a Windows file, and the payload reader places the pieces back. Names, crop,
// compression mode and target folder pass through globals, which the fixture and the tests set
// before packaging. Other tests remove an input or a temporary file, cut a wrapped file at every
// length, or flip bytes in it.
typedef std::vector<unsigned char> Bytes;
namespace fs = std::filesystem;

// Fixture with a 24-frame demo, the system files that get wrapped around it and the package
// settings. plainStack and flow hold what the package must contain.
class Wrapped : public ::testing::Test {
protected:
    std::string dir;
    WrittenDemo demo;
    Bytes plainStack, flow;
    void SetUp() override
    {
        dir = demoTestDir("wrapped");
        pkgTestMakeSystemFiles(dir);
        pkgTestUseAlertLog(dir);
        DemoWriterOptions opt;
        opt.frames = 24;
        opt.width = 80;
        opt.height = 60;
        opt.seed = 9;
        ASSERT_TRUE(demoWrite(dir, "Trip", opt, &demo));
        snprintf(gPackageName, sizeof gPackageName, "Round Trip");
        snprintf(gPackageNotes, sizeof gPackageNotes, "Notes for the splash");
        // 0 sends the output to Demo_Packages, 2 to Demo_Keynotes. The flag is global, so it is
        // set back here for every test.
        gPlayerFlags[20] = 0;
    }
    // Steps 2 and 3 of the preparation, as the packaging worker runs them.
    void prepare()
    {
        ASSERT_EQ(writeFlowDataTmpFile(), 0);
        ASSERT_EQ(buildStackAndLinePointerFiles(), POOL_DONE);
        // Read now because a successful finishStandardPackage deletes the temporary files. For the
        // same reason prepare has to run again before each packaging.
        plainStack = pkgTestRead(demo.folder + "tmpStackDat.tmp");
        flow = pkgTestRead(demo.folder + "tmpFlowDat.tmp");
    }
    std::string outFile(const char* kind, const char* suffix)
    {
        return dir + "/" + kind + "/Round Trip/Round Trip " + suffix;
    }
    // Checks the package at start of pkg against the demo.
    void expectPackageMatchesDemo(const Bytes& pkg, size_t start)
    {
        ASSERT_GE(pkg.size(), start + 250);
        EXPECT_EQ(memcmp(pkg.data() + start, "VTpkg_v04_", 10), 0);
        const int32_t linesAt = pkgTestEntry(pkg, start, 1, 0), stackAt = pkgTestEntry(pkg, start, 2, 0);
        const int32_t flowAt = pkgTestEntry(pkg, start, 3, 0);
        // The table must give the size of the expanded stack, as that is what lies in the package
        // once it is unwrapped.
        ASSERT_EQ(pkgTestEntry(pkg, start, 2, 1), (int32_t)plainStack.size());
        EXPECT_TRUE(Bytes(pkg.begin() + start + stackAt, pkg.begin() + start + flowAt) == plainStack)
            << "the expanded stack differs from tmpStackDat.tmp";
        EXPECT_TRUE(Bytes(pkg.begin() + start + flowAt, pkg.end()) == flow);
        // The row pointers fill the gap exactly, three bytes for each row of each frame, with the
        // stack directly behind them.
        EXPECT_EQ(stackAt, linesAt + gFrameCount * gCropSize[3] * 3);
        PalRect crop = {gCropSize[0], gCropSize[1], gCropSize[2], gCropSize[3]};
        Bytes want((size_t)crop.w * crop.h * 3), got;
        for (int f = 0; f < gFrameCount; f++) {
            ASSERT_GE(demoRecframeCroppedToMembuff(demo.dmr.c_str(), gFrameData[f].baseOffset,
                                                   gFrameData[f].recordOffset, &crop, want.data(), 3, 1),
                      0);
            // The frame is put together from the package and compared with one rebuilt from the
            // recording, so an error in the pointers, the stack or the table shows up as a wrong
            // picture.
            ASSERT_TRUE(pkgTestFrame(pkg, start, f, &got));
            EXPECT_TRUE(got == want) << "frame " << f;
        }
    }
};

TEST_F(Wrapped, RoundTripInBothModes)
{
    const std::string sys = dir + "/zVantorileSystemFiles/";
    for (int search = 0; search <= 1; search++) {
        SCOPED_TRACE(search ? "search mode" : "previous-row mode");
        prepare();
        // 1 selects the search for a similar row, 2 the comparison with the previous row. Both
        // have to give the same package after expansion.
        gEdSizes[7] = search ? 1 : 2;
        finishStandardPackage();
        EXPECT_EQ(gPackageStepNumber.load(), 5);
        ASSERT_EQ(gProgressDecaPercent.load(), 1000);
        for (const char* t : {"tmpHeadDat.tmp", "tmpLinesDat.tmp", "tmpStackDat.tmp", "tmpStackCompr.tmp",
                              "tmpFlowDat.tmp"})
            EXPECT_FALSE(pkgTestExists(demo.folder + t)) << t;
        EXPECT_TRUE(pkgTestAlerts().empty());

        // The Mac file: BHY, marker, magic, table, pieces 0 to 5, 0xFF, name.
        const std::string mac = outFile("Demo_Packages", "MacOSX");
        Bytes m = pkgTestRead(mac), bhy = pkgTestRead(sys + "BHY");
        EXPECT_TRUE(Bytes(m.begin(), m.begin() + bhy.size()) == bhy);
        WrapInfo info;
        Bytes pkg = pkgTestUnwrapPackage(mac, dir, &info);
        // The marker's 99 bytes follow BHY directly, and the payload starts behind them.
        EXPECT_EQ(info.start, (int64_t)bhy.size() + 99);
        EXPECT_STREQ(info.name, "Round Trip");
        // The unused entries have to be zero; 4 and 5, checked below, are the sizes of the two
        // presenter pieces.
        for (int n : {6, 7, 8, 9, 10, 11, 12, 13, 16, 17}) EXPECT_EQ(info.table[n], 0u) << n;
        EXPECT_EQ(info.table[14], (uint32_t)gCropSize[2]);
        EXPECT_EQ(info.table[15], (uint32_t)gCropSize[3]);
        EXPECT_EQ(info.table[4], pkgTestRead(sys + "KRV").size());
        EXPECT_EQ(info.table[5], pkgTestRead(sys + "KRY").size());
        expectPackageMatchesDemo(pkg, 0);
        struct stat st;
        ASSERT_EQ(stat(mac.c_str(), &st), 0);
        // The Mac file must be executable, or it could not be started after packaging.
        EXPECT_EQ(st.st_mode & 0777, 0777u);

        // The Windows file: BHX, piece 4 the presenter KRX, no piece 5.
        const std::string win = outFile("Demo_Packages", "Windows.exe");
        Bytes krx = pkgTestRead(sys + "KRX");
        Bytes w = pkgTestRead(win);
        std::string tail = "\xFF" "Round Trip";
        EXPECT_EQ(std::string(w.end() - tail.size(), w.end()), tail);
        // Piece 4 is the last one here and ends right before the 11-byte trailer, 0xFF and the ten
        // characters of the name.
        EXPECT_TRUE(Bytes(w.end() - tail.size() - krx.size(), w.end() - tail.size()) == krx);
        Bytes wpkg = pkgTestUnwrapPackage(win, dir, &info);
        EXPECT_EQ(info.table[5], 0u);
        // Apart from the presenters, both files must carry the same package.
        EXPECT_TRUE(wpkg == pkg);

        // The Windows presenter with its package attached behind the marker.
        std::string presenter = dir + "/presenter.exe";
        // Style 1 writes the presenter as a file of its own. Marker and package are then appended
        // by hand, in that order, because the scan returns the offset directly behind the marker.
        ASSERT_EQ(payloadPlacePiece(win.c_str(), &info, 4, presenter.c_str(), 1, nullptr), PAY_OK);
        Bytes mk(PAYLOAD_MARKER_LEN);
        pkgBuildPayloadMarker(mk.data());
        Bytes p = pkgTestRead(presenter);
        p.insert(p.end(), mk.begin(), mk.end());
        p.insert(p.end(), wpkg.begin(), wpkg.end());
        int64_t at = pkgFindPayloadMarkerInMemory(p.data(), p.size());
        // This also shows that KRX holds no full marker, since the scan would have stopped at that
        // one.
        ASSERT_EQ(at, (int64_t)krx.size() + 99);
        expectPackageMatchesDemo(p, (size_t)at);
    }
    // No working file may remain beside the finished package.
    EXPECT_FALSE(pkgTestExists(outFile("Demo_Packages", "MacOSX.tmp")));
}

TEST_F(Wrapped, KeynotePackagesGoToTheirOwnFolder)
{
    prepare();
    gPlayerFlags[20] = 2;
    finishStandardPackage();
    ASSERT_EQ(gProgressDecaPercent.load(), 1000);
    EXPECT_TRUE(pkgTestExists(outFile("Demo_Keynotes", "MacOSX")));
    EXPECT_TRUE(pkgTestExists(outFile("Demo_Keynotes", "Windows.exe")));
    // The setting has to replace the usual folder, not add a second copy.
    EXPECT_FALSE(pkgTestExists(dir + "/Demo_Packages"));
}

TEST_F(Wrapped, MissingPieceIsRefusedBeforeWriting)
{
    for (const char* missing : {"KRX", "BHY", "KRV", "KRY", "BHX"}) {
        SCOPED_TRACE(missing);
        // Made anew in each round, because the round before removed one of the pieces.
        pkgTestMakeSystemFiles(dir);
        pkgTestUseAlertLog(dir);
        fs::remove_all(dir + "/Demo_Packages");
        prepare();
        remove((dir + "/zVantorileSystemFiles/" + missing).c_str());
        finishStandardPackage();
        EXPECT_LT(gProgressDecaPercent.load(), 0);
        std::vector<std::string> alerts = pkgTestAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find(missing), std::string::npos) << alerts[0];
        // Neither file may appear, even if the missing piece belongs to only one of them: without
        // BHX the Mac file is not written either.
        EXPECT_FALSE(pkgTestExists(outFile("Demo_Packages", "MacOSX")));
        EXPECT_FALSE(pkgTestExists(outFile("Demo_Packages", "Windows.exe")));
    }
}

TEST_F(Wrapped, MissingTemporaryFileEndsTheProgram)
{
    struct Case {
        const char* file;
        const char* alert;
    } cases[] = {
        {"tmpStackDat.tmp", "Compress Package Fail\tCompr PKG Error 002"},
        {"tmpFlowDat.tmp", "Exiting...\tUnexpected Err PKG006lp"},
        {"tmpLinesDat.tmp", "Exiting...\tUnexpected Err PKG006lp"},
    };
    // The program ends in a child process, so the loop can go on. prepare runs again in each round
    // to bring back the file removed before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir + "/Demo_Packages");
        prepare();
        remove((demo.folder + c.file).c_str());
        pkgTestUseAlertLog(dir);
        EXPECT_EXIT(finishStandardPackage(), ::testing::ExitedWithCode(0), "");
        std::vector<std::string> alerts = pkgTestAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], c.alert);
        EXPECT_FALSE(pkgTestExists(outFile("Demo_Packages", "MacOSX")));
    }
}

// A small wrapped file for the damage tests.
Bytes smallWrapped(const std::string& dir, WrittenDemo* d, const std::string& out)
{
    DemoWriterOptions opt;
    opt.frames = 4;
    opt.width = 24;
    opt.height = 16;
    EXPECT_TRUE(demoWrite(dir, "Small", opt, d));
    writeFlowDataTmpFile();
    buildStackAndLinePointerFiles();
    gEdSizes[7] = 1;
    compressStackFileViaLineRefs(0);
    // The order matters: readAll expands piece 2, so the compressed stack must come third. The
    // plain stack takes the place of the header as piece 0.
    const char* names[4] = {"tmpStackDat.tmp", "tmpLinesDat.tmp", "tmpStackCompr.tmp", "tmpFlowDat.tmp"};
    std::string p[4];
    for (int i = 0; i < 4; i++) p[i] = d->folder + names[i];
    // These pointers refer to the strings in p, which must stay alive and unchanged until the file
    // is written.
    const char* pieces[4] = {p[0].c_str(), p[1].c_str(), p[2].c_str(), p[3].c_str()};
    char why[300];
    EXPECT_EQ(writeWrappedFile((dir + "/zVantorileSystemFiles/BHX").c_str(), pieces, 4, gCropSize[2],
                               gCropSize[3], "Small", out.c_str(), why, sizeof why),
              0)
        << why;
    return pkgTestRead(out);
}

// Reads every piece out; PAY_OK only when all of them came out.
int readAll(const std::string& path, const std::string& out, WrapInfo* info)
{
    int64_t start = payloadFindStart(path.c_str());
    if (start < 0) return (int)start;
    int rc = payloadReadInfo(path.c_str(), start, info);
    // Piece 0 starts the file anew, piece 2 is expanded and appended, 1 and 3 are appended as they
    // are.
    for (int n = 0; rc == PAY_OK && n < 4; n++)
        rc = payloadPlacePiece(path.c_str(), info, n, out.c_str(), n == 2 ? 4 : n == 0 ? 1 : 2, nullptr);
    return rc;
}

TEST_F(Wrapped, DamagedFilesAreRefused)
{
    WrittenDemo d;
    const std::string good = dir + "/good", bad = dir + "/bad", out = dir + "/out";
    Bytes file = smallWrapped(dir, &d, good);
    WrapInfo info;
    ASSERT_EQ(readAll(good, out, &info), PAY_OK);
    const Bytes whole = pkgTestRead(out);
    // Index of the S in "Small"; the 0xFF sits one byte before it.
    const size_t nameAt = file.size() - 5;

    // Every truncation: refused, except cuts inside the name, which leave a
    // shorter name and the same pieces.
    for (size_t len = 0; len < file.size(); len++) {
        pkgTestWrite(bad, Bytes(file.begin(), file.begin() + len));
        int rc = readAll(bad, out, &info);
        // A cut at nameAt + 2 leaves the name "Sm" and is accepted. A cut at nameAt itself leaves
        // an empty name, which is refused like the shorter files.
        if (len > nameAt) {
            ASSERT_EQ(rc, PAY_OK) << len;
            EXPECT_EQ(std::string(info.name), std::string("Small").substr(0, len - nameAt));
            EXPECT_TRUE(pkgTestRead(out) == whole);
        } else {
            ASSERT_NE(rc, PAY_OK) << "truncated to " << len;
        }
    }

    // Seeded flips: never a crash; a flip in the magic, a piece size or the
    // trailer's 0xFF is always refused.
    const size_t start = pkgFindPayloadMarkerInMemory(file.data(), file.size());
    // The fixed seed makes a failing round come back in the same way on the next run.
    std::mt19937 rng(1234);
    for (int round = 0; round < 1500; round++) {
        Bytes f = file;
        // Picks a place from 20 bytes before the payload, inside the marker, up to the last byte
        // of the name. XOR with 1 to 255 is sure to change the byte.
        size_t at = start - 20 + rng() % (f.size() - start + 20);
        f[at] ^= (unsigned char)(1 + rng() % 255);
        // Every third round flips a second byte, which may hit the same place or balance a changed
        // size. Such rounds are therefore left out of the check below.
        if (round % 3 == 0) f[start + rng() % (f.size() - start)] ^= (unsigned char)(1 + rng() % 255);
        pkgTestWrite(bad, f);
        int rc = readAll(bad, out, &info);
        // Covers the ten magic bytes, the first nine table entries and the 0xFF. A flip elsewhere,
        // such as in a pixel, may pass unnoticed; there it is enough that the reader returns.
        bool critical = (at >= start && at < start + 10 + 4 * 9) || at == nameAt - 1;
        if (critical && round % 3 != 0) {
            EXPECT_NE(rc, PAY_OK) << "flip at " << at;
        }
    }
}

}  // namespace
