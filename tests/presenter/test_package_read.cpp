// Finding and reading a package: a package built by the package writers from
// a generated demo reads back into the same tables and pictures, alone or
// attached to a Windows presenter, row by row or in runs, up to the largest
// frame side; the settings file and the built-in locations; days to expiry.

#include "package_read_fixture.h"

namespace {

using namespace readfix;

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
        if (!c.path.empty()) {
            ASSERT_TRUE(pkgTestWrite(c.path, pkg));
        }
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

}  // namespace
