// Text fitting: replacing stretches within a capacity, line reading, the fit
// test, the longest fitting beginning, and the wrap that makes a text fit a
// field. The fast searches are checked against a literal one-character-at-a-
// time reference built only on pal_GetTextWidth.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/pal.h"

namespace {

int width(const std::string& s) { return pal_GetTextWidth(s.c_str(), 2); }

// ---- reference: the shrink-one-character rules, written out plainly

void refFind(const std::string& text, int maxWidth, int out[2], bool reversed)
{
    // Reversing the text turns "longest ending that fits" into "longest beginning that fits". The
    // results then count from the end of the original text.
    std::string work = reversed ? std::string(text.rbegin(), text.rend()) : text;
    while (!work.empty() && width(work) > maxWidth) work.pop_back();
    // out[1] is how many characters fit. out[0] is the last space among them, 0 if there is none
    // to break at, -1 if nothing fits. If "one two t" is what fits of "one two three", out is {7,
    // 9}. A space just after the fitting part is not seen: when only "one" fits, out[0] is 0.
    int n = (int)work.size();
    out[1] = n;
    out[0] = n == 0 ? -1 : 0;
    // Index 0 is left out because a break there would make an empty line.
    for (int i = n - 1; i >= 1; i--)
        if (work[i] == ' ') {
            out[0] = i;
            break;
        }
}

std::vector<std::string> splitLines(const std::string& t)
{
    // Starts with one line, so n line feeds give n + 1 lines and an empty text gives one empty
    // line.
    std::vector<std::string> lines(1);
    for (char c : t) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

int lineStart(const std::string& t, int k)
{
    int pos = 0;
    for (int i = 0; i < k; i++) {
        size_t lf = t.find('\n', pos);
        if (lf == std::string::npos) return -1;
        pos = (int)lf + 1;
    }
    return pos;
}

bool refFits(const std::string& t, int W, int L)
{
    auto lines = splitLines(t);
    if ((int)lines.size() > L) return false;
    for (auto& l : lines)
        if (width(l) >= W) return false;
    return true;
}

// Cleans the text, then moves breaks from the top down, then from the bottom up, and stops as soon
// as it fits. Returns 1 if cleaning was enough, 2 if breaks had to move, -1 if it cannot be made
// to fit. The text may already be changed when -1 comes back.
int refAdjust(int W, int L, std::string& t)
{
    while (t.size() > 1) {
        unsigned char ch = t.back();
        if (ch == '\n' || (ch >= 32 && ch <= 126)) break;
        t.pop_back();
    }
    // c is one more than the line feeds met, including those turned into spaces, so it can end
    // above L. Later only c < L matters: it means the field still has a free line.
    int c = 1;
    for (char& ch : t) {
        unsigned char u = ch;
        if (u == '\n') {
            if (c >= L) ch = ' ';
            c++;
        } else if (u < 32 || u > 126) {
            ch = ' ';
        }
    }
    if (refFits(t, W, L)) return 1;
    // The last line is left out because there is no line below it to take the overflow.
    for (int k = 0; k <= L - 2; k++) {
        int s = lineStart(t, k);
        if (s < 0) continue;
        std::string line = splitLines(t)[k];
        if (width(line) <= W) continue;
        int out[2];
        refFind(line, W, out, false);
        // No space within the fitting part means that a single word fills the line, and words are
        // never split.
        if (out[0] <= 0) return -1;
        int p = s + out[0];
        // With a line free, the break adds one, and the rest of this line becomes line k + 1,
        // which the next round checks.
        if (c < L) {
            t[p] = '\n';
            c++;
        } else {
            // With no line free, the overflow moves down into the next line and the line count
            // stays the same. With L = 2 and room for "aaa " but not for "aaa bbb", "aaa bbb\nccc"
            // becomes "aaa\nbbb ccc".
            size_t next = t.find('\n', p + 1);
            if (next == std::string::npos) continue;
            t[p] = '\n';
            t[next] = ' ';
        }
        if (refFits(t, W, L)) return 2;
    }
    if (refFits(t, W, L)) return 2;
    for (int k = L - 1; k >= 1; k--) {
        int s = lineStart(t, k);
        if (s < 0) continue;
        std::string line = splitLines(t)[k];
        if (width(line) <= W) continue;
        int out[2];
        refFind(line, W, out, true);
        if (out[0] <= 0) return -1;
        // Turns an index counted from the end into one counted from the start. In "aa bb cc" (8
        // characters), out[0] = 5 is the space at 8 - 1 - 5 = 2.
        t[s + (int)line.size() - 1 - out[0]] = '\n';
        // The line feed before this line becomes a space, which joins the beginning to the line
        // above. That line may now be too wide, and the next round deals with it.
        t[s - 1] = ' ';
        if (refFits(t, W, L)) return 2;
    }
    return -1;
}

// ---- helpers

const int kSlot = 3;

// Sets position, width and height of the test slot. The wrap uses w - 7 pixels per line and h / 18
// lines, so 207 by 36 means two lines of 200 pixels.
void setField(int w, int h)
{
    gpal_TextEditRects[kSlot][0] = 10;
    gpal_TextEditRects[kSlot][1] = 10;
    gpal_TextEditRects[kSlot][2] = w;
    gpal_TextEditRects[kSlot][3] = h;
}

int adjust(int w, int h, std::string& t)
{
    setField(w, h);
    // The buffer holds just the text and its terminator, so the wrap has to work in place without
    // lengthening the text.
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back(0);
    int r = pal_AdjustTextToFitEditRect(kSlot, buf.data());
    t = buf.data();
    return r;
}

// Words until the text is at least minWidth wide.
std::string wordsOfWidth(int minWidth, const char* seed = "alpha")
{
    static const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta",
                                  "eta", "theta", "iota", "kappa", "lambda", "mu"};
    std::string t;
    int i = 0;
    // Stops at the first word that reaches minWidth, so the result may be wider by part of a word.
    // At least one word is returned, even for a width of 0.
    while (t.empty() || width(t) < minWidth) {
        if (!t.empty()) t += ' ';
        t += i == 0 ? seed : words[i % 12];
        i++;
    }
    return t;
}

}  // namespace

