// Payload reader: the marker scan, the checked layout, placing and expanding
// pieces, and the alerts with which the unwrapper's interface ends the
// program on a damaged payload.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/payload_marker.h"
#include "engine/pkg/payload_reader.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/io_faults.h"
#include "support/pkg_support.h"

namespace {

// Builds small wrapped executables byte by byte and checks what the payload reader makes of them.
// The marker scan yields an offset, the layout check turns that offset into a WrapInfo, and
// placing a piece needs both the file and that WrapInfo, so the calls come in this order. The
// reader functions answer with codes, while the unwrapper's interface works through globals such
// as gpal_ExePath and gWrapStart and ends the program with an alert on an error. A three-row
// stack, kept plain and compressed, shows whether an expansion is exact.
typedef std::vector<unsigned char> Bytes;

// The bytes come from pkgBuildPayloadMarker rather than from literals, so the tests have no second
// copy of the marker to keep in step.
Bytes marker()
{
    Bytes m(PAYLOAD_MARKER_LEN);
    pkgBuildPayloadMarker(m.data());
    return m;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(PayloadMarker, FirstCompleteRunWins)
{
    Bytes m = marker();
    Bytes partial(m.begin(), m.begin() + 51);   // 0..50
    // want is the offset just behind the first full marker, where the payload begins. In the case
    // of a partial run followed by a full one, 51 partial bytes, one 200 and 99 marker bytes give
    // 151; the second full marker is ignored.
    struct Case {
        const char* what;
        Bytes data;
        int64_t want;
    } cases[] = {
        {"marker at the start", cat({m, {7}}), 99},
        {"partial run then the end", cat({{5, 6}, partial}), -1},
        {"partial run restarted by a 0", cat({{0, 1, 2}, m}), 3 + 99},
        {"two zeros before the run", cat({{9, 0}, m}), 2 + 99},
        {"partial run then a full one", cat({partial, {200}, m, m}), 51 + 1 + 99},
        {"nothing", Bytes{}, -1},
    };
    std::string dir = demoTestDir("marker");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pkgFindPayloadMarkerInMemory(c.data.data(), c.data.size()), c.want);
        pkgTestWrite(dir + "/f", c.data);
        // The two scans report a miss differently: -1 from memory, PAY_ERR_NOMARKER from a file.
        // The expected value is translated so that one table serves both.
        EXPECT_EQ(payloadFindStart((dir + "/f").c_str()), c.want < 0 ? (int64_t)PAY_ERR_NOMARKER : c.want);
    }
    // Across the scanner's read slices.
    Bytes big(200000, 3);
    // This lone 0 opens a run that the next byte, a 3, breaks again. The scan has to drop it and
    // still find the real marker 200000 bytes into the file.
    big[65530] = 0;
    Bytes file = cat({big, m, {1}});
    pkgTestWrite(dir + "/f", file);
    EXPECT_EQ(payloadFindStart((dir + "/f").c_str()), 200000 + 99);
    EXPECT_EQ(payloadFindStart((dir + "/none").c_str()), (int64_t)PAY_ERR_OPEN);
}

// Fixture with a 123-byte program, a 36-byte stack and the same stack compressed. exe is the
// wrapped file being read, out the file that pieces are placed in.
class Payload : public ::testing::Test {
protected:
    std::string dir, exe, out;
    Bytes program = Bytes(123, 'p');
    Bytes stack;       // 3 rows of 4 pixels
    Bytes compr;
    void SetUp() override
    {
        dir = demoTestDir("payload");
        exe = dir + "/unwrapper";
        out = dir + "/out";
        pkgTestUseAlertLog(dir);
        // Row 0 holds 0 to 11, row 1 repeats it, and row 2 holds 64 to 75, so it shares no pixel
        // with the other two.
        for (int i = 0; i < 36; i++) stack.push_back((unsigned char)(i < 12 ? i : i < 24 ? i - 12 : 40 + i));
        // The first row has no earlier row to refer to and is stored raw. Each later row is a
        // record: three bytes of row number, a mask with one bit per pixel, then the new pixels.
        // The 36 bytes of the stack become 12 + 4 + 4 + 12 = 32.
        compr = Bytes(stack.begin(), stack.begin() + 12);
        Bytes rec1 = {0, 0, 0, 0x00};                       // row 1 = row 0
        Bytes rec2 = {0, 0, 1, 0xF0};                       // row 2: all four pixels new
        rec2.insert(rec2.end(), stack.begin() + 24, stack.end());
        compr = cat({compr, rec1, rec2});
    }
    void writeExe(const Bytes& bytes) { pkgTestWrite(exe, bytes); }
    // Wraps five pieces of 3, 6, 32, 2 and 3 bytes with a crop of 4 x 3. Several tests patch bytes
    // at fixed offsets and so depend on the first piece's size and on the nine-byte trailer, 0xFF
    // and "Pay Load".
    Bytes windowsPayload(const std::string& name = "Pay Load")
    {
        return pkgTestWrapped(program, {{'h', 'd', 'r'}, {1, 2, 3, 4, 5, 6}, compr, {0xFE, '0'}, {'K', 'R', 'X'}},
                              4, 3, name);
    }
};

