// The unwrapping worker run in-process on wrapped files made by the package
// writer: the bundle, the Windows presenter and the package alone come out
// byte for byte as the pieces went in; damaged payloads and unusable names
// end with their alert and leave nothing half-written beside the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/own_record.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/pkg_io.h"
#include "engine/pkg/row_pool.h"
#include "engine/pkg/wrapped_file.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/unremovable.h"
#include "unwrapper/unwrapper.h"

namespace {

typedef std::vector<unsigned char> Bytes;
namespace fs = std::filesystem;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Every entry below folder, as sorted relative paths ("a/", "a/b").
std::vector<std::string> tree(const std::string& folder)
{
    // The iterator gives entries in no fixed order, so the list is sorted before it is returned.
    // Callers compare it with literal lists and feed it to set_difference, which needs sorted
    // input. The slash is added before sorting, so a folder comes ahead of its own entries and
    // cannot pass for a file of the same name.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string rel = fs::relative(e.path(), folder).string();
        names.push_back(e.is_directory() ? rel + "/" : rel);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Compared as a whole string with the Info.plist the worker writes, so a changed space or line
// break fails the bundle test. The identifier is spliced in from its macro, and the question marks
// are escaped so that no compiler reads them as trigraphs.
const char kPlist[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    " <key>CFBundleDevelopmentRegion</key>\n <string>English</string>\n"
    " <key>CFBundleExecutable</key>\n <string>KRY</string>\n"
    " <key>CFBundleIconFile</key>\n <string>Vantorile_icon.icns</string>\n"
    " <key>CFBundleIdentifier</key>\n <string>" VT_BUNDLE_IDENTIFIER "</string>\n"
    " <key>CFBundleInfoDictionaryVersion</key>\n <string>6.0</string>\n"
    " <key>CFBundleName</key>\n <string>Finder    File    Edit</string>\n"
    " <key>CFBundlePackageType</key>\n <string>APPL</string>\n"
    " <key>CFBundleSignature</key>\n <string>\?\?\?\?</string>\n"
    " <key>CFBundleVersion</key>\n <string>1.0</string>\n"
    " <key>LSUIPresentationMode</key>\n <integer>4</integer>\n"
    " <key>CSResourcesFileMapped</key>\n <true/>\n"
    "</dict>\n"
    "</plist>\n";

// Each test starts from one freshly written demo. SetUp keeps its pieces in memory, wrap() joins
// them to a program, and runWorker() unwraps that file in this process. Runs that should fail go
// through the macro further down instead, because there the worker ends the process.
class Unwrap : public ::testing::Test {
protected:
    std::string dir, sys, home;   // home: the recipient's folder the wrapped files land in
    WrittenDemo demo;
    // A wrapped file carries the row stack as compr, while the unwrapped package must hold
    // plainStack. Tests that build a wrapped file by hand therefore pass head, lines, compr and
    // flow, and then compare the output with package, which has plainStack in the third place.
    Bytes head, lines, plainStack, compr, flow, package;

    void SetUp() override
    {
        dir = demoTestDir("unwrap");
        sys = dir + "/zVantorileSystemFiles/";
        home = dir + "/Users/x/Downloads/";
        fs::create_directories(home);
        pkgTestMakeSystemFiles(dir);
        pkgTestUseAlertLog(dir);
        DemoWriterOptions opt;
        opt.frames = 14;
        opt.width = 72;
        opt.height = 56;
        opt.seed = 5;
        ASSERT_TRUE(demoWrite(dir, "Trip", opt, &demo));
        snprintf(gPackageName, sizeof gPackageName, "Round Trip");
        snprintf(gPackageNotes, sizeof gPackageNotes, "Notes");
        gPlayerFlags[20] = 0;
        // The stack refers to any earlier row, so the expander also reads rows back.
        ASSERT_TRUE(pkgTestWritePieceFiles());
        head = pkgTestRead(demo.folder + "tmpHeadDat.tmp");
        lines = pkgTestRead(demo.folder + "tmpLinesDat.tmp");
        plainStack = pkgTestRead(demo.folder + "tmpStackDat.tmp");
        compr = pkgTestRead(demo.folder + "tmpStackCompr.tmp");
        flow = pkgTestRead(demo.folder + "tmpFlowDat.tmp");
        // One empty piece among these three is enough to fail here. A fatal failure in SetUp makes
        // gtest skip the test body, so no test goes on to compare against a package that was never
        // assembled.
        ASSERT_FALSE(head.empty() || compr.empty() || flow.empty());
        package = cat({head, lines, plainStack, flow});
    }
    void TearDown() override
    {
        // The worker takes its mode from process-wide globals, so they are put back for the next
        // test in this binary. 20 is the platform value the Mac cases use, 10 the Windows one.
        gVTPonlyFlag = 0;
        gpal_PlatformFlag = 20;
    }

    // The wrapped file the way packaging writes it (mac: BHY with pieces
    // 0 to 5; else BHX with pieces 0 to 4).
    std::string wrap(bool mac, const std::string& outPath)
    {
        // The order here fixes the piece numbers behind the four demo pieces. On the Mac, piece 4
        // is KRV, which comes out as the bundle's icon file, and piece 5 is KRY, the bundle's
        // executable. Otherwise piece 4 is KRX, the front part of the Windows presenter.
        std::vector<std::string> programs = {sys + (mac ? "KRV" : "KRX")};
        if (mac) programs.push_back(sys + "KRY");
        // An empty string is the helper's success result. EXPECT is used because gtest's ASSERT
        // macros return without a value and so do not compile in a function that returns a string.
        EXPECT_EQ(pkgTestWrapDemo(sys + (mac ? "BHY" : "BHX"), demo.folder, programs, "Round Trip", outPath),
                  "");
        return outPath;
    }

    // The worker as the window starts it, on the calling thread.
    std::string runWorker(const std::string& exe, int platformFlag, int vtpOnly)
    {
        snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s", exe.c_str());
        gpal_PlatformFlag = platformFlag;
        gVTPonlyFlag = vtpOnly;
        // Both flags are cleared first, so that the checks after doUnwrap() see what this run set
        // and not what an earlier run in the same test left behind.
        gUnwrapFinished = 0;
        gUnwrapNameKnown = 0;
        testing::internal::CaptureStdout();
        doUnwrap();
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(gUnwrapFinished.load(), 1);
        EXPECT_EQ(gCurrProgress.load(), 100);
        EXPECT_EQ(gUnwrapNameKnown.load(), 1);
        EXPECT_STREQ(gPackageName, "Round Trip");
        return console;
    }
};

TEST_F(Unwrap, MacBundleHoldsPresenterIconListAndPackage)
{
    const std::string exe = wrap(true, home + "Round Trip MacOSX");
    const std::string console = runWorker(exe, 20, 0);
    // The waiting line is 47 characters long and ends in a carriage return, so the 62 blanks that
    // follow overwrite it on a terminal before the closing message appears.
    EXPECT_EQ(console, "\n\nVantorile is Creating the Demo - please wait...\r" + std::string(62, ' ') +
                           "\n\n'Round Trip' is ready to present");
    EXPECT_TRUE(pkgTestAlerts().empty());

    const std::string app = home + "Round Trip.app";
    EXPECT_EQ(std::string(gPackageFullPath), app);
    // Byte order decides the sequence: the space in "Round Trip MacOSX" sorts before the dot in
    // "Round Trip.app", and capitals sort before "package.VTP". The nine entries are the program
    // and eight for the bundle, the source of the 9u in later size checks.
    EXPECT_EQ(tree(home), (std::vector<std::string>{
                              "Round Trip MacOSX", "Round Trip.app/", "Round Trip.app/Contents/",
                              "Round Trip.app/Contents/Info.plist", "Round Trip.app/Contents/MacOS/",
                              "Round Trip.app/Contents/MacOS/KRY", "Round Trip.app/Contents/Resources/",
                              "Round Trip.app/Contents/Resources/Vantorile_icon.icns",
                              "Round Trip.app/Contents/package.VTP"}));
    EXPECT_TRUE(pkgTestRead(app + "/Contents/MacOS/KRY") == pkgTestRead(sys + "KRY"));
    EXPECT_TRUE(pkgTestRead(app + "/Contents/Resources/Vantorile_icon.icns") == pkgTestRead(sys + "KRV"));
    EXPECT_TRUE(pkgTestRead(app + "/Contents/package.VTP") == package) << "the package differs from its pieces";
    Bytes plist = pkgTestRead(app + "/Contents/Info.plist");
    EXPECT_EQ(std::string(plist.begin(), plist.end()), kPlist);
    struct stat st;
    ASSERT_EQ(stat((app + "/Contents/MacOS/KRY").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. All nine permission bits are
    // required, which a create mode alone does not give under a usual umask such as 022.
    EXPECT_EQ(st.st_mode & 0777, 0777u);

    // A second run replaces the earlier bundle completely.
    pkgTestWrite(app + "/Contents/stale", {1, 2, 3});
    // Twice the real size, so a run that wrote over the old file without truncating it would leave
    // a tail of sevens and fail the comparison below. The extra file "stale" shows in the same way
    // whether the old folder was merged or replaced.
    pkgTestWrite(app + "/Contents/package.VTP", Bytes(package.size() * 2, 7));
    runWorker(exe, 20, 0);
    EXPECT_FALSE(pkgTestExists(app + "/Contents/stale"));
    EXPECT_TRUE(pkgTestRead(app + "/Contents/package.VTP") == package);
    EXPECT_EQ(tree(home).size(), 9u);
}

TEST_F(Unwrap, PresenterOrPackageAloneOnEitherSystem)
{
    // fullPath does not follow the output's own name. With only the package written, the Mac still
    // reports "Round Trip.app", and Windows reports the bare name without ".exe" or ".VTP".
    struct Case {
        const char* what;
        bool macPayload;
        int platformFlag;
        int vtpOnly;
        const char* output;
        const char* fullPath;   // gPackageFullPath behind the folder
    } cases[] = {
        {"Mac, package only", true, 20, 1, "Round Trip.VTP", "Round Trip.app"},
        {"Windows presenter", false, 10, 0, "Round Trip.exe", "Round Trip"},
        {"Windows, package only", false, 10, 1, "Round Trip.VTP", "Round Trip"},
    };
    Bytes marker(PAYLOAD_MARKER_LEN);
    pkgBuildPayloadMarker(marker.data());
    // The Windows presenter is one file made of the program, the marker and the plain package, in
    // that order. The wrapped file's own header and its compressed stack must not turn up in it.
    const Bytes presenter = cat({pkgTestRead(sys + "KRX"), marker, package});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        fs::create_directories(home);
        const std::string exe = wrap(c.macPayload, home + (c.macPayload ? "Round Trip MacOSX" : "Round Trip Windows.exe"));
        const std::string out = home + c.output;
        // An earlier, larger output of the same name is replaced, not appended to.
        pkgTestWrite(out, Bytes(presenter.size() + 50, 9));
        // The first run has to replace the oversized file planted above, the second the output of
        // the first. Both must leave the same two entries in the folder.
        for (int run = 0; run < 2; run++) runWorker(exe, c.platformFlag, c.vtpOnly);
        EXPECT_TRUE(pkgTestAlerts().empty());
        EXPECT_EQ(std::string(gPackageFullPath), home + c.fullPath);
        EXPECT_EQ(tree(home), (std::vector<std::string>{fs::path(exe).filename().string(), c.output}));
        const Bytes got = pkgTestRead(out);
        if (c.vtpOnly) {
            EXPECT_TRUE(got == package);
        } else {
            EXPECT_TRUE(got == presenter);
            // The presenter finds its package right behind the marker.
            EXPECT_EQ(pkgFindPayloadMarkerInMemory(got.data(), got.size()),
                      (int64_t)(got.size() - package.size()));
        }
    }
}

// Runs the worker in a child that must end with status 0 after one alert.
#define EXPECT_WORKER_ENDS_WITH_ALERT(exe, flag, vtpOnly, alert)                                 \
    do {                                                                                         \
        pkgTestUseAlertLog(dir);                                                                 \
        EXPECT_EXIT(                                                                             \
            {                                                                                    \
                snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s", (exe).c_str());                \
                gpal_PlatformFlag = (flag);                                                      \
                gVTPonlyFlag = (vtpOnly);                                                        \
                doUnwrap();                                                                      \
            },                                                                                   \
            ::testing::ExitedWithCode(0), "");                                                   \
        std::vector<std::string> a = pkgTestAlerts();                                            \
        ASSERT_EQ(a.size(), 1u);                                                                 \
        EXPECT_EQ(a[0], alert);                                                                  \
    } while (0)

// Whatever stands beside the program and no record of the unwrapper lists
// is the recipient's: the names older builds worked under, a hand-made
// backup "<name>.app.old", a name shaped like a working name of this build,
// a record that is not whole, another name's record with its names. Each
// survives byte for byte every output, run after run.
TEST_F(Unwrap, TheRecipientsFilesBesideTheProgramSurviveEveryRun)
{
    struct Case {
        const char* what;
        bool macPayload;
        int platformFlag;
        int vtpOnly;
        const char* output;
    } cases[] = {
        {"Mac bundle", true, 20, 0, "Round Trip.app"},
        {"Mac, package only", true, 20, 1, "Round Trip.VTP"},
        {"Windows presenter", false, 10, 0, "Round Trip.exe"},
        {"Windows, package only", false, 10, 1, "Round Trip.VTP"},
    };
    const std::vector<std::pair<std::string, Bytes>> theirs = {
        {"Round Trip.app.old/Contents/package.VTP", {1, 2}},
        {"Round Trip.app.old/notes.txt", {'k', 'e', 'e', 'p'}},
        {"Round Trip.app.tmp/Contents/stale", {3}},
        {"Round Trip.exe.old", {4}},
        {"Round Trip.exe.tmp", {5}},
        {"Round Trip.VTP.old", {6}},
        {"Round Trip.VTP.tmp", {7}},
        {"Round Trip.app.1700000000-12-1.old/x", {8}},
        {"Round Trip.VTP.1700000000-12-1.tmp", {9}},
        {".vt-1700000000-12-1.rec", {'o', 'p', ' ', 'u', 'n', 'w', 'r', 'a', 'p', '\n'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        fs::create_directories(home);
        for (const auto& [name, bytes] : theirs) {
            fs::create_directories(fs::path(home + name).parent_path());
            pkgTestWrite(home + name, bytes);
        }
        // Another package's stopped run: its record and names are its own
        // unwrapper's business.
        OwnRecord other;
        const char* keys[1] = {"Other Trip"};
        // The record is begun and never ended, so it stays on disk like one from an interrupted
        // run. Its key "Other Trip" differs from the "Round Trip" being unwrapped, and recovery
        // must leave both the record and the temporary folder it lists.
        ASSERT_EQ(ownRecordBegin(&other, home.c_str(), OWN_OP_UNWRAP, keys), 1);
        char otherTemp[PAL_PATH_MAX];
        ASSERT_TRUE(ownRecordPath(&other, OWN_NAME_APP_TEMP, 0, otherTemp, sizeof otherTemp));
        fs::create_directories(otherTemp);
        // Taken before wrap() puts the program into the folder. The program therefore counts as
        // extra in the comparison below, while everything planted so far, the foreign record
        // included, must still be there after each run.
        const std::vector<std::string> planted = tree(home);

        const std::string exe = wrap(c.macPayload, home + (c.macPayload ? "Round Trip MacOSX" : "Round Trip Windows.exe"));
        for (int run = 0; run < 2; run++) {
            SCOPED_TRACE(run);
            runWorker(exe, c.platformFlag, c.vtpOnly);
            EXPECT_TRUE(pkgTestAlerts().empty());
            for (const auto& [name, bytes] : theirs) EXPECT_TRUE(pkgTestRead(home + name) == bytes) << name;
            std::vector<std::string> now = tree(home), extra;
            // extra holds what is there now but was not planted, lost the reverse. Both calls rely
            // on tree() returning sorted lists, and the result stays sorted, which puts the
            // wrapped program first in extra.
            std::set_difference(now.begin(), now.end(), planted.begin(), planted.end(), std::back_inserter(extra));
            std::vector<std::string> lost;
            std::set_difference(planted.begin(), planted.end(), now.begin(), now.end(), std::back_inserter(lost));
            EXPECT_EQ(lost, std::vector<std::string>{});
            // The program and its output, nothing else.
            ASSERT_FALSE(extra.empty());
            EXPECT_EQ(extra[0], fs::path(exe).filename().string());
            const bool bundle = !c.vtpOnly && c.platformFlag == 20;
            // rfind with position 0 can match only at the start, so it works as a prefix test.
            // Bundle entries must lie under "Round Trip.app/", and a single-file output must match
            // its name exactly.
            for (size_t i = 1; i < extra.size(); i++)
                EXPECT_TRUE(bundle ? extra[i].rfind(std::string(c.output) + "/", 0) == 0 : extra[i] == c.output)
                    << extra[i];
            // Nine is the program plus the eight entries of a bundle, two is the program plus one
            // file. A record, temporary or set-aside name left over by the run would raise the
            // count.
            EXPECT_EQ(extra.size(), bundle ? 9u : 2u);
        }
    }
}

// A run that ended part way leaves its record; the next run finishes or
// undoes it by the names the record lists before it makes anything: the
// earlier output set aside comes back when nothing was placed, and goes when
// the new one stands; the half-built one goes.
TEST_F(Unwrap, AStoppedRunIsFinishedFromItsRecord)
{
    // The three flags describe the disk at the moment the run stopped. In the first two bundle
    // rows nothing was set aside, so the output standing there is simply kept. It carries the byte
    // that "new" stands for in the check at the end.
    struct Case {
        const char* what;
        OwnOp op;
        bool folder;
        bool output, temp, aside;   // what the stopped run left
        const char* outputAfter;    // "earlier", "new" or "" (none)
    } cases[] = {
        {"bundle: record only", OWN_OP_UNWRAP, true, true, false, false, "new"},
        {"bundle: half built", OWN_OP_UNWRAP, true, true, true, false, "new"},
        {"bundle: earlier set aside", OWN_OP_UNWRAP, true, false, true, true, "earlier"},
        {"bundle: placed, earlier not dropped", OWN_OP_UNWRAP, true, true, false, true, "new"},
        {"package: earlier set aside", OWN_OP_UNWRAP_VTP, false, false, true, true, "earlier"},
        {"package: placed, earlier not dropped", OWN_OP_UNWRAP_VTP, false, true, false, true, "new"},
        {"presenter: half built", OWN_OP_UNWRAP_EXE, false, false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        fs::create_directories(home);
        pkgTestWrite(home + "mine.txt", {1});
        OwnRecord r;
        const char* keys[1] = {"Round Trip"};
        ASSERT_EQ(ownRecordBegin(&r, home.c_str(), c.op, keys), 1);
        // The operation selects which three names of the record are output, temporary and
        // set-aside. The paths are then read from the record itself, so the test plants files
        // exactly where recovery will look for them.
        const UnwrapOutputKind* kind = unwrapOutputKind(c.op);
        char output[PAL_PATH_MAX], temp[PAL_PATH_MAX], aside[PAL_PATH_MAX];
        ASSERT_TRUE(ownRecordPath(&r, kind->output, 0, output, sizeof output));
        ASSERT_TRUE(ownRecordPath(&r, kind->temp, 0, temp, sizeof temp));
        ASSERT_TRUE(ownRecordPath(&r, kind->aside, 0, aside, sizeof aside));
        // A bundle is imitated by a folder with just Contents/package.VTP, the other outputs by a
        // plain file. One byte is enough to tell later which of the three candidates ended up at
        // the output's path.
        auto put = [&](const std::string& path, const Bytes& bytes) {
            if (c.folder) {
                fs::create_directories(path + "/Contents");
                pkgTestWrite(path + "/Contents/package.VTP", bytes);
            } else {
                pkgTestWrite(path, bytes);
            }
        };
        auto read = [&](const std::string& path) { return pkgTestRead(path + (c.folder ? "/Contents/package.VTP" : "")); };
        // The bytes mark the origin: 2 at the output, 3 in the half-built one, 4 in the one set
        // aside. For "bundle: earlier set aside" only 3 and 4 exist, and recovery must leave 4 at
        // the output's path. When both 2 and 4 exist, 2 must stay.
        if (c.output) put(output, {2});
        if (c.temp) put(temp, {3});
        if (c.aside) put(aside, {4});
        ASSERT_EQ(unwrapRecoverAll(home.c_str(), "Round Trip"), 1);
        std::vector<std::string> want = {"mine.txt"};
        if (c.outputAfter[0]) want.push_back(fs::path(output).filename().string() + (c.folder ? "/" : ""));
        if (c.outputAfter[0] && c.folder) {
            // Each entry extends the one pushed just before it: "Round Trip.app/" gives "Round
            // Trip.app/Contents/", which gives the path of package.VTP. No record is in the wanted
            // list, so recovery must also have removed that once its work was done.
            want.push_back(want.back() + "Contents/");
            want.push_back(want.back() + "package.VTP");
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(tree(home), want);
        if (c.outputAfter[0]) {
            EXPECT_TRUE(read(output) == (strcmp(c.outputAfter, "new") == 0 ? Bytes{2} : Bytes{4}));
        }
        // Idempotent: nothing is left to do.
        EXPECT_EQ(unwrapRecoverAll(home.c_str(), "Round Trip"), 1);
        EXPECT_EQ(tree(home), want);
    }
}

// A stopped run's name that cannot be removed is never carried into the new
// output, nor left beside it unlisted: the run is refused, everything stays
// as it was, and the record waits for a run that can finish it.
TEST_F(Unwrap, AStoppedRunThatCannotBeFinishedIsRefused)
{
    const std::string exe = wrap(true, home + "Round Trip MacOSX");
    OwnRecord r;
    const char* keys[1] = {"Round Trip"};
    ASSERT_EQ(ownRecordBegin(&r, home.c_str(), OWN_OP_UNWRAP, keys), 1);
    char temp[PAL_PATH_MAX];
    ASSERT_TRUE(ownRecordPath(&r, OWN_NAME_APP_TEMP, 0, temp, sizeof temp));
    fs::create_directories(std::string(temp) + "/Contents");
    pkgTestWrite(std::string(temp) + "/Contents/stale", {3});
    // Pinning a file depends on the system and on the rights of the account running the tests, so
    // the test is skipped where it cannot be done. The listing below is taken only after the
    // pinning, so it covers whatever that step changed.
    if (!testMakeUnremovable(std::string(temp) + "/Contents", std::string(temp) + "/Contents/stale"))
        GTEST_SKIP() << "no way to pin a file";
    const std::vector<std::string> before = tree(home);
    EXPECT_WORKER_ENDS_WITH_ALERT(exe, 20, 0, "Unwrap Fail\tUnwrap Error 014");
    EXPECT_EQ(tree(home), before);
    // With the obstacle gone, the same program must finish the old record first and then unwrap as
    // usual. The count of nine shows that both the record and the stale temporary folder have
    // gone.
    testMakeRemovable(home);
    runWorker(exe, 20, 0);
    EXPECT_EQ(tree(home).size(), 9u);
    EXPECT_TRUE(pkgTestRead(home + "Round Trip.app/Contents/package.VTP") == package);
}

TEST_F(Unwrap, DamagedPayloadLeavesNothingHalfWritten)
{
    // Wrapped outside home, so the undamaged file never appears in the folder listings compared
    // below. Each damaged copy starts from these bytes and differs in one respect only.
    const Bytes good = pkgTestRead(wrap(true, dir + "/good"));
    WrapInfo info;
    const int64_t start = payloadFindStart((dir + "/good").c_str());
    ASSERT_EQ(payloadReadInfo((dir + "/good").c_str(), start, &info), PAY_OK);
    // The pieces follow the payload's fixed-length header without gaps, so the compressed stack
    // begins after the header, head and lines. Its row 0 takes rowBytes, three bytes for each
    // pixel of the crop width, and row 1 begins right behind it.
    const size_t comprAt = (size_t)start + WRAP_HEAD_LEN + head.size() + lines.size();
    const size_t rowBytes = (size_t)gCropSize[2] * 3;

    Bytes badRef = good;                          // row 1 refers to a row not yet built
    badRef[comprAt + rowBytes] = 0x7F;
    Bytes badMagic = good;
    badMagic[(size_t)start + 2] = 'x';
    struct Case {
        const char* what;
        Bytes file;
        const char* alert;
    } cases[] = {
        {"reference past the rows built", badRef, "Bad File Format\tUnwrap Error 018"},
        {"cut inside the row stack", Bytes(good.begin(), good.begin() + comprAt + rowBytes + 5),
         "Bad File Format\tUnwrap Error 007t"},
        {"magic damaged", badMagic, "Bad File Format\tUnwrap Error 006t"},
        {"no marker", Bytes(good.begin(), good.begin() + start - 1), "Unwrap Fail\tUnwrap Error WS-02"},
    };
    // An earlier bundle and package beside the program, which must survive.
    const std::string app = home + "Round Trip.app";
    fs::create_directories(app + "/Contents");
    pkgTestWrite(app + "/Contents/package.VTP", {4, 5, 6});
    pkgTestWrite(home + "Round Trip.VTP", {7, 8});
    const std::vector<std::string> before = tree(home);
    for (const Case& c : cases)
        for (int vtpOnly = 0; vtpOnly <= 1; vtpOnly++) {
            SCOPED_TRACE(std::string(c.what) + (vtpOnly ? ", package only" : ", bundle"));
            const std::string exe = home + "Round Trip MacOSX";
            pkgTestWrite(exe, c.file);
            EXPECT_WORKER_ENDS_WITH_ALERT(exe, 20, vtpOnly, c.alert);
            std::vector<std::string> now = tree(home);
            // The earlier listing was taken before the program was written into the folder, so its
            // name is removed before comparing. Everything else must match exactly, whichever
            // stage the damage was noticed at.
            now.erase(std::remove(now.begin(), now.end(), "Round Trip MacOSX"), now.end());
            EXPECT_EQ(now, before);
            EXPECT_TRUE(pkgTestRead(app + "/Contents/package.VTP") == (Bytes{4, 5, 6}));
            EXPECT_TRUE(pkgTestRead(home + "Round Trip.VTP") == (Bytes{7, 8}));
        }
}

// Pieces that disagree with the package header would make a package that
// plays frames stitched from other rows: refused before any output.
TEST_F(Unwrap, PiecesThatDisagreeWithTheHeaderAreRefusedBeforeAnyOutput)
{
    const Bytes program = pkgTestRead(sys + "BHY");
    const int W = gCropSize[2], H = gCropSize[3];
    // Works on a copy of head, whose table starts at byte 10 and holds pairs of big-endian 32-bit
    // words. Word 1 of entry 2 lies at 10 + 16 + 4 = 30, word 0 of entry 3 at 34.
    auto headWith = [&](int n, int w, int32_t v) {
        Bytes h = head;
        pkgPutBE32(h.data() + 10 + 8 * n + 4 * w, (uint32_t)v);
        return h;
    };
    auto word = [&](int n, int w) { return (int32_t)pkgGetBE32(head.data() + 10 + 8 * n + 4 * w); };
    // A stack that the header counts one row short, its flow data moved to match.
    Bytes shortStack = headWith(2, 1, word(2, 1) - W * 3);
    // Entry 3's offset moves down by the same W * 3 bytes as entry 2's length, so the table still
    // agrees with itself. The only thing left to notice is that the stack in the file is one row
    // longer than the header says.
    pkgPutBE32(shortStack.data() + 10 + 8 * 3, (uint32_t)(word(3, 0) - W * 3));
    // The last two pieces are single dummy bytes, because the refusal has to come before any
    // program piece is used. Width and height are the values in the wrapped file's own table,
    // which the second case alone gets wrong.
    struct Case {
        const char* what;
        std::vector<Bytes> pieces;
        int width, height;
    } cases[] = {
        {"crop height in the header", {headWith(19, 1, 2999), lines, compr, flow, {1}, {2}}, W, H},
        {"crop height in the table", {head, lines, compr, flow, {1}, {2}}, W, H + 1},
        {"row references a row short", {head, Bytes(lines.begin(), lines.end() - 3), compr, flow, {1}, {2}}, W, H},
        {"stack rows", {shortStack, lines, compr, flow, {1}, {2}}, W, H},
        {"flow data size", {head, lines, compr, cat({flow, {0xFE}}), {1}, {2}}, W, H},
    };
    for (const Case& c : cases)
        for (int vtpOnly = 0; vtpOnly <= 1; vtpOnly++) {
            SCOPED_TRACE(std::string(c.what) + (vtpOnly ? ", package only" : ", bundle"));
            fs::remove_all(dir + "/Users");
            fs::create_directories(home);
            const std::string exe = home + "Round Trip MacOSX";
            pkgTestWrite(exe, pkgTestWrapped(program, c.pieces, (uint32_t)c.width, (uint32_t)c.height,
                                             "Round Trip"));
            EXPECT_WORKER_ENDS_WITH_ALERT(exe, 20, vtpOnly, "Bad File Format\tUnwrap Error 032");
            EXPECT_EQ(tree(dir + "/Users"),
                      (std::vector<std::string>{"x/", "x/Downloads/", "x/Downloads/Round Trip MacOSX"}));
        }
    // The same pieces as packaging wrote them unwrap.
    const std::string exe = home + "Round Trip MacOSX";
    // The control case: without it, the refusals above could come from the hand-built wrapping
    // itself. It asks for the package only, so the dummy program pieces do not matter.
    pkgTestWrite(exe, pkgTestWrapped(program, {head, lines, compr, flow, {1}, {2}}, (uint32_t)W, (uint32_t)H,
                                     "Round Trip"));
    runWorker(exe, 20, 1);
    EXPECT_TRUE(pkgTestRead(home + "Round Trip.VTP") == package);
}

TEST_F(Unwrap, NameOutsideTheDemoNameRulesNeverBecomesAPath)
{
    const Bytes program = pkgTestRead(sys + "BHY");
    for (const char* name : {"../../evil", "a/b", "a\\b", "evil.app", " evil"}) {
        SCOPED_TRACE(name);
        // The whole tree above home is cleared and later listed. "../../evil" taken from
        // x/Downloads would land directly in Users, outside home, where a listing of home alone
        // would miss it.
        fs::remove_all(dir + "/Users");
        fs::create_directories(home);
        const std::string exe = home + "w MacOSX";
        // The pieces and sizes are sound, so the name is the only ground for refusal. The
        // program's file name is harmless too, since the name under test is the one stored inside
        // the wrapped file.
        pkgTestWrite(exe, pkgTestWrapped(program, {head, lines, compr, flow, {1}, {2}}, gCropSize[2], gCropSize[3], name));
        EXPECT_WORKER_ENDS_WITH_ALERT(exe, 20, 0, "Bad Package Name\tUnwrap Error 008t");
        EXPECT_EQ(tree(dir + "/Users"),
                  (std::vector<std::string>{"x/", "x/Downloads/", "x/Downloads/w MacOSX"}));
    }
}

TEST_F(Unwrap, OutputPathTooLongIsRefused)
{
    // Folders deep enough that the bundle's icon path no longer fits.
    std::string deep = home;
    while (deep.size() < PAL_PATH_MAX - 40) deep += std::string(30, 'd') + "/";
    fs::create_directories(deep);
    const std::string exe = wrap(true, deep + "w");
    EXPECT_WORKER_ENDS_WITH_ALERT(exe, 20, 0, "Unwrap Fail\tUnwrap Error 028");
    EXPECT_EQ(tree(deep), std::vector<std::string>{"w"});
}

TEST(UnwrapPaths, OutputFolderAndTheFolderShown)
{
    // The result keeps its closing separator, and a "./" at the end of a longer path is dropped. A
    // bare file name gives just the separator. The backslash divides folders only with the Windows
    // flag set; without it, "a\b" is one folder name.
    struct Folder {
        const char* exe;
        int windows;
        const char* want;
    } folders[] = {
        {"/Users/x/Downloads/Demo MacOSX", 0, "/Users/x/Downloads/"},
        {"/Users/x/./Demo MacOSX", 0, "/Users/x/"},
        {"./Demo MacOSX", 0, "./"},
        {"/Demo MacOSX", 0, "/"},
        {"Demo MacOSX", 0, "/"},
        {"/a\\b/Demo MacOSX", 0, "/a\\b/"},
        {"C:\\Users\\x\\Demo Windows.exe", 1, "C:\\Users\\x\\"},
        {"Demo Windows.exe", 1, "\\"},
    };
    for (const Folder& f : folders) {
        char out[PAL_PATH_MAX];
        ASSERT_EQ(unwrapOutputFolder(f.exe, f.windows, out, sizeof out), 0) << f.exe;
        EXPECT_STREQ(out, f.want) << f.exe;
    }
    char small[8];
    EXPECT_EQ(unwrapOutputFolder("/Users/x/Demo", 0, small, sizeof small), -1);
    // "/Users/x/" and its terminator fill 10 bytes: fitting whole, or refused.
    const struct {
        int size;
        int rc;
        const char* want;
    } sizes[] = {{11, 0, "/Users/x/"}, {10, 0, "/Users/x/"}, {9, -1, nullptr}};
    for (const auto& c : sizes) {
        char out[16];
        // The buffer is larger than any size passed in, and its filler shows writes beyond that
        // size. For size 9, bytes 9 to 15 must still be '#' after the refusal.
        memset(out, '#', sizeof out);
        ASSERT_EQ(unwrapOutputFolder("/Users/x/Demo", 0, out, c.size), c.rc) << c.size;
        if (c.want) {
            EXPECT_STREQ(out, c.want) << c.size;
        }
        for (int k = c.size; k < (int)sizeof out; k++) ASSERT_EQ(out[k], '#') << c.size;
    }

    // The last component is dropped and at most two folder names are kept, so
    // "/Users/x/Downloads/Demo.app" shows as "x/Downloads". With a single folder the leading
    // separator stays, directly under the root nothing is left, and a path without any separator
    // is shown unchanged.
    struct Shown {
        const char* full;
        const char* want;
    } shown[] = {
        {"/Users/x/Downloads/Demo.app", "x/Downloads"},
        {"C:\\Users\\x\\Downloads\\Demo", "x\\Downloads"},
        {"/x/Demo.app", "/x"},
        {"/Demo.app", ""},
        {"Demo.app", "Demo.app"},
    };
    for (const Shown& s : shown) {
        char out[PAL_PATH_MAX];
        unwrapShownFolder(s.full, out, sizeof out);
        EXPECT_STREQ(out, s.want) << s.full;
    }
}

}  // namespace
