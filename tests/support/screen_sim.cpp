// Synthetic screen recordings (see screen_sim.h).
#include "screen_sim.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/demo_model.h"

namespace {

// Draws an invented desktop and plays a repeatable run of changes on it: new pages, hovers,
// typing, menus and dialogs. screenSimRun keeps the picture in a Sim and hands each change, with
// the whole picture after it, to a callback; screenSimWriteDemo's callback writes the recording
// and fills the global frame table. All chance comes from generators seeded by the options, so the
// order of the draws is part of the result, and one draw more or less alters what follows. Closed
// menus and ended hovers are copied back from base.
const int kGlyphW = 7, kGlyphH = 12, kGlyphs = 64;

struct Sim {
    int W, H;
    std::vector<unsigned char> pic;
    unsigned char font[kGlyphs][kGlyphH][kGlyphW];
    // Per screen: hover spots and a menu, drawn over the rendered screen.
    struct Spot {
        int x, y, w, h;
    };
    std::vector<Spot> spots;
    // Both are set by the first window of renderScreen, so a page must be drawn before either is
    // used.
    Spot menu, field;
    int typed = 0;
    std::vector<unsigned char> base;   // the screen without hovers and menu
};

void px(Sim& s, int x, int y, uint32_t rgb)
{
    // Pixels off the screen are dropped here, so whatever draws through px may run over an edge.
    // The memcpy restores don't pass through it and need rectangles already cut by onScreen.
    if (x < 0 || y < 0 || x >= s.W || y >= s.H) return;
    unsigned char* p = &s.pic[((size_t)y * s.W + x) * 3];
    p[0] = (unsigned char)rgb;
    p[1] = (unsigned char)(rgb >> 8);
    p[2] = (unsigned char)(rgb >> 16);
}

void fill(Sim& s, int x, int y, int w, int h, uint32_t rgb)
{
    for (int r = y; r < y + h; r++)
        for (int c = x; c < x + w; c++) px(s, c, r, rgb);
}

void glyph(Sim& s, int x, int y, int g, uint32_t ink)
{
    for (int r = 0; r < kGlyphH; r++)
        for (int c = 0; c < kGlyphW; c++)
            if (s.font[g][r][c]) px(s, x + c, y + r, ink);
}

void text(Sim& s, std::mt19937& rng, int x, int y, int maxW, uint32_t ink)
{
    // A width of 80 holds 80 / 8 = 10 cells, so the length is 0 to 9.
    int len = (int)(rng() % (unsigned)(maxW / (kGlyphW + 1)));
    for (int i = 0; i < len; i++) {
        if (rng() % 6 == 0) continue;   // a blank between words
        glyph(s, x + i * (kGlyphW + 1), y, (int)(rng() % kGlyphs), ink);
    }
}

// The part of a rectangle that lies on the screen (at least 1 x 1).
Sim::Spot onScreen(const Sim& s, Sim::Spot r)
{
    // On a screen 640 wide, x 600 with width 100 is cut to width 40. A rectangle wholly outside,
    // at x 700, becomes the single column 639, so no record comes out empty.
    int x0 = std::max(0, std::min(r.x, s.W - 1)), y0 = std::max(0, std::min(r.y, s.H - 1));
    int x1 = std::max(x0 + 1, std::min(r.x + r.w, s.W)), y1 = std::max(y0 + 1, std::min(r.y + r.h, s.H));
    return {x0, y0, x1 - x0, y1 - y0};
}

// Adds to spots without clearing them, so the caller has to empty the list first. The same seed
// and size give the same page.
void renderScreen(Sim& s, uint32_t seed)
{
    std::mt19937 rng(seed);
    // The background brightens downwards in 64 steps at most, from 0x203040 to 0x5F6F7F, with no
    // carry between the channels.
    for (int y = 0; y < s.H; y++) fill(s, 0, y, s.W, 1, (uint32_t)(0x203040 + (y * 64 / s.H) * 0x010101));
    fill(s, 0, 0, s.W, 22, 0xECECEC);
    for (int i = 0; i < 8; i++) text(s, rng, 20 + i * 90, 5, 80, 0x202020);
    int windows = 2 + (int)(rng() % 2);
    for (int k = 0; k < windows; k++) {
        // Window sizes follow the screen so that small screens still hold them.
        int w = std::max(40, std::min(600 + (int)(rng() % 800), s.W - 20));
        int h = std::max(40, std::min(400 + (int)(rng() % 500), s.H - 140));
        // The inner max keeps the modulus above zero when the window is as wide as the screen or
        // wider.
        int x = (int)(rng() % (unsigned)std::max(1, s.W - w));
        int y = 30 + (int)(rng() % (unsigned)std::max(1, s.H - h - 100));
        fill(s, x - 1, y - 1, w + 2, h + 2, 0x808080);
        for (int r = 0; r < 22; r++) fill(s, x, y + r, w, 1, (uint32_t)(0xE8E8E8 - r * 0x020202));
        text(s, rng, x + w / 3, y + 5, w / 3, 0x303030);
        fill(s, x, y + 22, w, h - 22, 0xFFFFFF);
        fill(s, x, y + 22, 180, h - 22, 0xF2F4F8);   // a side bar
        for (int line = y + 34; line + kGlyphH < y + h; line += 18) {
            if (rng() % 5 == 0) continue;
            text(s, rng, x + 190, line, w - 200, 0x1A1A1A);
            if ((line / 18) % 3 == 0) text(s, rng, x + 10, line, 160, 0x3050A0);
        }
        for (int i = 0; i < 6; i++) {
            Sim::Spot b = onScreen(s, {x + 200 + i * 70, y + h - 40, 60, 24});
            fill(s, b.x, b.y, b.w, b.h, 0xE0E0E0);
            // A later window may cover this button, but its spot stays; a hover then paints over
            // that window, and base brings it back.
            s.spots.push_back(b);
        }
        if (k == 0) {
            s.field = onScreen(s, {x + 200, y + 60, std::max(16, w - 240), 16});
            fill(s, s.field.x, s.field.y, s.field.w, s.field.h, 0xFAFAFA);
            s.menu = onScreen(s, {x + 30, y + 22, 220, 300});
        }
    }
    fill(s, s.W / 2 - 400, s.H - 64, 800, 60, 0xC8C8D0);   // a dock
    for (int i = 0; i < 14; i++) fill(s, s.W / 2 - 390 + i * 56, s.H - 58, 48, 48, 0x406080 + (uint32_t)i * 0x0A0B05);
}

}  // namespace

