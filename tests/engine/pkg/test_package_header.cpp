// Package header: every entry and the blob of a small package, the string
// and size limits, the fatal failures, and the expiry date parser.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace {

// Runs writeHeaderTmpFile and parseExpireTextToFlag15 against global editor state and checks what
// they leave on disk, in the flags and in the alert log. The fixture lays out a small demo folder
// with section files of known sizes and fills the globals; a test then changes a few of them,
// writes the header and reads tmpHeadDat.tmp back. Expected bytes are built by hand with putBE, so
// the layout is checked independently of the writer. Since the inputs are process-wide globals,
// the fixture sets them again before each of its tests, while the date test sets up its own log
// and flag.
typedef std::vector<unsigned char> Bytes;

std::string gDir, gFolder;

// Overwrites four bytes in place, high byte first, so b must already reach at + 4. The value 250
// becomes 00 00 00 FA; the cast to unsigned keeps the shift well defined for negative values.
void putBE(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)((uint32_t)v >> (24 - 8 * i));
}

class PackageHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDir = demoTestDir("header");
        gFolder = gDir + "/Demos/H/";
        // The folder has to exist before the section files below can be written into it.
        std::filesystem::create_directories(gFolder);
        snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", gDir.c_str());
        snprintf(gCurrDemoName, DEMO_PATH_BYTES, "H");
        pkgTestMakeSystemFiles(gDir);
        pkgTestUseAlertLog(gDir);
        // The three sizes differ (30, 60, 7), so a swapped section shows up in the expected
        // offsets and lengths.
        pkgTestWrite(gFolder + "tmpLinesDat.tmp", Bytes(30, 1));
        pkgTestWrite(gFolder + "tmpStackDat.tmp", Bytes(60, 2));
        pkgTestWrite(gFolder + "tmpFlowDat.tmp", Bytes(7, 3));
        // Flags set by an earlier test in the same process would otherwise leak into this one's
        // entries.
        memset(gPlayerFlags, 0, sizeof gPlayerFlags);
        gFrameCount = 4;
        // Frames are numbered 10 to 13, so the 12 put in gHeaderData[2] matches the frame at index
        // 2, which entry 18 must hold as its second word.
        for (int f = 0; f < 4; f++) gFrameData[f].frameNumber = 10 + f;
        gHeaderData[2] = 12;
        gHeaderData[3] = 1;
        gCropSize[2] = 100;
        gCropSize[3] = 80;
        snprintf(gPackageName, sizeof gPackageName, "Demo A");
        snprintf(gPackageNotes, sizeof gPackageNotes, "Notes");
    }
};

TEST_F(PackageHeader, EntriesAndBlobOfASmallPackage)
{
    gPlayerFlags[6] = 30;
    gPlayerFlags[7] = 1;
    gPlayerFlags[8] = 0;
    gPlayerFlags[9] = 1;
    gPlayerFlags[10] = 1;
    gPlayerFlags[11] = 2;
    gPlayerFlags[12] = 1;
    gPlayerFlags[15] = 0x630C1F;
    ASSERT_EQ(writeHeaderTmpFile(), 0);
    EXPECT_EQ(gProgressDecaPercent.load(), 1000);

    Bytes jdt = pkgTestRead(gDir + "/zVantorileSystemFiles/JDT");
    // The blob is the name (6 characters), the notes (5) and the branding file, without
    // terminators. It starts at 250, after a 10-byte tag and 30 entries of 8 bytes, so L is the
    // header's full length and the offset of the first section.
    const int32_t blob = 6 + 5 + (int32_t)jdt.size(), L = 250 + blob;
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    Bytes want(250, 0);
    memcpy(want.data(), "VTpkg_v04_", 10);
    // Each row is entry number, first word, second word. Entry 0 counts the bytes after the tag,
    // blob + 240 = L - 10. The sections lie back to back: 30 bytes at L, 60 at L + 30, 7 at L +
    // 90. Entries not listed must be zero.
    const int32_t entries[][3] = {
        {0, 30, blob + 240},
        {1, L, 30},
        {2, L + 30, 60},
        {3, L + 90, 7},
        {12, (lt.tm_year - 100) * 65536 + (lt.tm_mon + 1) * 256 + lt.tm_mday, 0},
        {13, 0x630C1F, 0},
        {15, 250, 6},
        {16, 256, 5},
        {18, 4, 2},
        {19, 100, 80},
        {20, 1, 30},
        {21, 1, 2},
        {22, 1, 0},
        {24, 1, 0},
        {25, 1, 1},
        {26, 261, (int32_t)jdt.size()},
    };
    for (const auto& e : entries) {
        // Entry 3, for example, has its words at bytes 34 and 38; entry 29 would end at byte 250,
        // where the blob begins.
        putBE(want, 10 + 8 * e[0], e[1]);
        putBE(want, 14 + 8 * e[0], e[2]);
    }
    const char* text = "Demo ANotes";
    want.insert(want.end(), text, text + 11);
    want.insert(want.end(), jdt.begin(), jdt.end());
    Bytes got = pkgTestRead(gFolder + "tmpHeadDat.tmp");
    ASSERT_EQ(got.size(), want.size());
    // Comparing word by word first names the wrong entry; the whole comparison after it also
    // covers the tag and the blob.
    for (int n = 0; n < 30; n++)
        for (int w = 0; w < 2; w++)
            EXPECT_EQ(pkgTestEntry(got, 0, n, w), pkgTestEntry(want, 0, n, w)) << "entry " << n << " word " << w;
    EXPECT_TRUE(got == want);
}