// ---------------------------------------------------------------- replacing

TEST(TextFit, ShortenOrLengthenReplacesWithinCapacity)
{
    struct Case {
        const char* text;
        int position, removeCount, capacity;
        const char* insert;
        int result;
        const char* after;
    } cases[] = {
        {"hello world", 5, 6, 99, "", 1, "hello"},
        {"hello", 0, 0, 99, ">> ", 1, ">> hello"},
        {"hello", 1, 3, 99, "ipp", 1, "hippo"},
        {"hello", 5, 0, 99, "!", 1, "hello!"},
        {"hello", 2, 1, 6, "LL", -1, "hello"},     // 6 characters need 7 bytes
        {"hello", 2, 1, 7, "LL", 1, "heLLlo"},
        {"hello", -1, 0, 99, "x", -2, "hello"},    // outside the text
        {"hello", 6, 0, 99, "x", -2, "hello"},
        {"hello", 3, 3, 99, "", -2, "hello"},      // stretch runs past the end
        {"hello", 1, -2, 99, "", -2, "hello"},
    };
    // 1 is done, -1 is too long for the capacity, -2 is a stretch outside the text. Capacity
    // counts bytes including the terminator. A refused call must leave the text as it was.
    for (const Case& c : cases) {
        char buf[128];
        strcpy(buf, c.text);
        EXPECT_EQ(pal_ShortenOrLengthenString(buf, c.position, c.removeCount, c.capacity,
                                              c.insert),
                  c.result)
            << c.text << " @" << c.position;
        EXPECT_STREQ(buf, c.after) << c.text << " @" << c.position;
    }
}

TEST(TextFit, ShortenOrLengthenHolderCapacityAndSelfInsert)
{
    static char holder[PAL_TEXTHOLDER + 8];
    memset(holder, 'a', 9997);
    holder[9997] = 0;
    holder[PAL_TEXTHOLDER] = '#';  // canary just past the capacity
    // 9997 + 2 characters and a terminator need 10000 bytes, one too many. The single character
    // below needs 9999 and just fits.
    EXPECT_EQ(pal_ShortenOrLengthenString(holder, 0, 0, PAL_TEXTHOLDER, "bc"), -1);
    EXPECT_EQ(strlen(holder), 9997u);
    EXPECT_EQ(pal_ShortenOrLengthenString(holder, 0, 0, PAL_TEXTHOLDER, "b"), 1);
    EXPECT_EQ(strlen(holder), 9998u);
    EXPECT_EQ(holder[0], 'b');
    EXPECT_EQ(holder[PAL_TEXTHOLDER], '#');

    // An insert taken from the text itself is copied before the tail moves.
    char buf[32] = "abcdef";
    // buf + 2 reads "cdef", so the result is "a" + "cdef" + "bcdef". Moving the tail first would
    // overwrite the insert before it was read.
    EXPECT_EQ(pal_ShortenOrLengthenString(buf, 1, 0, 32, buf + 2), 1);
    EXPECT_STREQ(buf, "acdefbcdef");
}

