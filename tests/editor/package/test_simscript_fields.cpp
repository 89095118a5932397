// The fields of a full-simulation script line, the line reader's buffer
// bounds, and the pixel comparison the click search is built on.
#include "simscript_fixture.h"

namespace {

TEST(SimScriptFields, FieldsAreNumbersOrTextOrMissing)
{
    const struct {
        const char* line;
        int n;
        int64_t value;
        const char* text;
    } cases[] = {
        {"Click,0,9999,12,_,3", 3, 12, "12"},
        {"Click,0,9999,12,_,3", 4, 0, "_"},
        {"Click,0,9999,12,_,3", 5, 3, "3"},
        {"Click,0,9999,12,_,3", 6, -1, ""},
        {"Note,4,-999,5,a,b", 2, -999, "-999"},
        {"Timer,1,2,300\r\n", 3, 300, "300"},
        {"Timer,1,2,300\r\n", 4, -1, ""},
        {"FirstFrame,7", 0, 0, "FirstFrame"},
    };
    for (const auto& c : cases) {
        char text[32] = "junk";
        EXPECT_EQ(getLinePosValOrText(c.line, c.n, text, sizeof text), c.value) << c.line << " " << c.n;
        EXPECT_STREQ(text, c.text) << c.line << " " << c.n;
    }
    char small[4];
    getLinePosValOrText("Note,1,2,3,a long text", 4, small, sizeof small);
    EXPECT_STREQ(small, "a l");
}

// A script line fills the line buffer up to its terminator; the rest of a
// longer line is dropped, never read as a line of its own, and the next line
// comes back whole. A text field fills its buffer the same way.
TEST(SimScriptFields, LinesAndTextFieldsFillTheirBufferUpToTheTerminator)
{
    const struct {
        int length;
        int kept;
    } lines[] = {{SIM_LINE_BYTES - 2, SIM_LINE_BYTES - 2},
                 {SIM_LINE_BYTES - 1, SIM_LINE_BYTES - 1},
                 {SIM_LINE_BYTES, SIM_LINE_BYTES - 1}};
    for (const auto& c : lines) {
        SCOPED_TRACE(c.length);
        std::string line;
        for (int i = 0; i < c.length; i++) line += (char)('a' + i % 26);
        std::string script = line + "\r\nTimer,1,2,300\r\n";
        FILE* f = fmemopen(&script[0], script.size(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<char> buffer(SIM_LINE_BYTES + 8, '#');
        ASSERT_TRUE(simReadLine(f, buffer.data(), SIM_LINE_BYTES));
        EXPECT_EQ(std::string(buffer.data()), line.substr(0, (size_t)c.kept));
        for (size_t k = SIM_LINE_BYTES; k < buffer.size(); k++) ASSERT_EQ(buffer[k], '#') << k;
        ASSERT_TRUE(simReadLine(f, buffer.data(), SIM_LINE_BYTES));
        EXPECT_STREQ(buffer.data(), "Timer,1,2,300");
        EXPECT_FALSE(simReadLine(f, buffer.data(), SIM_LINE_BYTES));
        fclose(f);
    }

    const struct {
        const char* line;
        const char* text;
    } fields[] = {{"Note,1,2,3,ab", "ab"}, {"Note,1,2,3,abc", "abc"}, {"Note,1,2,3,abcd,e", "abc"}};
    for (const auto& c : fields) {
        char text[4 + 4];
        memset(text, '#', sizeof text);
        getLinePosValOrText(c.line, 4, text, 4);
        EXPECT_STREQ(text, c.text) << c.line;
        for (size_t k = 4; k < sizeof text; k++) EXPECT_EQ(text[k], '#') << c.line;
    }
}

TEST(SimScriptFields, ComparisonNamesTheFirstChannelOutOfTolerance)
{
    gCropSize[2] = 4;
    gCropSize[3] = 3;
    Bytes master(4 * 3 * 3, 100);
    const PalRect r = {1, 1, 2, 2};
    const struct {
        int channel, change, result;
    } cases[] = {{0, 7, 1}, {0, -7, 1}, {0, 8, -3}, {1, -8, -4}, {2, 9, -5}};
    for (const auto& c : cases) {
        Bytes other = master;
        other[(2 * 4 + 2) * 3 + c.channel] = (unsigned char)(100 + c.change);
        EXPECT_EQ(compareToMasterAtPoint(master.data(), &r, other.data(), 1, 1), c.result)
            << c.channel << " " << c.change;
    }
    // The same pattern one place to the right.
    Bytes shifted(master.size(), 0), pattern(master.size(), 0);
    pattern[(1 * 4 + 1) * 3] = 50;
    shifted[(1 * 4 + 2) * 3] = 50;
    const PalRect one = {1, 1, 2, 1};
    EXPECT_EQ(compareToMasterAtPoint(pattern.data(), &one, shifted.data(), 2, 1), 1);
    EXPECT_EQ(compareToMasterAtPoint(pattern.data(), &one, shifted.data(), 1, 1), -3);
}

}  // namespace
