// Damaged packages: header values outside the tables, section sizes that
// disagree, header strings past their slot and cut or flipped bytes all end
// the presenter with its alert, and none crashes it.

#include "package_read_fixture.h"

namespace {

using namespace readfix;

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
    // Each damaged package is made as its turn comes: held all at once, the
    // copies would make every child's fork a large one.
    const size_t n = pkg.size();
    const size_t cuts[] = {0, 5, 9, 10, 100, 249, 250, 300, n / 2, n - 2000, n - 300, n - 40, n - 1};
    const size_t cutCount = sizeof cuts / sizeof cuts[0];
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
    int alerted = 0;
    for (size_t i = 0; i < cutCount + at.size(); i++) {
        const bool truncated = i < cutCount;
        Bytes b;
        if (truncated) {
            b.assign(pkg.begin(), pkg.begin() + (long)cuts[i]);
        } else {
            b = pkg;
            b[at[i - cutCount]] ^= 0xFF;
        }
        ASSERT_TRUE(pkgTestWrite(dir + "/damaged.VTP", b));
        b = Bytes();
        remove((dir + "/alerts.log").c_str());
        int end = inChild(readAll);
        std::vector<std::string> alerts = pkgTestAlerts();
        if (truncated || end == 0) {
            EXPECT_EQ(end, 0) << "case " << i;
            ASSERT_EQ(alerts.size(), 1u) << "case " << i;
            alerted++;
        } else {
            EXPECT_EQ(end, 3) << "case " << i << " ended with " << end;
            EXPECT_TRUE(alerts.empty()) << "case " << i;
        }
    }
    EXPECT_GT(alerted, (int)cutCount);
}

}  // namespace