TEST_F(PackageHeader, EmptyNameAndNotesAndNoHomeFrame)
{
    gPackageName[0] = 0;
    gPackageNotes[0] = 0;
    // No frame is numbered 99, so the home frame index falls back to 0.
    gHeaderData[2] = 99;
    ASSERT_EQ(writeHeaderTmpFile(), 0);
    Bytes got = pkgTestRead(gFolder + "tmpHeadDat.tmp");
    EXPECT_EQ(pkgTestEntry(got, 0, 15, 0), 250);
    EXPECT_EQ(pkgTestEntry(got, 0, 15, 1), 0);
    // Empty strings take no room: notes and branding both start at 250, where the name does.
    EXPECT_EQ(pkgTestEntry(got, 0, 16, 0), 250);
    EXPECT_EQ(pkgTestEntry(got, 0, 16, 1), 0);
    EXPECT_EQ(pkgTestEntry(got, 0, 26, 0), 250);
    EXPECT_EQ(pkgTestEntry(got, 0, 18, 1), 0);
    EXPECT_EQ(pkgTestEntry(got, 0, 13, 0), 0);
}

// Name and notes each fill the presenter's text slot up to PKG_STRING_MAX
// characters, and the blob up to its room; one more is refused before
// anything is written.
TEST_F(PackageHeader, RefusesWhatTheReaderCannotHold)
{
    const size_t kJdt = 1620180;
    // The last case adds up to exactly 3990000 bytes (6 + 4998 + 3984996) and is written, while 6
    // + 10 + 3990000 is 16 over and refused.
    struct Case {
        const char* what;
        int name, notes;     // lengths
        size_t jdt;          // size of the branding file
        const char* inAlert; // nullptr: written
    } cases[] = {
        {"name as long as the presenter's slot", 4998, 5, kJdt, nullptr},
        {"name beyond it", 4999, 5, kJdt, "name is longer than 4998"},
        {"notes beyond the presenter's slot", 6, 4999, kJdt, "splash notes is longer than 4998"},
        {"branding file too large", 6, 10, 3990000, "3990000"},
        {"notes and branding exactly at the limits", 6, 4998, 3990000 - 4998 - 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pkgTestUseAlertLog(gDir);
        // A header left by the previous case would defeat the check that a refusal writes nothing.
        remove((gFolder + "tmpHeadDat.tmp").c_str());
        // The longest case puts its terminator at index 4999, so both global buffers need at least
        // 5000 bytes.
        memset(gPackageName, 'a', (size_t)c.name);
        gPackageName[c.name] = 0;
        memset(gPackageNotes, 'n', (size_t)c.notes);
        gPackageNotes[c.notes] = 0;
        pkgTestWrite(gDir + "/zVantorileSystemFiles/JDT", Bytes(c.jdt, 5));
        if (c.inAlert == nullptr) {
            ASSERT_EQ(writeHeaderTmpFile(), 0);
            const Bytes got = pkgTestRead(gFolder + "tmpHeadDat.tmp");
            EXPECT_EQ(pkgTestEntry(got, 0, 15, 1), c.name);
            EXPECT_EQ(pkgTestEntry(got, 0, 16, 1), c.notes);
            EXPECT_TRUE(pkgTestAlerts().empty());
            continue;
        }
        EXPECT_LT(writeHeaderTmpFile(), 0);
        EXPECT_FALSE(pkgTestExists(gFolder + "tmpHeadDat.tmp"));
        std::vector<std::string> alerts = pkgTestAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find(c.inAlert), std::string::npos) << alerts[0];
    }
}

