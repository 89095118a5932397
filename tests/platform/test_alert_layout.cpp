// An alert's body laid out in lines: line feeds, wrapping at blanks within
// the width, words wider than a line, and the "..." line that ends a body
// longer than the alert can show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pal.h"
#include "platform/pal_internal.h"

namespace {

const int kFont = 2;

std::vector<std::string> layOut(const std::string& body, int width, int maxLines) {
    std::vector<PalAlertLine> lines((size_t)maxLines);
    int n = pal_LayOutAlertBody(body.c_str(), width, kFont, lines.data(), maxLines);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
        out.push_back(lines[i].start < 0 ? std::string("<more>")
                                         : body.substr((size_t)lines[i].start, (size_t)lines[i].len));
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class AlertLayout : public ::testing::Test {
protected:
    void SetUp() override { pal_ResetFontTable(); }
};

TEST_F(AlertLayout, ParagraphsEndAtLineBreaks) {
    struct {
        const char* body;
        std::vector<std::string> want;
    } cases[] = {
        {"", {}},
        {"Short text", {"Short text"}},
        {"one\ntwo", {"one", "two"}},
        {"one\n\ntwo\n", {"one", "", "two"}},
        {"one\r\ntwo\rthree", {"one", "two", "three"}},
    };
    for (const auto& c : cases) EXPECT_EQ(layOut(c.body, 400, 50), c.want) << c.body;
}

TEST_F(AlertLayout, LongParagraphWrapsAtBlanksWithinTheWidth) {
    std::string body;
    for (int i = 0; i < 40; i++) body += "word" + std::to_string(i) + " ";
    body += "end";
    const int width = 300;
    auto lines = layOut(body, width, 50);
    ASSERT_GT(lines.size(), 3u);
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_LE(pal_GetTextWidth(trimmed(l).c_str(), kFont), width) << l;
        ASSERT_FALSE(l.empty());
        EXPECT_NE(l[0], ' ') << "a line starts with the blank it broke at";
        joined += trimmed(l) + " ";
    }
    EXPECT_EQ(trimmed(joined), body);   // every word kept whole, none lost
}

TEST_F(AlertLayout, WordWiderThanTheLineIsBrokenWhereItMust) {
    std::string word(300, 'm');
    const int width = 200;
    auto lines = layOut(word, width, 50);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_FALSE(l.empty());
        EXPECT_LE(pal_GetTextWidth(l.c_str(), kFont), width);
        joined += l;
    }
    EXPECT_EQ(joined, word);
    // Narrower than a single letter still moves on, one byte a line.
    EXPECT_EQ(layOut("abc", 1, 10), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(AlertLayout, BodyLongerThanTheRoomEndsInAMoreLine) {
    std::string body;
    for (int i = 0; i < 100; i++) body += "Line " + std::to_string(i) + "\n";
    auto lines = layOut(body, 400, 10);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Line 0");
    EXPECT_EQ(lines[8], "Line 8");
    EXPECT_EQ(lines[9], "<more>");

    // Exactly as many lines as there is room for: all of them, no mark.
    std::string ten;
    for (int i = 0; i < 10; i++) ten += "Line " + std::to_string(i) + "\n";
    lines = layOut(ten, 400, 10);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[9], "Line 9");

    // The longest body the alert holds is laid out, never read past.
    std::string longest(PAL_ALERTBODY - 1, 'x');
    EXPECT_EQ(layOut(longest, 400, 5).back(), "<more>");
}

}  // namespace