TEST_F(Payload, ReadsAndPlacesEveryPiece)
{
    writeExe(windowsPayload());
    int64_t start = payloadFindStart(exe.c_str());
    ASSERT_EQ(start, 123 + 99);
    WrapInfo info;
    ASSERT_EQ(payloadReadInfo(exe.c_str(), start, &info), PAY_OK);
    EXPECT_STREQ(info.name, "Pay Load");
    // Entries 14 and 15 of the table carry the crop's width and height.
    EXPECT_EQ(info.table[14], 4u);
    EXPECT_EQ(info.table[15], 3u);

    std::atomic<int> progress{0};
    // Style 1 copies into a new file, 2 appends a copy, 4 expands and appends. Pieces 0 to 3 must
    // be placed in this order, since appended bytes simply land where the file ends.
    ASSERT_EQ(payloadPlacePiece(exe.c_str(), &info, 0, out.c_str(), 1, &progress), PAY_OK);
    EXPECT_EQ(progress.load(), 100);
    ASSERT_EQ(payloadPlacePiece(exe.c_str(), &info, 1, out.c_str(), 2, &progress), PAY_OK);
    ASSERT_EQ(payloadPlacePiece(exe.c_str(), &info, 2, out.c_str(), 4, &progress), PAY_OK);
    EXPECT_EQ(progress.load(), 94);
    ASSERT_EQ(payloadPlacePiece(exe.c_str(), &info, 3, out.c_str(), 2, &progress), PAY_OK);
    // Piece 2 appears expanded: 3 + 6 + 36 + 2 = 47 bytes, although the payload stores only 32 for
    // the stack.
    EXPECT_EQ(pkgTestRead(out), cat({{'h', 'd', 'r'}, {1, 2, 3, 4, 5, 6}, stack, {0xFE, '0'}}));
    // Style 1 starts the file anew; piece 5 is absent from a Windows payload.
    ASSERT_EQ(payloadPlacePiece(exe.c_str(), &info, 4, out.c_str(), 1, &progress), PAY_OK);
    EXPECT_EQ(pkgTestRead(out), (Bytes{'K', 'R', 'X'}));
    EXPECT_EQ(payloadPlacePiece(exe.c_str(), &info, 5, out.c_str(), 2, &progress), PAY_ERR_EMPTY);
    EXPECT_EQ(payloadPlacePiece(exe.c_str(), &info, 9, out.c_str(), 2, &progress), PAY_ERR_INDEX);
    EXPECT_EQ(payloadPlacePiece(exe.c_str(), &info, 0, (dir + "/no/such/dir").c_str(), 1, &progress),
              PAY_ERR_CREATE);
}