TEST_F(PackageHeader, MissingFilesEndTheProgram)
{
    remove((gDir + "/zVantorileSystemFiles/JDT").c_str());
    // The exit happens in a child process, so this test carries on, and the alerts are read back
    // through the log afterwards. The exit code is 0 even on failure, which leaves the alert text
    // as the only sign of what went wrong.
    EXPECT_EXIT(writeHeaderTmpFile(), ::testing::ExitedWithCode(0), "");
    // The branding file is still missing here, yet the second alert is about the section file: the
    // section files are checked before the branding file.
    remove((gFolder + "tmpFlowDat.tmp").c_str());
    EXPECT_EXIT(writeHeaderTmpFile(), ::testing::ExitedWithCode(0), "");
    std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "No JDT\tMissing Branding File");
    EXPECT_EQ(alerts[1], "Exiting...\tUnexpected Err PKG006lp");
}

TEST(ExpiryDate, ParsesRealDatesOnly)
{
    // An accepted date packs as year, month, day, one byte each: 12-31-99 gives 0x63, 0x0C, 0x1F.
    // The refusals tell the failing part: -1 a missing dash, -2 a part too long, -3 the month, -4
    // the day, leap years included (02-29-24 passes, 02-29-23 does not), -5 the year.
    struct Case {
        const char* text;
        int result;
        int word;
    } cases[] = {
        {"12-31-99", 1, 0x630C1F},
        {"9-15-20", 1, 0x14090F},
        {"09-15-20", 1, 0x14090F},
        {"06-30-25\r\n", 1, 0x19061E},
        {"02-29-24", 1, 0x18021D},
        {"1-1-20", 1, 0x140101},           // a one-digit day is a day, not a digit and a dash
        {"12-31-13", -5, 0},
        {"13-01-20", -3, 0},
        {"12/31/99", -1, 0},
        {"123-01-20", -2, 0},
        {"", -1, 0},
        {"12-31", -1, 0},
        {"1-12345-20", -2, 0},
        {"02-30-20", -4, 0},
        {"02-29-23", -4, 0},
        {"04-31-30", -4, 0},
        {"00-10-20", -3, 0},
        {"1a-01-20", -3, 0},
        {"12-3x-20", -4, 0},
        {"12-00-20", -4, 0},
        {"12-31-9x", -5, 0},
        {"12--1-20", -4, 0},
    };
    std::string dir = demoTestDir("expiry");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pkgTestUseAlertLog(dir);
        // A value no accepted case produces, so a refused date can be seen to leave the flag
        // untouched.
        gPlayerFlags[15] = 7;
        EXPECT_EQ(parseExpireTextToFlag15(c.text), c.result);
        std::vector<std::string> alerts = pkgTestAlerts();
        if (c.result == 1) {
            EXPECT_EQ(gPlayerFlags[15], c.word);
            EXPECT_TRUE(alerts.empty());
        } else {
            EXPECT_EQ(gPlayerFlags[15], 7);
            ASSERT_EQ(alerts.size(), 1u);
            // The alert title ends in the code without its sign, so -3 reads "Bad Expiration
            // Date3".
            EXPECT_EQ(alerts[0], "Bad Expiration Date" + std::to_string(-c.result) +
                                     "\tPlease Enter an Expiration Date as mm-dd-yy");
        }
    }
}

}  // namespace