// ---------------------------------------------------------------- lines

TEST(TextFit, LineAndLengthInTextBlock)
{
    char line[PAL_TEXTHOLDER];
    // A start value that none of the cases expects, so a call that fails to write the offset shows
    // up.
    int offset = 7;
    const char* text = "one two\n\nthree";
    struct Case {
        int k;
        const char* line;
        int offset;
    } cases[] = {{0, "one two", 0}, {1, "", 8}, {2, "three", 9}};
    for (const Case& c : cases) {
        int w = pal_GetTextLineAndLengthInTextBlock(text, line, c.k, &offset);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(w, width(c.line));
    }
    // A missing line gives -1 and an emptied buffer, while an existing empty line gives width 0.
    // Callers need the return value to tell them apart.
    EXPECT_EQ(pal_GetTextLineAndLengthInTextBlock(text, line, 3, &offset), -1);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(offset, -1);
    // Three letters and a line feed make two lines, the second empty.
    EXPECT_EQ(pal_GetTextLineAndLengthInTextBlock("abc\n", nullptr, 1, &offset), 0);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(pal_GetTextLineAndLengthInTextBlock("abc", nullptr, 1, &offset), -1);
    EXPECT_EQ(offset, -1);
    // Both outputs may be null when the caller wants only the width.
    EXPECT_EQ(pal_GetTextLineAndLengthInTextBlock("abc", nullptr, -1, nullptr), -1);
}

TEST(TextFit, CheckTextToFitCodes)
{
    const std::string a = "narrow", wide = wordsOfWidth(150);
    const int W = width(wide);  // exactly as wide as the wide line
    // 1 fits, 0 has too many lines, -2 has a line that is too wide, -3 has both faults.
    struct Case {
        std::string text;
        int maxLines;
        int result;
    } cases[] = {
        {a, 1, 1},
        {a + "\n" + a, 2, 1},
        {a + "\n" + a + "\n" + a, 2, 0},
        {wide, 1, -2},             // a line exactly maxWidth wide does not fit
        {a + "\n" + wide, 2, -2},
        {wide + "\n" + a, 1, -3},
        {a + "\n" + a + "\n" + wide, 2, 0},  // only the first maxLines are measured
        {"", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pal_CheckTextToFitEditRect(c.text.c_str(), W, c.maxLines), c.result)
            << c.text;
}

// ---------------------------------------------------------------- longest fitting part

TEST(TextFit, FindCharAtMaxWidMatchesShrinkingOneByOne)
{
    const std::string texts[] = {"", "x", " leading", "no-spaces-at-all-in-here",
                                 "one two three four five six seven eight nine ten",
                                 "tail spaces   ", "a b c d e f g h i j k l m n o p"};
    for (const std::string& t : texts) {
        for (int maxW : {-5, 0, 1, 7, 20, 33, 60, 120, 400}) {
            // 82 and 76 are the character codes of R and L, the side from which characters are
            // dropped: R keeps the beginning of the text, L keeps its end.
            for (int from : {82, 76}) {
                // -9 is never a valid result, so an entry left unwritten fails the comparison.
                int got[2] = {-9, -9}, want[2];
                pal_FindTextCharAtMaxWid(t.c_str(), maxW, got, from);
                refFind(t, maxW, want, from != 82);
                EXPECT_EQ(got[1], want[1]) << t << " w" << maxW << " " << (char)from;
                EXPECT_EQ(got[0], want[0]) << t << " w" << maxW << " " << (char)from;
            }
        }
    }
    // The only space at index 0 is never a break: out[0] = 0.
    int out[2];
    pal_FindTextCharAtMaxWid(" abcdef", 1000, out, 82);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[0], 0);
}

// ---------------------------------------------------------------- wrapping

TEST(TextFit, AdjustBreaksOneLineAtLastFittingSpace)
{
    // W = 200, L = 2.
    std::string t = wordsOfWidth(320);
    ASSERT_GE(width(t), 320);
    int out[2];
    // The expected text is built from the search itself: the space it reports is the only
    // character that should change.
    pal_FindTextCharAtMaxWid(t.c_str(), 200, out, 82);
    ASSERT_GT(out[0], 0);
    std::string want = t;
    want[out[0]] = '\n';
    // If the second line were 200 wide or more, one break would not be enough and the expected
    // text would be wrong.
    ASSERT_LT(width(want.substr(out[0] + 1)), 200) << "fixture: the rest must fit";

    EXPECT_EQ(adjust(207, 36, t), 2);
    EXPECT_EQ(t, want);
    EXPECT_LE(width(t.substr(0, out[0])), 200);
}