void screenSimRun(const ScreenSimOptions& o,
                  const std::function<void(const CaptureRecord&, const unsigned char*)>& record)
{
    Sim s;
    s.W = o.width;
    s.H = o.height;
    s.pic.assign((size_t)s.W * s.H * 3, 0);
    std::mt19937 rng(o.seed);
    // Only rows 2 to 9 can have ink, about one pixel in three. The row tests come first, so the
    // blank rows use up no random numbers.
    for (int g = 0; g < kGlyphs; g++)
        for (int r = 0; r < kGlyphH; r++)
            for (int c = 0; c < kGlyphW; c++) s.font[g][r][c] = r > 1 && r < 10 && rng() % 3 == 0;
    bool menuOpen = false;
    std::vector<char> hovered;
    int64_t time = 0;
    for (int i = 0; i < o.records; i++) {
        CaptureRecord rec = {0, 0, 0, s.W, s.H, 0, 0, s.W, s.H, time, 0};
        // Advanced after its use: the first record is at 0 and the gaps run from 100 to 999 ms.
        time += 100 + (int64_t)(rng() % 900);
        // Record 0 always lands here, so spots, field, menu and base are set before another branch
        // reads them. switchEvery must not be 0.
        if (i % o.switchEvery == 0) {
            // Another application or page; now and then one seen before.
            s.spots.clear();
            // Five page seeds take turns: with switchEvery 100, records 0 and 500 show the same
            // page.
            renderScreen(s, o.seed * 7919 + (uint32_t)(i / o.switchEvery) % 5);
            hovered.assign(s.spots.size(), 0);
            menuOpen = false;
            s.typed = 0;
            s.base = s.pic;
            rec.click = i > 0 ? 1 : 0;
            record(rec, s.pic.data());
            continue;
        }
        // Of a hundred picks, 55 are hovers, 30 typing, 12 the menu and 3 a dialog.
        int pick = (int)(rng() % 100);
        Sim::Spot r;
        if (pick < 55) {
            // Hover on or off a button: the same pixels come back.
            size_t k = rng() % s.spots.size();
            r = s.spots[k];
            hovered[k] = !hovered[k];
            if (hovered[k]) {
                fill(s, r.x, r.y, r.w, r.h, 0xB8D4F8);
            } else {
                for (int y = r.y; y < r.y + r.h; y++)
                    memcpy(&s.pic[((size_t)y * s.W + r.x) * 3], &s.base[((size_t)y * s.W + r.x) * 3], (size_t)r.w * 3);
            }
        } else if (pick < 85) {
            // Typing into the field.
            int x = s.field.x + 4 + (s.typed % std::max(1, (s.field.w - 8) / (kGlyphW + 1))) * (kGlyphW + 1);
            r = onScreen(s, {x, s.field.y + 2, kGlyphW, kGlyphH});
            // Wipes the cell first, since glyph paints only ink and an earlier letter would show
            // through.
            fill(s, r.x, r.y, r.w, r.h, 0xFAFAFA);
            glyph(s, r.x, r.y, (int)(rng() % kGlyphs), 0x101010);
            s.typed++;
        } else if (pick < 97) {
            // A menu opens or closes.
            r = s.menu;
            menuOpen = !menuOpen;
            if (menuOpen) {
                fill(s, r.x, r.y, r.w, r.h, 0xF6F6F6);
                // A generator of its own, seeded from the menu's place, gives the menu the same
                // items each time it opens on a page.
                std::mt19937 items(o.seed + (uint32_t)r.x);
                for (int y = r.y + 6; y + kGlyphH < r.y + r.h; y += 22) text(s, items, r.x + 12, y, r.w - 24, 0x202020);
            } else {
                for (int y = r.y; y < r.y + r.h; y++)
                    memcpy(&s.pic[((size_t)y * s.W + r.x) * 3], &s.base[((size_t)y * s.W + r.x) * 3], (size_t)r.w * 3);
            }
        } else {
            // A dialog with new content.
            r = onScreen(s, {s.W / 2 - 300, s.H / 2 - 200, 600, 400});
            // Nothing closes a dialog: it stays until later changes paint over it or the next page
            // replaces it.
            fill(s, r.x, r.y, r.w, r.h, 0xFFFFFF);
            for (int y = r.y + 30; y + kGlyphH < r.y + r.h - 40; y += 18) text(s, rng, r.x + 20, y, r.w - 40, 0x202020);
        }
        rec.x = r.x;
        rec.y = r.y;
        rec.w = r.w;
        rec.h = r.h;
        rec.mouseX = r.x + r.w / 2;
        rec.mouseY = r.y + r.h / 2;
        // The pointer is to the live picture, which the next step changes, so the callback must
        // use or copy the pixels before it returns.
        record(rec, s.pic.data());
    }
}