TEST_F(Payload, LayoutAndNameAreChecked)
{
    Bytes good = windowsPayload();
    const size_t start = 123 + 99;
    Bytes noTrailer(good.begin(), good.end() - 9);          // 0xFF and name cut off
    Bytes badMagic = good;
    badMagic[start + 3] = 'X';
    Bytes longerPiece = good;
    // Table entries are big-endian words behind the ten magic bytes, so byte 3 of entry 0 is its
    // lowest. With 4 in place of 3 the sizes add up to one byte too many and no longer end at the
    // 0xFF.
    longerPiece[start + 10 + 3] = 4;                         // piece 0 claims 4 bytes
    // The name runs to the end of the file, so an appended byte counts as part of it.
    Bytes extraByte = cat({good, {'!'}});
    struct Case {
        const char* what;
        Bytes file;
        int want;
    } cases[] = {
        {"no trailer", noTrailer, PAY_ERR_LAYOUT},
        {"magic", badMagic, PAY_ERR_MAGIC},
        {"sizes past the trailer", longerPiece, PAY_ERR_LAYOUT},
        {"name with a full stop", windowsPayload("a.b"), PAY_ERR_NAME},
        {"name with a trailing blank", windowsPayload("ab "), PAY_ERR_NAME},
        {"name empty", windowsPayload(""), PAY_ERR_NAME},
        {"name that is a path", windowsPayload("../../x"), PAY_ERR_NAME},
        {"name of 70 characters", windowsPayload(std::string(70, 'n')), PAY_ERR_NAME},
        {"an illegal byte behind the name", extraByte, PAY_ERR_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeExe(c.file);
        WrapInfo info;
        EXPECT_EQ(payloadReadInfo(exe.c_str(), (int64_t)start, &info), c.want);
    }
    // 69 characters is the longest name accepted; the table above has 70 refused.
    writeExe(windowsPayload(std::string(69, 'n')));
    WrapInfo info;
    EXPECT_EQ(payloadReadInfo(exe.c_str(), (int64_t)start, &info), PAY_OK);
}

// Each file call of placing a piece failed in turn, in each way a piece is
// placed: the answer is an error code unless the piece is whole in its
// output, a failed close of the output is never taken for a placed piece, and
// nothing stays open.
TEST_F(Payload, EachFailedFileCallOfPlacingAPieceIsAnswered)
{
    writeExe(windowsPayload());
    // Hides the fixture's member of the same name: here it is the whole wrapped file, kept to show
    // that placing a piece leaves its source unchanged.
    const Bytes program = pkgTestRead(exe);
    WrapInfo info;
    ASSERT_EQ(payloadReadInfo(exe.c_str(), payloadFindStart(exe.c_str()), &info), PAY_OK);
    // Bytes already in the output tell the styles apart: 1 and 3 must replace them, 2 and 4 must
    // keep them in front.
    const Bytes earlier = {9, 9};
    struct Case {
        const char* what;
        int piece, style;
        Bytes want;
    } cases[] = {
        {"copied anew", 0, 1, {'h', 'd', 'r'}},
        {"copied behind", 1, 2, cat({earlier, {1, 2, 3, 4, 5, 6}})},
        {"expanded anew", 2, 3, stack},
        {"expanded behind", 2, 4, cat({earlier, stack})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto place = [&] { return payloadPlacePiece(exe.c_str(), &info, c.piece, out.c_str(), c.style, nullptr); };
        pkgTestWrite(out, earlier);
        // A run without faults comes first. It proves that the case works at all and counts its
        // file calls, which the judge below needs.
        const IoFaultRun clean = ioFaultRunClean(place);
        ASSERT_TRUE(clean.returned && clean.result == PAY_OK);
        ASSERT_TRUE(pkgTestRead(out) == c.want);
        IoFaultLoop loop;
        // Without this the appending styles would add to whatever the previous run left, and the
        // comparison with c.want would fail.
        loop.reset = [&] { pkgTestWrite(out, earlier); };
        loop.op = place;
        // It only answers: no fork for a failing call.
        loop.inProcess = true;
        loop.judge = [&](const IoFaultRun& run) {
            const std::string at = ioFaultDescribe(run);
            EXPECT_TRUE(run.returned) << at;
            EXPECT_EQ(run.leakedDescriptors, 0) << at;
            EXPECT_TRUE(pkgTestRead(exe) == program) << at;
            // No fault fired, so the number asked for lies behind the last call. If a clean run
            // makes 12 calls, this has to be run 13; any other number would mean that the count of
            // calls had changed.
            if (!run.fired) {
                EXPECT_EQ(run.result, PAY_OK) << at;
                EXPECT_EQ(run.n, clean.calls + 1) << at;
            } else if (run.result == PAY_OK) {
                // Only closing the program it read, or a read that came up
                // short and was tried again, may fail unnoticed.
                EXPECT_TRUE(run.call == "fread" || (run.call == "fclose" && run.n < clean.calls)) << at;
                // Success despite a fault counts only if the output is complete. The condition n <
                // clean.calls above leaves out the last call, the closing of the output, because
                // buffered bytes can still be lost there.
                EXPECT_TRUE(pkgTestRead(out) == c.want) << at;
            }
            return run.returned;
        };
        for (IoFaultKind fault : {IO_FAULT_FAIL, IO_FAULT_FAIL_ON}) ioFaultEveryCall(fault, loop);
    }
}

// Runs f in a child that must end with status 0 after exactly the alert given.
#define EXPECT_ENDS_WITH_ALERT(f, alert)                                  \
    do {                                                                  \
        pkgTestUseAlertLog(dir);                                          \
        EXPECT_EXIT(f, ::testing::ExitedWithCode(0), "");                 \
        std::vector<std::string> a = pkgTestAlerts();                     \
        ASSERT_EQ(a.size(), 1u);                                          \
        EXPECT_EQ(a[0], alert);                                           \
    } while (0)

TEST_F(Payload, UnwrapperInterface)
{
    writeExe(windowsPayload());
    // The interface takes no path to the wrapped file; it reads the program's own executable, so
    // the global is pointed at the test file.
    snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s", exe.c_str());
    // Finds the marker and keeps the payload's start in gWrapStart. The files written later in
    // this test keep the 123-byte program in front, so 222 stays right for them.
    setWrapStart();
    EXPECT_EQ(gWrapStart, 123 + 99);
    char name[WRAP_NAME_MAX + 1];
    getTrailingString(name);
    EXPECT_STREQ(name, "Pay Load");
    EXPECT_EQ(getLongLongValue(14), 4);
    // Entry 17 is the last one that may be asked for; 18 ends the program below.
    EXPECT_EQ(getLongLongValue(17), 0);
    gCropSize[2] = 4;
    gCropSize[3] = 3;
    // 1 + 2 is style 3, expanding into a new file, so out holds the stack alone.
    placeWrappedFile(2, out.c_str(), 1 + 2);
    EXPECT_EQ(pkgTestRead(out), stack);

    // The macro runs the call in a child process, as the call ends with an exit. The parent then
    // reads the alert back from the log.
    EXPECT_ENDS_WITH_ALERT(getLongLongValue(18), "ValeNumber Too High\tgetVal Error 004");
    EXPECT_ENDS_WITH_ALERT(getLongLongValue(-1), "ValNumber Too Low\tgetVal Error 002");
    EXPECT_ENDS_WITH_ALERT(placeWrappedFile(5, out.c_str(), 1), "No File to Unwrap\tUnwrap Error 010");
    EXPECT_ENDS_WITH_ALERT(placeWrappedFile(10, out.c_str(), 1), "PlaceNumber Too High\tUnwrap Error 002");
    EXPECT_ENDS_WITH_ALERT(placeWrappedFile(-1, out.c_str(), 1), "PlaceNumber Too Low\tUnwrap Error 002");
    EXPECT_ENDS_WITH_ALERT(placeWrappedFile(1, out.c_str(), 5),
                           "Placement Style is Too High\tUnwrap Error 002");
    EXPECT_ENDS_WITH_ALERT(placeWrappedFile(1, (dir + "/no/x").c_str(), 2), "Unwrap Fail\tUnwrap Error 016");

    // A reference to a row not yet built.
    Bytes badRef = compr;
    // Offset 18 is the low byte of row 2's reference: 12 bytes of raw row, 4 of row 1's record,
    // then the third byte. The value 2 makes row 2 refer to itself while only rows 0 and 1 exist.
    badRef[12 + 4 + 2] = 2;
    writeExe(pkgTestWrapped(program, {{'h'}, {1}, badRef, {0xFE}}, 4, 3, "Pay Load"));
    EXPECT_ENDS_WITH_ALERT(placeWrappedFile(2, out.c_str(), 4), "Bad File Format\tUnwrap Error 018");
    // A crop width the row buffers cannot hold.
    writeExe(pkgTestWrapped(program, {{'h'}, {1}, compr, {0xFE}}, 4000, 3, "Pay Load"));
    EXPECT_ENDS_WITH_ALERT(placeWrappedFile(2, out.c_str(), 4), "Bad File Format\tUnwrap Error 022");
    // A name that must not become a path.
    writeExe(pkgTestWrapped(program, {{'h'}}, 4, 3, "../evil"));
    EXPECT_ENDS_WITH_ALERT(getTrailingString(name), "Bad Package Name\tUnwrap Error 008t");
    // The file now holds program bytes only, so it opens but has no marker. The missing file
    // further down fails earlier, at opening, and gets its own alert.
    writeExe(Bytes(program.begin(), program.end() - 1));
    EXPECT_ENDS_WITH_ALERT(setWrapStart(), "Unwrap Fail\tUnwrap Error WS-02");
    snprintf(gpal_ExePath, sizeof gpal_ExePath, "%s/missing", dir.c_str());
    EXPECT_ENDS_WITH_ALERT(setWrapStart(), "Unwrap Fail\tUnwrap Error WS-01");
}

}  // namespace
