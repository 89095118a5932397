// The presenter's reading of a package's flow data: fields and texts, the
// reading buffer and the instruction table filled to their ends, signs kept,
// and format errors that end with their alert.

#include "package_read_fixture.h"

namespace {

using namespace readfix;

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

}  // namespace
