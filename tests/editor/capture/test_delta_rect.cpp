// The changed rectangle between the two capture pictures: the bounding box
// of every differing byte (by pixel column and row), or the whole screen once
// it covers more than the given share; compared with a plain byte-by-byte
// search on pictures of awkward widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "editor/capture/capture.h"
#include "engine/demo_model.h"

namespace {

// Both buffers start out equal and touch() changes single bytes of the second. The fixture
// publishes them through the globals gFrameSize, gRecBuff1 and gRecBuff2, which getBuffDeltaRect()
// and naive() are then run on. Each test therefore needs a live Pictures before it searches, and
// only one at a time, since a second would redirect the same globals. Expected rectangles are
// either written out by hand or computed by naive().
struct Pictures {
    std::vector<unsigned char> a, b;
    Pictures(int w, int h) : a((size_t)w * h * 3), b((size_t)w * h * 3) {
        gFrameSize[0] = w;
        gFrameSize[1] = h;
        // Identical bytes in both buffers mean that a later difference can come only from touch().
        for (size_t i = 0; i < a.size(); i++) a[i] = b[i] = (unsigned char)(i * 7 + 3);
        gRecBuff1 = a.data();
        gRecBuff2 = b.data();
    }
    // The pointers are cleared because the vectors they point into die here; gFrameSize keeps its
    // last value.
    ~Pictures() { gRecBuff1 = gRecBuff2 = nullptr; }
    // XOR with a nonzero value is sure to change the byte, but a second touch of the same byte
    // restores it.
    void touch(int x, int y, int channel) {
        b[((size_t)y * gFrameSize[0] + x) * 3 + channel] ^= 0x5A;
    }
};

PalRect naive(int percent) {
    int W = gFrameSize[0], H = gFrameSize[1];
    // The minimums start past the far edge and the maximums at -1, so the first differing byte
    // sets all four, and maxX still at -1 means no difference.
    int minX = W, maxX = -1, minY = H, maxY = -1;
    for (int y = 0; y < H; y++)
        for (int c = 0; c < 3 * W; c++)
            if (gRecBuff1[(size_t)y * 3 * W + c] != gRecBuff2[(size_t)y * 3 * W + c]) {
                minX = std::min(minX, c / 3);
                maxX = std::max(maxX, c / 3);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) return {-1, -1, -1, -1};
    PalRect r = {minX, minY, maxX - minX + 1, maxY - minY + 1};
    // The division truncates before the multiplication by H: 91 % of width 37 is 3367 / 100 = 33
    // columns, so at height 23 the limit is 759 pixels. Only an area strictly above the limit
    // becomes the whole screen.
    if ((int64_t)r.w * r.h > (int64_t)(percent * W / 100) * H) r = {0, 0, W, H};
    return r;
}

void expectRect(const PalRect& got, const PalRect& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.w, want.w);
    EXPECT_EQ(got.h, want.h);
}

