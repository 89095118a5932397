// Finding and reading a package: a package built by the package writers from
// a generated demo reads back into the same tables and pictures, alone or
// attached to a Windows presenter; the settings file and the built-in
// locations; days to expiry; the flow data's fields and format errors; and
// damaged packages, which end with an alert and never crash.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "presenter/presenter.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/present_pkg.h"

namespace {

typedef std::vector<unsigned char> Bytes;

struct Frame {
    std::string name, note;
    int64_t noteX, noteY;
};

std::string slotText(int64_t slot) {
    if (slot < DEMO_TEXT_FIRST || slot > DEMO_TEXT_LAST || gTxtRecData[slot][0] == 0) return "";
    return gTxtRecVals[slot];
}

std::vector<Frame> framesInMemory() {
    std::vector<Frame> out;
    for (int f = 0; f < gFrameCount; f++)
        out.push_back({slotText(gFrameData[f].nameText), slotText(gFrameData[f].noteText),
                       gFrameData[f].noteX, gFrameData[f].noteY});
    return out;
}

std::vector<InstrRecord> instrsInMemory() {
    return std::vector<InstrRecord>(gInstrData, gInstrData + gInstrCount);
}

void putEntry(Bytes& pkg, size_t start, int n, int w, int32_t v) {
    pkgPutBE32(pkg.data() + start + 10 + 8 * n + 4 * w, (uint32_t)v);
}

// Runs body in a child process and reports how it ended: the exit status,
// or 1000 + the signal that killed it.
int inChild(const std::function<void()>& body) {
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        fflush(stdout);
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PackageRead : public ::testing::Test {
protected:
    std::string dir, pkgPath;
    // Writes p as the package, with no alert logged yet, and points the
    // presenter at it.
    void usePackage(const Bytes& p) {
        ASSERT_TRUE(pkgTestWrite(pkgPath, p));
        remove((dir + "/alerts.log").c_str());
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", pkgPath.c_str());
        gDemoPackageOffsetBytes[0] = 0;
    }
    // Reads it in a child, for packages that end the presenter.
    static int loadInChild() { return inChild([] { loadMetaData(); }); }
    // The one alert of a package the presenter cannot read.
    std::vector<std::string> fatalAlert(const char* code) const {
        return {std::string("Fatal ") + code + "\tCould not read package: " + pkgPath};
    }
    WrittenDemo demo;
    Bytes pkg;
    std::vector<Frame> wantFrames;
    std::vector<InstrRecord> wantInstrs;
    int cropX = 0, cropY = 0;

    void SetUp() override {
        pal_InitPAL();
        dir = demoTestDir("present_read");
        pkgTestUseAlertLog(dir);
        DemoWriterOptions opt;
        opt.frames = 6;
        opt.width = 80;
        opt.height = 60;
        ASSERT_TRUE(demoWrite(dir, "Pkg", opt, &demo));
        ASSERT_TRUE(presentTestWriteBranding(dir, BrandingSpec()));
        gHeaderData[2] = 3;  // home frame number 3: index 3
        gHeaderData[3] = 1;
        snprintf(gPackageName, sizeof gPackageName, "Sample Package");
        snprintf(gPackageNotes, sizeof gPackageNotes, "Line one\nLine two");
        memset(gPlayerFlags, 0, sizeof gPlayerFlags);
        const int flags[][2] = {{6, 30}, {7, 1}, {8, 1}, {9, 1}, {10, 2}, {11, 1}, {12, 1}, {15, 0}};
        for (const auto& f : flags) gPlayerFlags[f[0]] = f[1];
        cropX = gCropSize[0];
        cropY = gCropSize[1];
        wantFrames = framesInMemory();
        // What the flow data carries: targets as indices, rectangles relative
        // to the crop, waits and keys without a rectangle.
        for (int k = 0; k < gInstrCount; k++) {
            InstrRecord in = gInstrData[k];
            if (in.target == -1) in.target = in.frame + 1;
            if (strchr("ELMR", in.type)) {
                in.left -= cropX;
                in.right -= cropX;
                in.top -= cropY;
                in.bottom -= cropY;
            } else {
                in.left = in.left < 0 ? 0 : in.left;
                in.top = in.right = in.bottom = 0;
            }
            wantInstrs.push_back(in);
        }
        ASSERT_TRUE(presentTestBuildPackage(&pkg));
        pkgPath = dir + "/package.VTP";
        ASSERT_TRUE(pkgTestWrite(pkgPath, pkg));
        forgetTables();
    }
    void TearDown() override {
        pal_DestroyWinBuff(0);
        pal_DestroyWinBuff(1);
        unsetenv("VT_ALERT_LOG");
    }

    void forgetTables() {
        for (int f = 0; f < gFrameCount; f++) memset(&gFrameData[f], 0x5A, sizeof gFrameData[f]);
        gFrameCount = 0;
        gInstrCount = 0;
        demoInitDatastores();
        memset(gPlayerFlags, 0, sizeof gPlayerFlags);
        memset(gCropSize, 0, sizeof gCropSize);
        memset(gDemoPackageVals, 0, sizeof gDemoPackageVals);
        memset(gDemoPackageStrings, 0, sizeof gDemoPackageStrings);
    }

    void useSettings(const std::string& line) {
        ASSERT_TRUE(pkgTestWrite(dir + "/VTP_set.txt", Bytes(line.begin(), line.end())));
    }

    void expectTablesAsPackaged() {
        EXPECT_EQ(gFrameCount, 6);
        EXPECT_EQ(gCropSize[0], 0);
        EXPECT_EQ(gCropSize[1], 0);
        EXPECT_EQ(gCropSize[2], 60);
        EXPECT_EQ(gCropSize[3], 46);
        std::vector<Frame> frames = framesInMemory();
        ASSERT_EQ(frames.size(), wantFrames.size());
        for (size_t f = 0; f < frames.size(); f++) {
            EXPECT_EQ(frames[f].name, wantFrames[f].name) << f;
            EXPECT_EQ(frames[f].note, wantFrames[f].note) << f;
            EXPECT_EQ(frames[f].noteX, wantFrames[f].noteX) << f;
            EXPECT_EQ(frames[f].noteY, wantFrames[f].noteY) << f;
        }
        std::vector<InstrRecord> instrs = instrsInMemory();
        ASSERT_EQ(instrs.size(), wantInstrs.size());
        for (size_t k = 0; k < instrs.size(); k++)
            EXPECT_EQ(memcmp(&instrs[k], &wantInstrs[k], sizeof(InstrRecord)), 0)
                << k << ": frame " << instrs[k].frame << " type " << instrs[k].type << " target "
                << instrs[k].target << " left " << instrs[k].left;
    }

    // Buffer 1 against the recording's picture of the frame inside the crop.
    int framePixelsOff(int f) {
        const Bytes& pic = demo.rec.pictures[f];
        int off = 0;
        for (int y = 0; y < 46; y++)
            for (int x = 0; x < 60; x++) {
                const unsigned char* p = &pic[((size_t)(y + cropY) * 80 + x + cropX) * 3];
                int c[3];
                pal_GetBufferPixelRGB(1, x, y, c);
                off += c[0] != p[2] || c[1] != p[1] || c[2] != p[0];
            }
        return off;
    }
};

TEST_F(PackageRead, HeaderAndTablesComeBackAsPackaged) {
    gDemoFilePath[0] = 0;
    useSettings(">package.VTP\r\n");
    snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
    setDemoParams();
    EXPECT_EQ(std::string(gDemoFilePath), pkgPath);
    EXPECT_EQ(gDemoPackageOffsetBytes[0], 0);
    EXPECT_EQ(gDemoPackageVals[2], 0);
    loadMetaData();

    EXPECT_STREQ(gDemoPackageStrings[1], "Sample Package");
    EXPECT_STREQ(gDemoPackageStrings[3], "Line one\nLine two");
    EXPECT_EQ(gDemoPackageVals[8], pkgTestEntry(pkg, 0, 12, 0));
    EXPECT_EQ(gDemoPackageVals[9], 0);
    EXPECT_EQ(gDemoPackageVals[1], PRESENTER_NO_EXPIRY);
    EXPECT_EQ(gDemoPackageVals[11], 3);
    const struct {
        int entry, value;
    } flags[] = {{0, 2}, {2, -1}, {4, 1}, {5, 1}, {6, 30}, {7, 1}, {8, 1}, {9, 1}, {10, 1}};
    for (const auto& f : flags) EXPECT_EQ(gPlayerFlags[f.entry], f.value) << "entry " << f.entry;
    EXPECT_EQ(gDemoPackageOffsetBytes[1], pkgTestEntry(pkg, 0, 1, 0));
    EXPECT_EQ(gDemoPackageOffsetBytes[2], pkgTestEntry(pkg, 0, 26, 0));
    EXPECT_EQ(gDemoPackageOffsetBytes[3], pkgTestEntry(pkg, 0, 3, 0));
    expectTablesAsPackaged();
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(PackageRead, EveryFrameIsAssembledFromItsRows) {
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", pkgPath.c_str());
    gDemoPackageOffsetBytes[0] = 0;
    loadMetaData();
    pal_InitWinBuf(1, 60, 46);
    for (int f = 0; f < 6; f++) {
        pkgFrameToBuff(f);
        EXPECT_EQ(framePixelsOff(f), 0) << "frame " << f;
    }
    // A frame index outside the package leaves the buffer as it was.
    pkgFrameToBuff(6);
    pkgFrameToBuff(-1);
    EXPECT_EQ(framePixelsOff(5), 0);
}

// Near rows of the stack read together give buffer 1 the bytes that one
// seek and read per row give, for buffers of the crop's size, smaller and
// larger, and for frames whose rows repeat within the frame.
TEST_F(PackageRead, RowsReadTogetherGiveWhatRowByRowGives) {
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", pkgPath.c_str());
    gDemoPackageOffsetBytes[0] = 0;
    loadMetaData();
    // Frame 5 shows row 0 of the stack in every other row.
    Bytes patched = pkg;
    const size_t table = (size_t)pkgTestEntry(pkg, 0, 1, 0);
    for (int i = 0; i < 46; i += 2) pkgPutBE24(patched.data() + table + (5 * 46 + i) * 3, 0);
    std::string patchedPath = dir + "/patched.VTP";
    ASSERT_TRUE(pkgTestWrite(patchedPath, patched));
    for (const std::string& path : {pkgPath, patchedPath}) {
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", path.c_str());
        for (auto size : {std::pair<int, int>{60, 46}, {31, 20}, {80, 60}}) {
            pal_InitWinBuf(1, size.first, size.second);
            const size_t bytes = (size_t)size.first * size.second * 4;
            for (int f = 0; f < 6; f++) {
                SCOPED_TRACE(path + " " + std::to_string(size.first) + " frame " + std::to_string(f));
                Bytes got[2];
                for (int rowByRow = 0; rowByRow < 2; rowByRow++) {
                    gPresenterReadRowByRow = rowByRow == 1;
                    memset(gpal_ImageBuffBits[1], 0x5A, bytes);
                    pkgFrameToBuff(f);
                    got[rowByRow].assign(gpal_ImageBuffBits[1], gpal_ImageBuffBits[1] + bytes);
                }
                gPresenterReadRowByRow = false;
                ASSERT_TRUE(got[0] == got[1]);
            }
        }
    }
    pal_InitWinBuf(1, 60, 46);
    pkgFrameToBuff(5);
    EXPECT_GT(framePixelsOff(5), 0);
    int c0[3], c1[3];
    pal_GetBufferPixelRGB(1, 7, 0, c0);
    pal_GetBufferPixelRGB(1, 7, 2, c1);
    EXPECT_EQ(memcmp(c0, c1, sizeof c0), 0);
}

TEST_F(PackageRead, PackageAttachedToTheWindowsPresenterReadsTheSame) {
    // A presenter program whose bytes end in a partial marker run before the real one.
    Bytes exe(777);
    for (size_t k = 0; k < exe.size(); k++) exe[k] = (unsigned char)(k * 13 + 7);
    const unsigned char partial[] = {0, 1, 2, 0};
    exe.insert(exe.end(), partial, partial + 4);
    unsigned char marker[PAYLOAD_MARKER_LEN];
    pkgBuildPayloadMarker(marker);
    exe.insert(exe.end(), marker, marker + PAYLOAD_MARKER_LEN);
    const int64_t start = (int64_t)exe.size();
    exe.insert(exe.end(), pkg.begin(), pkg.end());
    ASSERT_TRUE(pkgTestWrite(dir + "/Sample.exe", exe));

    snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
    snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s/Sample.exe", dir.c_str());
    gpal_PlatformFlag = 10;
    setDemoParams();
    gpal_PlatformFlag = 20;
    EXPECT_EQ(gDemoPackageOffsetBytes[0], start);
    EXPECT_EQ(std::string(gDemoFilePath), dir + "/Sample.exe");
    loadMetaData();
    EXPECT_STREQ(gDemoPackageStrings[1], "Sample Package");
    EXPECT_EQ(gDemoPackageOffsetBytes[1], start + pkgTestEntry(pkg, 0, 1, 0));
    expectTablesAsPackaged();
    pal_InitWinBuf(1, 60, 46);
    for (int f = 0; f < 6; f++) {
        pkgFrameToBuff(f);
        EXPECT_EQ(framePixelsOff(f), 0) << "frame " << f;
    }
    EXPECT_EQ(getBrandingVal(gDemoFilePath, gDemoPackageOffsetBytes[2], 4), 450);
    EXPECT_EQ(getBrandingVal(gDemoFilePath, gDemoPackageOffsetBytes[2], 19), 0xF0E0D0);
}

TEST_F(PackageRead, SettingsFileAndBuiltInLocations) {
    ASSERT_TRUE(pkgTestWrite(dir + "/other.VTP", pkg));
    Bytes noMarker(500, 7), badMagic = pkg;
    badMagic[4] = 'X';
    ASSERT_TRUE(pkgTestWrite(dir + "/plain.exe", noMarker));
    Bytes marked = noMarker;
    unsigned char marker[PAYLOAD_MARKER_LEN];
    pkgBuildPayloadMarker(marker);
    marked.insert(marked.end(), marker, marker + PAYLOAD_MARKER_LEN);
    marked.insert(marked.end(), badMagic.begin(), badMagic.end());
    ASSERT_TRUE(pkgTestWrite(dir + "/marked.exe", marked));
    ASSERT_TRUE(pkgTestWrite(dir + "/bad.VTP", badMagic));
    const std::string app = dir + "/Show.app/";
    std::filesystem::create_directories(app + "Contents/MacOS");
    ASSERT_TRUE(pkgTestWrite(app + "Contents/package.VTP", pkg));

    const struct {
        const char* settings;  // nullptr: no settings file
        int platform;
        const char* exe;       // the program's own file, under dir
        std::string path;      // the package used, "" when it ends with an alert
        int noGuides;
        std::string alert;
    } cases[] = {
        {"^>other.VTP\r\n", 20, "", dir + "/other.VTP", 1, ""},
        {">other.VTP\nmore lines", 20, "", dir + "/other.VTP", 0, ""},
        {">other.VTP", 25, "", dir + "/other.VTP", 0, ""},
        {"^", 25, "", "", 1, "Fatal\tVantorile Presenter cannot find a Package at ''"},
        {"just a line", 10, "", "", 0, "Fatal\tVantorile Presenter cannot find a Package at ''"},
        {">missing.VTP", 20, "", "", 0,
         "Fatal\tVantorile Presenter cannot find a Package at '" + dir + "/missing.VTP'"},
        {">bad.VTP", 20, "", "", 0, "Fatal\tBad Package format in '" + dir + "/bad.VTP'"},
        {nullptr, 25, "", app + "Contents/package.VTP", 0, ""},
        {nullptr, 20, "", "", 0, "Fatal\tVantorile Presenter cannot find a Package at ''"},
        {nullptr, 10, "/plain.exe", "", 0,
         "Fatal\tBad Package format in '" + dir + "/plain.exe'"},
        {nullptr, 10, "/marked.exe", "", 0,
         "Fatal\tBad Package format in '" + dir + "/marked.exe'"},
        {nullptr, 10, "/gone.exe", "", 0,
         "Fatal\tVantorile Presenter cannot find an attached Package"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "(no settings file)");
        remove((dir + "/VTP_set.txt").c_str());
        if (c.settings) useSettings(c.settings);
        remove((dir + "/alerts.log").c_str());
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
        snprintf(gpal_AppPath, sizeof gpal_AppPath, "%s", app.c_str());
        snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s%s", dir.c_str(), c.exe);
        gpal_PlatformFlag = c.platform;
        int end = inChild([&] {
            setDemoParams();
            if (std::string(gDemoFilePath) != c.path || gDemoPackageVals[2] != c.noGuides) _exit(4);
        });
        gpal_PlatformFlag = 20;
        std::vector<std::string> alerts = pkgTestAlerts();
        if (c.alert.empty()) {
            EXPECT_EQ(end, 3);
            EXPECT_TRUE(alerts.empty());
        } else {
            EXPECT_EQ(end, 0);
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0], c.alert);
        }
    }
}

// The settings line counts up to its 95th byte, and the path it names must
// fit gDemoFilePath with its terminator: a path one byte longer is not cut
// (it would name another file) but reported in full, even when it exists.
TEST_F(PackageRead, SettingsLineAndPackagePathEndAtTheirCapacity) {
    const std::string folder = dir + "/";
    // A folder deep enough that names of about 60 bytes reach the path's capacity.
    std::string deep = dir;
    while (deep.size() + 1 < DEMO_PATH_BYTES - 1 - 60 - 40) deep += "/" + std::string(40, 'd');
    deep += "/" + std::string(DEMO_PATH_BYTES - 1 - 60 - deep.size() - 2, 'e') + "/";
    ASSERT_EQ(deep.size(), (size_t)DEMO_PATH_BYTES - 1 - 60);
    std::filesystem::create_directories(deep);
    const std::string name94(PRESENTER_SETTINGS_LINE - 1, 'n');
    const struct {
        std::string programFolder;
        std::string line;
        std::string path;  // of the package read; "" when it is refused
    } cases[] = {
        // The line: a name that ends the line's 95 bytes, and one byte more.
        {folder, ">" + name94.substr(1), folder + name94.substr(1)},
        {folder, ">" + name94, folder + name94},
        {folder, ">" + name94 + "x", folder + name94},
        // The path: 497 and 498 bytes are read, 499 are refused.
        {deep, ">" + std::string(59, 'p'), deep + std::string(59, 'p')},
        {deep, ">" + std::string(60, 'p'), deep + std::string(60, 'p')},
        {deep, ">" + std::string(61, 'p'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.size());
        ASSERT_TRUE(pkgTestWrite(c.programFolder + "VTP_set.txt", Bytes(c.line.begin(), c.line.end())));
        // Every name the line could give is a package, so only the checks refuse.
        const std::string named = c.programFolder + c.line.substr(1);
        ASSERT_TRUE(pkgTestWrite(named, pkg));
        if (!c.path.empty()) ASSERT_TRUE(pkgTestWrite(c.path, pkg));
        remove((dir + "/alerts.log").c_str());
        snprintf(gPathToFiles, sizeof gPathToFiles, "%s", c.programFolder.c_str());
        ASSERT_EQ(std::string(gPathToFiles), c.programFolder);
        gpal_PlatformFlag = 20;
        const int end = inChild([&] {
            memset(gDemoFilePath, '#', sizeof gDemoFilePath);
            setDemoParams();
            if (std::string(gDemoFilePath) != c.path) _exit(4);
        });
        std::vector<std::string> alerts = pkgTestAlerts();
        if (c.path.empty()) {
            EXPECT_EQ(end, 0);
            EXPECT_EQ(alerts, std::vector<std::string>{"Fatal\tVantorile Presenter cannot find a Package at '" +
                                                       named + "'"});
            EXPECT_EQ(named.size(), (size_t)DEMO_PATH_BYTES);
        } else {
            EXPECT_EQ(end, 3);
            EXPECT_TRUE(alerts.empty());
        }
        remove((c.programFolder + "VTP_set.txt").c_str());
    }
}

TEST(PresenterScale, WindowAndDesktopScales) {
    const struct {
        int cropW, cropH, lock, screen, usableW, usableH, scale;
    } cases[] = {
        {1600, 1000, 0, 40, 1280, 1000, 800},  {1600, 1000, 0, 50, 1280, 1000, 800},
        {640, 400, 0, 40, 1280, 1000, 1000},   {640, 400, 1, 40, 1280, 1000, 1000},
        {640, 400, 0, 50, 1280, 1000, 2000},   {1600, 1000, 1, 40, 1280, 1000, 1000},
        {1600, 1000, 1, 50, 1280, 1000, 800},  {3, 3, 0, 50, 1920, 1080, 360000},
        {3999, 3999, 0, 40, 2, 2, 1},
    };
    for (const auto& c : cases) {
        gCropSize[2] = c.cropW;
        gCropSize[3] = c.cropH;
        gPlayerFlags[9] = c.lock;
        EXPECT_EQ(presenterScaleFor(c.screen, c.usableW, c.usableH), c.scale)
            << c.cropW << "x" << c.cropH << " on " << c.usableW << "x" << c.usableH << " screen "
            << c.screen << " lock " << c.lock;
    }
    gPlayerFlags[9] = 0;
}

TEST(PresenterExpiry, DaysToExpiry) {
    const time_t now = time(nullptr);
    // The calendar date so many days from today (at noon, away from any
    // daylight-saving step).
    auto wordIn = [&](int days) {
        struct tm lt = *localtime(&now);
        lt.tm_mday += days;
        lt.tm_hour = 12;
        lt.tm_isdst = -1;
        mktime(&lt);
        return (lt.tm_year - 100) * 65536 + (lt.tm_mon + 1) * 256 + lt.tm_mday;
    };
    const struct {
        int word, days;
    } cases[] = {
        {0, 9999}, {-5, 9999}, {wordIn(0), 0}, {wordIn(1), 1}, {wordIn(-1), -1},
        {wordIn(10), 10}, {wordIn(150), 150}, {wordIn(-400), -400},
    };
    for (const auto& c : cases) EXPECT_EQ(presenterDaysToExpiry(c.word, now), c.days) << c.word;
    // Two-digit years beyond 37 count as 2037.
    EXPECT_EQ(presenterDaysToExpiry(99 * 65536 + 6 * 256 + 1, now),
              presenterDaysToExpiry(37 * 65536 + 6 * 256 + 1, now));
    EXPECT_EQ(presenterDaysToExpiry(38 * 65536 + 6 * 256 + 1, now),
              presenterDaysToExpiry(37 * 65536 + 6 * 256 + 1, now));
}

// The package with hand-made flow data for that many frames: the row
// references cut or padded (row 0) to the frame count, the header's
// sections moved to match.
Bytes withFlow(const Bytes& pkg, const std::string& flow, int frames) {
    const size_t L = (size_t)pkgTestEntry(pkg, 0, 1, 0);
    const size_t oldLines = (size_t)pkgTestEntry(pkg, 0, 1, 1);
    const size_t stackAt = (size_t)pkgTestEntry(pkg, 0, 2, 0);
    const size_t stackSize = (size_t)pkgTestEntry(pkg, 0, 2, 1);
    Bytes lines((size_t)frames * (size_t)pkgTestEntry(pkg, 0, 19, 1) * 3, 0);
    if (!lines.empty()) memcpy(lines.data(), pkg.data() + L, std::min(lines.size(), oldLines));
    Bytes p(pkg.begin(), pkg.begin() + (long)L);
    p.insert(p.end(), lines.begin(), lines.end());
    p.insert(p.end(), pkg.begin() + (long)stackAt, pkg.begin() + (long)(stackAt + stackSize));
    p.insert(p.end(), flow.begin(), flow.end());
    putEntry(p, 0, 1, 1, (int32_t)lines.size());
    putEntry(p, 0, 2, 0, (int32_t)(L + lines.size()));
    putEntry(p, 0, 3, 0, (int32_t)(L + lines.size() + stackSize));
    putEntry(p, 0, 3, 1, (int32_t)flow.size());
    putEntry(p, 0, 18, 0, frames);
    return p;
}

// The package with one frame of W x H pixels: row i of the frame is stack
// row i, whose pixel x is (i, x % 256, x / 256) in red, green and blue.
Bytes withOneFrame(const Bytes& pkg, int W, int H) {
    const size_t L = (size_t)pkgTestEntry(pkg, 0, 1, 0);
    Bytes p(pkg.begin(), pkg.begin() + (long)L);
    for (int i = 0; i < H; i++) {
        p.push_back((unsigned char)(i >> 16));
        p.push_back((unsigned char)(i >> 8));
        p.push_back((unsigned char)i);
    }
    const size_t stackAt = p.size();
    for (int i = 0; i < H; i++)
        for (int x = 0; x < W; x++) {
            p.push_back((unsigned char)(x / 256));  // stored blue, green, red
            p.push_back((unsigned char)(x % 256));
            p.push_back((unsigned char)i);
        }
    const size_t flowAt = p.size();
    std::string flow = "\xFE\xFE\xFE" "999999999900000\xFE";
    p.insert(p.end(), flow.begin(), flow.end());
    putEntry(p, 0, 1, 1, (int32_t)(stackAt - L));
    putEntry(p, 0, 2, 0, (int32_t)stackAt);
    putEntry(p, 0, 2, 1, (int32_t)(flowAt - stackAt));
    putEntry(p, 0, 3, 0, (int32_t)flowAt);
    putEntry(p, 0, 3, 1, (int32_t)flow.size());
    putEntry(p, 0, 18, 0, 1);
    putEntry(p, 0, 19, 0, W);
    putEntry(p, 0, 19, 1, H);
    return p;
}

// A frame reader's rooms for the row references and for a row take a side of
// PRESENTER_MAX_SIDE: a frame that wide or that tall is read to its last row
// and column by both ways of reading; one pixel more is refused by the header.
TEST_F(PackageRead, FramesUpToTheLargestSideAreReadWhole) {
    const struct {
        int W, H;
        bool read;
    } cases[] = {
        {PRESENTER_MAX_SIDE - 1, 2, true}, {PRESENTER_MAX_SIDE, 2, true}, {PRESENTER_MAX_SIDE + 1, 2, false},
        {2, PRESENTER_MAX_SIDE - 1, true}, {2, PRESENTER_MAX_SIDE, true}, {2, PRESENTER_MAX_SIDE + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        usePackage(withOneFrame(pkg, c.W, c.H));
        if (!c.read) {
            EXPECT_EQ(loadInChild(), 0);
            EXPECT_EQ(pkgTestAlerts(), fatalAlert("Err011"));
            continue;
        }
        loadMetaData();
        ASSERT_EQ(gFrameCount, 1);
        for (bool rowByRow : {false, true}) {
            gPresenterReadRowByRow = rowByRow;
            pal_InitWinBuf(1, c.W, c.H);
            pkgFrameToBuff(0);
            for (int y : {0, c.H - 1})
                for (int x : {0, c.W - 1}) {
                    int rgb[3];
                    pal_GetBufferPixelRGB(1, x, y, rgb);
                    EXPECT_EQ(rgb[0], y % 256) << x << "," << y << (rowByRow ? " row by row" : "");
                    EXPECT_EQ(rgb[1], x % 256) << x << "," << y;
                    EXPECT_EQ(rgb[2], x / 256) << x << "," << y;
                }
        }
        gPresenterReadRowByRow = false;
    }
}

// One read brings in at most 1 MiB of the stack: a frame whose rows span
// more is read in several runs, each filling its room to its last row and
// not a byte further (the sanitizer build tells a run one row too long).
TEST_F(PackageRead, FramesSpanningMoreThanOneReadComeInRuns) {
    const int W = 1000, H = 360;   // the first frame alone: 360 new rows of 3000 bytes
    WrittenDemo big;
    ASSERT_TRUE(demoWrite(dir, "Big", demoCroppedOptions(2, W, H, 0, 0, W, H), &big));
    Bytes p;
    ASSERT_TRUE(presentTestBuildPackage(&p));
    ASSERT_GT(pkgTestEntry(p, 0, 2, 1), 1 << 20);
    usePackage(p);
    loadMetaData();
    ASSERT_EQ(gFrameCount, 2);
    pal_InitWinBuf(1, W, H);
    for (bool rowByRow : {false, true})
        for (int f = 0; f < 2; f++) {
            gPresenterReadRowByRow = rowByRow;
            memset(gpal_ImageBuffBits[1], 0x5A, (size_t)W * H * 4);
            pkgFrameToBuff(f);
            EXPECT_TRUE(recgenBufferMatches(big.rec.pictures[f], W, 1, 0, 0, W, H))
                << "frame " << f << (rowByRow ? " row by row" : "");
        }
    gPresenterReadRowByRow = false;
}

// The flow data section replaced by hand-made bytes.
class FlowRead : public PackageRead {
protected:
    // The package with this flow data read in a child, for flow data that
    // ends the presenter.
    int run(const std::string& flow, int frames) {
        usePackage(withFlow(pkg, flow, frames));
        return loadInChild();
    }
    // Read here, for flow data that is read.
    void load(const std::string& flow, int frames) {
        usePackage(withFlow(pkg, flow, frames));
        loadMetaData();
    }
};

std::string S(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '|' ? (char)0xFE : c;
    return out;
}

TEST_F(FlowRead, FieldsAndTexts) {
    const std::string longName(999, 'n'), fullNote(998, 'o');
    // Frame 0: a name too long for the store, a note that just fits, the
    // default note position; frame 1: numbers with leading zeros and a sign.
    std::string flow = S("|" + longName + "|" + fullNote + "|999999999900002|" +
                         "000010007600012000340005600078|000030008400891000000000000000|" +
                         "Second||000420000700000|");
    load(flow, 2);
    ASSERT_EQ(gFrameCount, 2);
    EXPECT_EQ(gFrameData[0].nameText, -1);
    EXPECT_EQ(slotText(gFrameData[0].noteText), fullNote);
    EXPECT_EQ(gFrameData[0].noteX, -999);
    EXPECT_EQ(gFrameData[0].noteY, -999);
    EXPECT_EQ(slotText(gFrameData[1].nameText), "Second");
    EXPECT_EQ(gFrameData[1].noteText, 0) << "an empty note is no note";
    EXPECT_EQ(gFrameData[1].noteX, 42);
    EXPECT_EQ(gFrameData[1].noteY, 7);
    ASSERT_EQ(gInstrCount, 2);
    const InstrRecord want[2] = {{0, 1, 'L', 12, 34, 56, 78}, {0, 3, 'T', 891, 0, 0, 0}};
    for (int k = 0; k < 2; k++) EXPECT_EQ(memcmp(&gInstrData[k], &want[k], sizeof want[k]), 0) << k;
}

// A text is read into a buffer of PRESENTER_STRING_BYTES: it fills it up to
// the terminator (too long for the store, the frame then has no name, but
// the note and fields behind it are read whole); one byte more is damage.
TEST_F(FlowRead, TextsFillTheReadingBufferUpToItsTerminator) {
    const struct {
        int length;
        bool read;
    } cases[] = {{PRESENTER_STRING_BYTES - 2, true}, {PRESENTER_STRING_BYTES - 1, true},
                 {PRESENTER_STRING_BYTES, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string flow = S("|" + std::string((size_t)c.length, 'n') + "|after|000420000700001|" +
                                   "000010007600012000340005600078|");
        if (!c.read) {
            EXPECT_EQ(run(flow, 1), 0);
            EXPECT_EQ(pkgTestAlerts(), fatalAlert("Err012"));
            continue;
        }
        load(flow, 1);
        ASSERT_EQ(gFrameCount, 1);
        EXPECT_EQ(gFrameData[0].nameText, -1);
        EXPECT_EQ(slotText(gFrameData[0].noteText), "after");
        EXPECT_EQ(gFrameData[0].noteX, 42);
        EXPECT_EQ(gFrameData[0].noteY, 7);
        ASSERT_EQ(gInstrCount, 1);
        EXPECT_EQ(gInstrData[0].bottom, 78);
    }
}

// The flow data may fill the instruction table to its last entry (a frame
// counts at most 99999 in its five digits, so two frames are needed); one
// instruction more is refused.
TEST_F(FlowRead, InstructionsFillTheTableToItsLastEntry) {
    const int first = 99999;
    const struct {
        int second;
        bool read;
    } cases[] = {{DEMO_MAX_INSTRS - first - 1, true}, {DEMO_MAX_INSTRS - first, true},
                 {DEMO_MAX_INSTRS - first + 1, false}};
    const std::string wait = "000000008400005000000000000000" + S("|");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        std::string flow = S("|a|b|999999999999999|");
        for (int k = 0; k < first; k++) flow += wait;
        char head[32];
        snprintf(head, sizeof head, "c|d|9999999999%05d|", c.second);
        flow += S(head);
        for (int k = 0; k < c.second - 1; k++) flow += wait;
        flow += "000000008400077000000000000000" + S("|");
        if (!c.read) {
            EXPECT_EQ(run(flow, 2), 0);
            EXPECT_EQ(pkgTestAlerts(), fatalAlert("Err014"));
            continue;
        }
        load(flow, 2);
        ASSERT_EQ(gFrameCount, 2);
        ASSERT_EQ(gInstrCount, first + c.second);
        EXPECT_EQ(gInstrData[first - 1].frame, 0);
        EXPECT_EQ(gInstrData[first].frame, 1);
        EXPECT_EQ(gInstrData[gInstrCount - 1].type, 'T');
        EXPECT_EQ(gInstrData[gInstrCount - 1].left, 77);
        EXPECT_EQ(slotText(gFrameData[1].noteText), "d");
    }
}

TEST_F(FlowRead, NegativeFieldsKeepTheirSign) {
    std::string flow = S("|||-0012-000300001|0000100076-0012-00340000500000|");
    Bytes p = withFlow(pkg, flow, 1);
    ASSERT_TRUE(pkgTestWrite(pkgPath, p));
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s", pkgPath.c_str());
    loadMetaData();
    EXPECT_EQ(gFrameData[0].noteX, -12);
    EXPECT_EQ(gFrameData[0].noteY, -3);
    ASSERT_EQ(gInstrCount, 1);
    EXPECT_EQ(gInstrData[0].left, -12);
    EXPECT_EQ(gInstrData[0].top, -34);
}

TEST_F(FlowRead, FormatErrorsEndWithTheirAlert) {
    const std::string path = "Could not read package: " + pkgPath;
    const struct {
        std::string flow;
        int frames;
        const char* header;
    } cases[] = {
        {S("X||999999999900000|"), 1, "Fatal Err010"},
        {"", 1, "Fatal Err010"},
        {S("|a|b|99999999990000X"), 1, "Fatal Err013"},
        {S("|a|b|999999999900001|0000100076000010000100002000021"), 1, "Fatal Err015"},
        {S("|a|b|999999999900001|00001000760000100001000020000"), 1, "Fatal Err015"},
        {S("|a|b|99999"), 1, "Fatal Err013"},
        {S("|no separator at all"), 1, "Fatal Err012"},
        {S("|") + std::string(6000, 'x') + S("|b|999999999900000|"), 1, "Fatal Err012"},
        {S("|a|b|999999999900000|"), 2, "Fatal Err012"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.flow, c.frames), 0) << c.header;
        std::vector<std::string> alerts = pkgTestAlerts();
        ASSERT_EQ(alerts.size(), 1u) << c.header;
        EXPECT_EQ(alerts[0], std::string(c.header) + "\t" + path);
    }
    // No frames: only the first byte is looked at.
    EXPECT_EQ(run(S("|garbage"), 0), 3);
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(PackageRead, HeaderValuesOutsideTheTablesAreRefused) {
    const int32_t size = (int32_t)pkg.size();
    const struct {
        int entry, word;
        int32_t value;
    } cases[] = {
        {18, 0, -1},          {18, 0, DEMO_MAX_FRAMES + 1}, {18, 0, 30000},
        {19, 0, 0},           {19, 0, 4000},                {19, 1, -46},
        {15, 1, 5000},        {16, 0, -3},                  {16, 0, size},
        {1, 0, -250},         {1, 0, size - 10},            {26, 0, -1},
        {3, 0, -1},
    };
    for (const auto& c : cases) {
        Bytes p = pkg;
        putEntry(p, 0, c.entry, c.word, c.value);
        usePackage(p);
        EXPECT_EQ(loadInChild(), 0) << c.entry << "/" << c.word;
        std::vector<std::string> alerts = pkgTestAlerts();
        ASSERT_EQ(alerts.size(), 1u) << c.entry << "/" << c.word;
        EXPECT_EQ(alerts[0].substr(0, 6), "Fatal ") << alerts[0];
    }
}

// A header whose sections disagree with each other or with the file would
// play frames stitched from other rows: each is refused with the package
// alert before a frame is read.
TEST_F(PackageRead, SectionSizesThatDisagreeAreRefused) {
    auto entry = [&](int n, int w) { return pkgTestEntry(pkg, 0, n, w); };
    const int32_t H = entry(19, 1);
    ASSERT_LT(H, 2999);
    struct Change {
        int entry, word;
        int32_t value;
    };
    const std::vector<Change> cases[] = {
        {{19, 1, 2999}},                   // crop height unlike the row references
        {{19, 1, H - 1}},
        {{18, 0, entry(18, 0) - 1}},       // frame count unlike them
        {{1, 1, entry(1, 1) - 3}},         // row references one row short
        {{0, 1, entry(0, 1) + 1}},         // header length unlike the references' offset
        {{2, 0, entry(2, 0) + 3}},         // stack not right behind the references
        {{2, 1, entry(2, 1) - 3}},         // stack of a partial row
        {{2, 1, entry(2, 1) - 3}, {3, 0, entry(3, 0) - 3}},   // the same, flow data right behind it
        {{2, 1, 0}},                       // no rows for the frames
        {{3, 0, entry(3, 0) + 1}},         // flow data not right behind the stack
        {{3, 1, entry(3, 1) + 1}},         // flow data past the end of the file
        {{0, 0, 29}},
        {{15, 0, 249}},                    // the name inside the fixed header bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0].entry << "/" << c[0].word << " of " << c.size());
        Bytes p = pkg;
        for (const Change& ch : c) putEntry(p, 0, ch.entry, ch.word, ch.value);
        usePackage(p);
        EXPECT_EQ(loadInChild(), 0);
        EXPECT_EQ(pkgTestAlerts(), fatalAlert("Err011"));
    }
    // The same package behind a Windows presenter counts from its start, and
    // ends where the file ends.
    Bytes exe = {'M', 'Z', 1, 2, 3};
    unsigned char marker[PAYLOAD_MARKER_LEN];
    pkgBuildPayloadMarker(marker);
    exe.insert(exe.end(), marker, marker + sizeof marker);
    const size_t start = exe.size();
    exe.insert(exe.end(), pkg.begin(), pkg.end());
    for (const Change& ch : {Change{19, 1, 2999}, Change{3, 1, entry(3, 1) + 1}}) {
        SCOPED_TRACE(testing::Message() << "behind a presenter: " << ch.entry << "/" << ch.word);
        Bytes e = exe;
        putEntry(e, start, ch.entry, ch.word, ch.value);
        usePackage(e);
        gDemoPackageOffsetBytes[0] = (int64_t)start;
        EXPECT_EQ(loadInChild(), 0);
        EXPECT_EQ(pkgTestAlerts(), fatalAlert("Err011"));
    }
    gDemoPackageOffsetBytes[0] = 0;
}

// A header string fills its slot at most up to one byte short of it: the
// terminator takes the last byte, so a string as long as the slot is damage.
TEST_F(PackageRead, HeaderStringsEndWithinTheirSlot) {
    const int kSlot = 8;
    Bytes p = pkg;
    putEntry(p, 0, 15, 0, 0);   // a string at the package's start: its magic
    const struct {
        int32_t length;
        int end;
    } cases[] = {{kSlot - 1, 3}, {kSlot, 0}, {kSlot + 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        putEntry(p, 0, 15, 1, c.length);
        ASSERT_TRUE(pkgTestWrite(pkgPath, p));
        remove((dir + "/alerts.log").c_str());
        const std::string path = pkgPath;
        EXPECT_EQ(inChild([&] {
                      char slot[kSlot + 4];
                      memset(slot, '#', sizeof slot);
                      if (getPkgValue(path.c_str(), 0, 15, 0, slot, kSlot) != c.length) _exit(4);
                      if (memcmp(slot, "VTpkg_v04_", (size_t)c.length) != 0 || slot[c.length] != 0) _exit(5);
                      for (int k = c.length + 1; k < kSlot + 4; k++)
                          if (slot[k] != '#') _exit(6);
                  }),
                  c.end);
        EXPECT_EQ(pkgTestAlerts().size(), c.end == 0 ? 1u : 0u);
    }
}

// Whatever the damage, the presenter's reading ends in an alert or in a
// readable demo: never in a crash or a read outside its buffers.
TEST_F(PackageRead, DamagedPackagesNeverCrash) {
    snprintf(gPathToFiles, sizeof gPathToFiles, "%s/", dir.c_str());
    useSettings(">damaged.VTP");
    auto readAll = [] {
        setDemoParams();
        loadMetaData();
        pal_InitWinBuf(1, gCropSize[2], gCropSize[3]);
        for (int f = 0; f < gFrameCount; f++) pkgFrameToBuff(f);
        pal_InitWinBuf(0, SPLASH_W, SPLASH_H);
        drawSplashScreen(1);
    };
    std::vector<Bytes> damaged;
    const size_t n = pkg.size();
    const size_t cuts[] = {0, 5, 9, 10, 100, 249, 250, 300, n / 2, n - 2000, n - 300, n - 40, n - 1};
    for (size_t cut : cuts) damaged.push_back(Bytes(pkg.begin(), pkg.begin() + (long)cut));
    // Flips in the header entries, the strings and branding values, the
    // pointer table and the flow data.
    const size_t lines = (size_t)pkgTestEntry(pkg, 0, 1, 0);
    const size_t flow = (size_t)pkgTestEntry(pkg, 0, 3, 0);
    std::vector<size_t> at;
    for (size_t k = 10; k < 250 + 200; k += 5) at.push_back(k);
    for (size_t k = lines; k < lines + 60; k += 4) at.push_back(k);
    for (size_t k = flow; k < n; k += 11) at.push_back(k);
    // The fonts are loaded once here rather than in every child.
    for (int font = 1; font <= 6; font++) pal_GetTextWidth("Loading", font);
    for (size_t k : at) {
        Bytes b = pkg;
        b[k] ^= 0xFF;
        damaged.push_back(b);
    }
    int alerted = 0;
    for (size_t i = 0; i < damaged.size(); i++) {
        ASSERT_TRUE(pkgTestWrite(dir + "/damaged.VTP", damaged[i]));
        remove((dir + "/alerts.log").c_str());
        int end = inChild(readAll);
        std::vector<std::string> alerts = pkgTestAlerts();
        const bool truncated = i < sizeof cuts / sizeof cuts[0];
        if (truncated || end == 0) {
            EXPECT_EQ(end, 0) << "case " << i;
            ASSERT_EQ(alerts.size(), 1u) << "case " << i;
            alerted++;
        } else {
            EXPECT_EQ(end, 3) << "case " << i << " ended with " << end;
            EXPECT_TRUE(alerts.empty()) << "case " << i;
        }
    }
    EXPECT_GT(alerted, (int)(sizeof cuts / sizeof cuts[0]));
}

}  // namespace