bool screenSimWriteDemo(const std::string& workDir, const std::string& name, const ScreenSimOptions& o)
{
    std::string folder = workDir + "/Demos/" + name + "/";
    std::error_code ec;
    // An error lands in ec instead of being thrown; a missing folder then shows as a failed fopen.
    std::filesystem::create_directories(folder, ec);
    FILE* f = fopen((folder + name + ".DMR").c_str(), "wb");
    if (f == nullptr) return false;
    setvbuf(f, nullptr, _IOFBF, 1 << 22);
    demoInitDatastores();
    gFrameCount = 0;
    gInstrCount = 0;
    int64_t lastFull = 0;
    bool ok = true;
    screenSimRun(o, [&](const CaptureRecord& r, const unsigned char* screen) {
        // Taken before the write, so it is the offset of this record's header; ftello counts bytes
        // still in the buffer.
        int64_t at = ftello(f);
        // Set before the row is stored, so a full record refers to itself.
        if (r.w == o.width && r.h == o.height) lastFull = at;
        gFrameData[gFrameCount] = FrameRecord{0, gFrameCount, lastFull, at, 0, DEMO_NONE, DEMO_NONE};
        gFrameCount++;
        // After the first failure nothing more is written, though the table goes on filling.
        ok = ok && recWriteRecord(f, &r, screen) == REC_OK;
    });
    ok = fclose(f) == 0 && ok;
    gFrameSize[0] = o.width;
    gFrameSize[1] = o.height;
    gCropSize[0] = 0;
    gCropSize[1] = 0;
    gCropSize[2] = o.width;
    gCropSize[3] = o.height;
    snprintf(gDemoFilePath, DEMO_PATH_BYTES, "%s/Demos/", workDir.c_str());
    snprintf(gCurrDemoName, DEMO_PATH_BYTES, "%s", name.c_str());
    return ok;
}