TEST(DeltaRect, BoundingBoxOfTheChangedPixels) {
    struct Touch {
        int x, y, channel;
    };
    struct Case {
        const char* what;
        std::vector<Touch> touches;
        int percent;
        PalRect want;
    };
    const Case cases[] = {
        {"nothing changed", {}, 91, {-1, -1, -1, -1}},
        {"one blue byte", {{5, 7, 0}}, 91, {5, 7, 1, 1}},
        {"one red byte at the last column", {{36, 0, 2}}, 91, {36, 0, 1, 1}},
        {"two corners", {{0, 0, 1}, {36, 22, 2}}, 100, {0, 0, 37, 23}},
        {"a column", {{9, 3, 0}, {9, 19, 1}}, 91, {9, 3, 1, 17}},
        {"a row over a word boundary", {{2, 11, 2}, {30, 11, 0}}, 91, {2, 11, 29, 1}},
        // 37 x 23 = 851 pixels; 50 % gives (50 * 37 / 100) * 23 = 18 * 23 = 414.
        {"exactly the share stays a change", {{0, 0, 0}, {17, 22, 0}}, 50, {0, 0, 18, 23}},
        {"above the share is the whole screen", {{0, 0, 0}, {18, 22, 0}}, 50, {0, 0, 37, 23}},
        {"a share of 0 makes any change whole", {{3, 3, 1}}, 0, {0, 0, 37, 23}},
        {"a negative share too", {{3, 3, 1}}, -5, {0, 0, 37, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A width of 37 makes rows of 111 bytes, so successive rows start at different offsets
        // within a word.
        Pictures p(37, 23);
        for (const Touch& t : c.touches) p.touch(t.x, t.y, t.channel);
        PalRect r;
        getBuffDeltaRect(c.percent, &r);
        expectRect(r, c.want);
    }
}

TEST(DeltaRect, EmptyScreenHasNoChange) {
    for (int size : {0, -4}) {
        Pictures p(1, 1);
        // The buffers do differ here, so the expected "no change" must come from the frame size
        // alone.
        p.touch(0, 0, 0);
        // The size is overwritten only after construction, because a negative width would turn
        // into a huge vector length in the constructor.
        gFrameSize[0] = size;
        gFrameSize[1] = 10;
        PalRect r;
        getBuffDeltaRect(91, &r);
        expectRect(r, {-1, -1, -1, -1});
    }
}

// The search's word steps and the library compare of the outer bytes meet
// every edge: single pixels at each corner and each channel, whole first and
// last rows, and rows whose changed bytes end just inside or outside a word,
// on widths of no word multiple, below and above a word, and past 64 bytes.
TEST(DeltaRect, ShapesAgreeWithAPixelByPixelSearch) {
    struct Shape {
        const char* what;
        void (*apply)(Pictures& p, int w, int h);
    };
    const Shape shapes[] = {
        {"top left", [](Pictures& p, int, int) { p.touch(0, 0, 0); }},
        {"top right", [](Pictures& p, int w, int) { p.touch(w - 1, 0, 2); }},
        {"bottom left", [](Pictures& p, int, int h) { p.touch(0, h - 1, 0); }},
        {"bottom right", [](Pictures& p, int w, int h) { p.touch(w - 1, h - 1, 2); }},
        {"first row", [](Pictures& p, int w, int) { for (int x = 0; x < w; x++) p.touch(x, 0, 1); }},
        {"last row", [](Pictures& p, int w, int h) { for (int x = 0; x < w; x++) p.touch(x, h - 1, 1); }},
        {"wide upper row, narrow lower row",
         [](Pictures& p, int w, int h) {
             p.touch(w / 5, h / 3, 0);
             p.touch(w - 1 - w / 5, h / 3, 2);
             // This pixel lies within the columns of the upper row, so it may extend the box
             // downwards but must not narrow it.
             p.touch(w / 2, h - 2, 1);
         }},
        {"narrow upper row, wider lower rows",
         [](Pictures& p, int w, int h) {
             p.touch(w / 2, 1, 1);
             p.touch(w / 3, h / 2, 2);
             p.touch(w - 2, h - 2, 0);
             p.touch(1, h - 1, 2);
         }},
        {"a later row one byte wider each side",
         [](Pictures& p, int w, int h) {
             int x = w / 2;
             // Channels 0 and 2 of one pixel are its outer bytes. With w = 5, x is 2 and they are
             // bytes 6 and 8; the next two touches hit bytes 5 and 9, each a single byte further
             // out but in a new pixel column.
             p.touch(x, 1, 0);
             p.touch(x, 2, 2);
             if (x > 0) p.touch(x - 1, 3, 2);
             // At width 2 the middle pixel is already the last column, so this side is skipped.
             if (x + 1 < w) p.touch(x + 1, h - 2, 0);
         }},
        {"a block in the middle",
         [](Pictures& p, int w, int h) {
             for (int y = h / 4; y < h - h / 4; y++)
                 for (int x = w / 3; x < w - w / 3; x++) p.touch(x, y, (x + y) % 3);
         }},
        {"ends a byte either side of a word",
         [](Pictures& p, int w, int h) {
             // The clamp keeps narrow pictures in range, where the byte numbers noted here no
             // longer hold. Each touch has its own row, so clamped ones cannot cancel each other.
             p.touch(std::min(w - 1, 3), 1, 0);     // byte 9
             p.touch(std::min(w - 1, 5), 2, 1);     // byte 16
             p.touch(std::min(w - 1, 10), 3, 2);    // byte 32
             p.touch(std::min(w - 1, 21), h - 2, 0);   // byte 63
         }},
    };
    for (int w : {2, 5, 7, 11, 21, 22, 43, 107})
        for (const Shape& s : shapes) {
            Pictures p(w, 6);
            s.apply(p, w, 6);
            PalRect r;
            // At 100 % the box can never exceed the limit, so its exact edges are compared and not
            // hidden by a whole-screen result.
            getBuffDeltaRect(100, &r);
            SCOPED_TRACE(testing::Message() << s.what << ", width " << w);
            expectRect(r, naive(100));
        }
}

TEST(DeltaRect, AgreesWithAByteByByteSearch) {
    // The fixed seed repeats the same sequence of draws on every run.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; round++) {
        int w = 1 + (int)(rng() % 41), h = 1 + (int)(rng() % 17);
        Pictures p(w, h);
        int touches = (int)(rng() % 5);
        // Draws may hit the same byte twice and undo the change; naive() reads the buffers, not
        // the list of touches, so its answer still holds.
        for (int k = 0; k < touches; k++) p.touch((int)(rng() % w), (int)(rng() % h), (int)(rng() % 3));
        // The range is -10 to 109: zero and below turn any change into the whole screen, 100 and
        // above never enlarge the box. Small shares can also truncate to nothing, as 2 % of 41
        // columns does (82 / 100 = 0).
        int percent = (int)(rng() % 120) - 10;
        PalRect r;
        getBuffDeltaRect(percent, &r);
        SCOPED_TRACE(testing::Message() << w << "x" << h << " round " << round);
        expectRect(r, naive(percent));
    }
}

}  // namespace
