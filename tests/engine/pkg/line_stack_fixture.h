// The line stack tests' shared pieces: stacks of rows of several kinds, the
// coder and expander run on files, and the plain pixel-by-pixel search the
// coder's choices are held against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "engine/demo_model.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/line_stack_internal.h"
#include "engine/pkg/row_pool.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace linestack {

typedef std::vector<unsigned char> Bytes;

inline std::string gDir;

inline Bytes pixelRow(int w, unsigned seed)
{
    Bytes r((size_t)w * 3);
    for (size_t i = 0; i < r.size(); i++) r[i] = (unsigned char)(seed * 31 + i * 7);
    return r;
}

inline void setPixel(Bytes& row, int x, unsigned char b, unsigned char g, unsigned char r)
{
    row[x * 3] = b;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = r;
}

inline Bytes compress(const Bytes& stack, int w, int h, int previousRowOnly)
{
    std::string in = gDir + "/stack", out = gDir + "/compr";
    pkgTestWrite(in, stack);
    EXPECT_EQ(lineStackCompressFile(in.c_str(), out.c_str(), w, h, previousRowOnly), LS_OK);
    return pkgTestRead(out);
}

// Expands bytes as a piece that starts behind a few unrelated bytes, into an
// output that already holds some bytes (both as the unwrapper meets them).
inline int expand(const Bytes& piece, int w, int hint, Bytes* rows, int64_t size = -1)
{
    std::string in = gDir + "/piece", out = gDir + "/out";
    Bytes file(3 + piece.size());
    file[0] = 1, file[1] = 2, file[2] = 3;
    std::copy(piece.begin(), piece.end(), file.begin() + 3);
    pkgTestWrite(in, file);
    pkgTestWrite(out, Bytes{9, 9});
    FILE* fi = fopen(in.c_str(), "rb");
    FILE* fo = fopen(out.c_str(), "a+b");
    fseek(fi, 3, SEEK_SET);
    std::atomic<int> progress{0};
    int rc = lineStackExpand(fi, fo, size < 0 ? (int64_t)piece.size() : size, w, hint, &progress, nullptr);
    fclose(fi);
    fclose(fo);
    Bytes all = pkgTestRead(out);
    rows->assign(all.begin() + 2, all.end());
    if (rc == LS_OK) {
        EXPECT_EQ(progress.load(), 94);
    }
    return rc;
}

class LineStack : public ::testing::Test {
protected:
    void SetUp() override { gDir = demoTestDir("linestack"); }
};

// Rows made of a few base rows with scattered changes, all distinct.
inline Bytes randomStack(int w, int rows, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<Bytes> bases;
    for (int i = 0; i < 5; i++) bases.push_back(pixelRow(w, rng()));
    Bytes stack;
    for (int m = 0; m < rows; m++) {
        Bytes r = bases[rng() % bases.size()];
        int changes = 1 + (int)(rng() % 6);
        for (int k = 0; k < changes; k++) setPixel(r, (int)(rng() % w), rng(), rng(), (unsigned char)m);
        r[0] = (unsigned char)m;
        r[1] = (unsigned char)(m >> 8);
        stack.insert(stack.end(), r.begin(), r.end());
    }
    return stack;
}

// The search as the format describes it, pixel by pixel: the previous row,
// then rows 0.. while below h and below m - 1, then the h rows before m; the
// fewest differing pixels wins, the first tried on a tie; the search stops
// once a row differs in at most one pixel.
inline Bytes plainSearch(const Bytes& stack, int w, int h)
{
    const size_t rb = (size_t)w * 3;
    const int64_t R = (int64_t)(stack.size() / rb);
    auto row = [&](int64_t k) { return stack.data() + k * rb; };
    auto diff = [&](int64_t a, int64_t b) {
        int n = 0;
        for (int x = 0; x < w; x++) n += memcmp(row(a) + x * 3, row(b) + x * 3, 3) != 0;
        return n;
    };
    Bytes out(stack.begin(), stack.begin() + (long)rb);
    for (int64_t m = 1; m < R; m++) {
        int64_t r = m - 1;
        int best = diff(m, m - 1);
        int64_t c = 0;
        for (; c < h && c < m - 1 && best >= 2; c++) {
            int d = diff(m, c);
            if (d < best) best = d, r = c;
        }
        for (int64_t j = std::max(c, m - h); j <= m - 2 && best >= 2; j++) {
            int d = diff(m, j);
            if (d < best) best = d, r = j;
        }
        out.insert(out.end(), {(unsigned char)(r >> 16), (unsigned char)(r >> 8), (unsigned char)r});
        Bytes mask((size_t)(w + 7) / 8, 0), px;
        for (int x = 0; x < w; x++)
            if (memcmp(row(m) + x * 3, row(r) + x * 3, 3) != 0) {
                mask[(size_t)x / 8] |= (unsigned char)(0x80 >> (x % 8));
                px.insert(px.end(), row(m) + x * 3, row(m) + x * 3 + 3);
            }
        out.insert(out.end(), mask.begin(), mask.end());
        out.insert(out.end(), px.begin(), px.end());
    }
    return out;
}

// Rows that share long runs with several earlier rows, so that the windows,
// the ties and the early stop all decide something.
inline Bytes screenLikeStack(int w, int rows, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes bg = pixelRow(w, 0);
    for (size_t i = 0; i < bg.size(); i++) bg[i] = (unsigned char)(200 + (i % 3));
    Bytes stack;
    for (int m = 0; m < rows; m++) {
        Bytes r = bg;
        if (!stack.empty() && rng() % 3 == 0) {
            size_t from = (size_t)(rng() % (stack.size() / r.size())) * r.size();
            r.assign(stack.begin() + (long)from, stack.begin() + (long)(from + r.size()));
        }
        int changes = (int)(rng() % 4 == 0 ? rng() % (unsigned)w : rng() % 5);
        for (int k = 0; k < changes; k++) {
            int x = (int)(rng() % (unsigned)w);
            unsigned char v = (unsigned char)(rng() % 4);
            setPixel(r, x, v, (unsigned char)(v * 60), (unsigned char)(v ^ 2));
            // Byte changes in one channel only, and in the 8-pixel groups' edges.
            if (k % 2 == 0 && x + 1 < w) r[(size_t)(x + 1) * 3 + (rng() % 3)] ^= 1;
        }
        stack.insert(stack.end(), r.begin(), r.end());
    }
    return stack;
}


}  // namespace linestack