TEST(TextFit, AdjustCleansAndJoinsLines)
{
    // Height 18 is one line, 36 is two. These texts are all narrow, so cleaning is enough and the
    // result is 1 even where the text was changed.
    struct Case {
        int h;
        std::string text, after;
        int result;
    } cases[] = {
        // Trailing control characters go; the first character always stays.
        {18, "short\t\r", "short", 1},
        {18, "\t", " ", 1},
        // Line feeds beyond the field's lines become spaces before any wrap.
        {36, "a\nb\nc\nd", "a\nb c d", 1},
        {18, "left\nright", "left right", 1},
        // Tabs, carriage returns and other bytes inside become spaces.
        {36, "a\tb\rc\x01" "d\xe9", "a b c d", 1},
        {36, "keep\n", "keep\n", 1},
    };
    for (Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(adjust(207, c.h, t), c.result) << c.text;
        EXPECT_EQ(t, c.after) << c.text;
    }
}

TEST(TextFit, AdjustRefusesAWordWiderThanTheField)
{
    std::string word(80, 'm');
    ASSERT_GT(width(word), 200);
    std::string t = "ab " + word;
    EXPECT_EQ(adjust(207, 36, t), -1);
    // Here the long word comes first, so the top-down pass already finds no space to break at.
    t = word + " ab";
    EXPECT_EQ(adjust(207, 36, t), -1);
}

TEST(TextFit, AdjustEqualsLiteralAlgorithmOnVariedTexts)
{
    // Texts of words, line feeds and stray bytes in fields of 1 to 6 lines:
    // the fast searches must give the same code and the same text.
    std::mt19937 rng(1234);
    const char* words[] = {"a", "to", "the", "field", "wrapping", "x", "supercalifragilistic",
                           "line", "of", "text", "W", "mmmmmmmm", "iiiii"};
    int codes[3] = {0, 0, 0};
    for (int round = 0; round < 400; round++) {
        std::string t;
        int n = 1 + rng() % 40;
        for (int i = 0; i < n; i++) {
            t += words[rng() % 13];
            int r = rng() % 20;
            t += r == 0 ? "\n" : r == 1 ? "\t" : r == 2 ? "  " : " ";
        }
        if (rng() % 4 == 0) t += "\r\x02";
        // Widths from 40 to 339 leave 33 to 332 usable pixels, from narrower than some of the
        // words to room for several.
        int w = 40 + rng() % 300, h = 18 * (1 + rng() % 6);
        std::string want = t, got = t;
        int r = refAdjust(w - 7, h / 18, want);
        ASSERT_EQ(adjust(w, h, got), r) << "w" << w << " h" << h << " [" << t << "]";
        ASSERT_EQ(got, want) << "w" << w << " h" << h << " [" << t << "]";
        // Counts refusals in slot 0, and results 1 and 2 in the slots of the same number.
        codes[r == -1 ? 0 : r]++;
    }
    // The sample reaches every outcome.
    EXPECT_GT(codes[0], 0);
    EXPECT_GT(codes[1], 0);
    EXPECT_GT(codes[2], 0);
}

TEST(TextFit, AdjustLongPasteStaysInItsBuffer)
{
    // A few thousand characters in one line: the result and the text match
    // the literal rules, and nothing is written past the terminator.
    std::string t;
    while (t.size() < 5000) t += "lorem ipsum dolor sit amet ";
    // The same text in 27 and in 60 lines, so the wrap is tried with different amounts of room.
    for (int h : {18 * 27, 18 * 60}) {
        std::string want = t;
        int r = refAdjust(600 - 7, h / 18, want);
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back(0);
        // Sits directly after the terminator, so writing even one byte too far changes it.
        buf.push_back('#');
        setField(600, h);
        EXPECT_EQ(pal_AdjustTextToFitEditRect(kSlot, buf.data()), r);
        EXPECT_EQ(std::string(buf.data()), want);
        EXPECT_EQ(buf.back(), '#');
    }
}

TEST(TextFit, AdjustRefusesBadSlots)
{
    // The trailing tab would be stripped by cleaning, so finding it intact shows that a bad slot
    // is refused before the text is touched.
    char buf[] = "text\t";
    EXPECT_EQ(pal_AdjustTextToFitEditRect(-1, buf), -1);
    // PAL_TEXTSLOTS is one past the last slot.
    EXPECT_EQ(pal_AdjustTextToFitEditRect(PAL_TEXTSLOTS, buf), -1);
    EXPECT_STREQ(buf, "text\t");
    EXPECT_EQ(pal_AdjustTextToFitEditRect(0, nullptr), -1);
}
