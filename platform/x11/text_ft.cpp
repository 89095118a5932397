// Text drawing and measuring with FreeType: the font table's entries are
// matched through the project's own fontconfig file (pinned to DejaVu Sans),
// bytes are Mac Roman, glyphs are grey anti-aliased and blended into the
// pixel buffer. Measuring needs no window.
//
// Sizes: the Mac draws an entry at (size column + 1) points, one point a
// pixel. The pinned font runs about one eighth wider than the interface font
// it stands for, so it is drawn at 7/8 of that many pixels per em, rounded:
// 11, 14, 18, 21, 25 and 28 for entries 1..6. Widths then come close to the
// Mac's, and under the baseline rules of text drawing the ascenders and
// descenders of every entry stay inside its line height (18..38).
//
// Each glyph advances by its design advance rounded to whole pixels and no
// kerning is applied, so the width of a text is the sum of the widths of its
// bytes plus one, the same with every FreeType version.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pal.h"
#include "platform/pixel_access.h"
#include "platform/x11/x11_internal.h"

#ifndef VT_FONTCONF_DIR
#define VT_FONTCONF_DIR ""
#endif

namespace {

const char* const kPinnedFamily = "DejaVu Sans";
const char* const kPinnedPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

struct Glyph {
    bool ready = false;
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<unsigned char> alpha;
};

// One font name at one size: advances of all 256 bytes up front (measuring
// is frequent), glyph images rendered on first use.
struct SizedFont {
    char name[PAL_FONTFIELD];
    int ppem;
    FT_Face face;
    int advance[256];
    Glyph glyph[256];
};

enum { MAX_SIZED = 64, MAX_FILES = 8 };

std::mutex sLock;
FT_Library sLibrary;
bool sLibraryTried, sLibraryOk;
SizedFont* sSized[MAX_SIZED];
int sSizedCount;
struct { char name[PAL_FONTFIELD]; std::string path; } sFiles[MAX_FILES];
int sFileCount;

bool familyIs(FcPattern* font, const char* family)
{
    FcChar8* f = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &f) == FcResultMatch; i++)
        if (strcmp((const char*)f, family) == 0) return true;
    return false;
}

// The file fontconfig picks for name under config, or "" (pinned: only a
// face of the pinned family counts when requireFamily is set).
std::string matchFile(FcConfig* config, const char* name, const char* requireFamily)
{
    std::string path;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return path;
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)name);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    if (font) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch &&
            (!requireFamily || familyIs(font, requireFamily)))
            path = (const char*)file;
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return path;
}

// Our own configuration first (it maps the interface font onto the pinned
// one), then the pinned font's usual place, then whatever the machine's own
// configuration offers for the pinned family.
std::string resolveFile(const char* name)
{
    for (int i = 0; i < sFileCount; i++)
        if (strcmp(sFiles[i].name, name) == 0) return sFiles[i].path;

    std::string path;
    std::string conf = std::string(VT_FONTCONF_DIR) + "/fonts.conf";
    if (VT_FONTCONF_DIR[0] && access(conf.c_str(), R_OK) == 0) {
        FcConfig* config = FcConfigCreate();
        if (config) {
            if (FcConfigParseAndLoad(config, (const FcChar8*)conf.c_str(), FcFalse) &&
                FcConfigBuildFonts(config))
                path = matchFile(config, name, kPinnedFamily);
            FcConfigDestroy(config);
        }
    }
    if (path.empty() && access(kPinnedPath, R_OK) == 0) path = kPinnedPath;
    if (path.empty()) {
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (config) {
            path = matchFile(config, kPinnedFamily, nullptr);
            FcConfigDestroy(config);
        }
    }
    if (sFileCount < MAX_FILES) {
        snprintf(sFiles[sFileCount].name, PAL_FONTFIELD, "%s", name);
        sFiles[sFileCount].path = path;
        sFileCount++;
    }
    return path;
}

FT_UInt glyphIndex(FT_Face face, int byte)
{
    unsigned code = byte < 128 ? (unsigned)byte : kMacRomanHigh[byte - 128];
    return FT_Get_Char_Index(face, code);
}

bool isControl(int byte) { return byte < 32 || byte == 127; }

SizedFont* loadSized(const char* name, int ppem)
{
    if (!sLibraryTried) {
        sLibraryTried = true;
        sLibraryOk = FT_Init_FreeType(&sLibrary) == 0;
    }
    if (!sLibraryOk) return nullptr;
    std::string path = resolveFile(name);
    if (path.empty()) return nullptr;
    FT_Face face;
    if (FT_New_Face(sLibrary, path.c_str(), 0, &face) != 0) return nullptr;
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)ppem) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    SizedFont* f = new SizedFont();
    snprintf(f->name, PAL_FONTFIELD, "%s", name);
    f->ppem = ppem;
    f->face = face;
    int64_t units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    for (int b = 0; b < 256; b++) {
        FT_Fixed a = 0;
        if (isControl(b) || FT_Get_Advance(face, glyphIndex(face, b), FT_LOAD_NO_SCALE, &a) != 0)
            a = 0;
        f->advance[b] = (int)(((int64_t)a * ppem + units / 2) / units);
    }
    return f;
}

// The font and size that an entry of the font table stands for.
void entryOf(int font, int* entry, char* name, int* size)
{
    int e = (font >= 0 && font < PAL_FONTS && gpal_FontList[font][0][0]) ? font : 1;
    *entry = e;
    // The fields are read within their 29 bytes even if one lost its end.
    const int n = PAL_FONTFIELD - 1;
    snprintf(name, PAL_FONTFIELD, "%.*s", n,
             gpal_FontList[e][0][0] ? gpal_FontList[e][0] : "Trebuchet MS");
    char sizeText[PAL_FONTFIELD];
    snprintf(sizeText, sizeof sizeText, "%.*s", n, gpal_FontList[e][2]);
    int s = atoi(sizeText);
    // A table that was never filled measures like a filled entry 1.
    *size = s > 0 ? s : 11;
}

int ppemOf(int size)
{
    int p = (7 * (size + 1) + 4) / 8;
    return p < 1 ? 1 : p > 512 ? 512 : p;
}

// Caller holds sLock. Loaded fonts are never released: measuring reads their
// advances without the lock.
SizedFont* sizedFor(const char* name, int ppem)
{
    for (int i = 0; i < sSizedCount; i++)
        if (sSized[i]->ppem == ppem && strcmp(sSized[i]->name, name) == 0) return sSized[i];
    if (sSizedCount == MAX_SIZED) {
        // Only a font table rewritten with ever new sizes gets here: the
        // nearest size already loaded stands in.
        SizedFont* best = sSized[0];
        for (int i = 1; i < sSizedCount; i++)
            if (abs(sSized[i]->ppem - ppem) < abs(best->ppem - ppem)) best = sSized[i];
        return best;
    }
    SizedFont* f = loadSized(name, ppem);
    if (f) sSized[sSizedCount++] = f;
    return f;
}

// Caller holds sLock.
const Glyph& glyphFor(SizedFont* f, int byte)
{
    Glyph& g = f->glyph[byte];
    if (g.ready) return g;
    g.ready = true;
    if (isControl(byte)) return g;
    if (FT_Load_Glyph(f->face, glyphIndex(f->face, byte), FT_LOAD_TARGET_LIGHT) != 0) return g;
    if (FT_Render_Glyph(f->face->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = f->face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    g.left = f->face->glyph->bitmap_left;
    g.top = f->face->glyph->bitmap_top;
    g.width = (int)bm.width;
    g.rows = (int)bm.rows;
    g.alpha.resize((size_t)g.width * g.rows);
    for (int r = 0; r < g.rows; r++)
        memcpy(&g.alpha[(size_t)r * g.width], bm.buffer + (ptrdiff_t)r * bm.pitch, (size_t)g.width);
    return g;
}

void blendGlyph(unsigned char* bits, int bw, int bh, const Glyph& g, int64_t gx, int64_t gy,
                const int colour[3])
{
    for (int r = 0; r < g.rows; r++) {
        int64_t y = gy + r;
        if (y < 0 || y >= bh) continue;
        for (int c = 0; c < g.width; c++) {
            int64_t x = gx + c;
            unsigned a = g.alpha[(size_t)r * g.width + c];
            if (a == 0 || x < 0 || x >= bw) continue;
            unsigned char* p = bits + (y * bw + x) * 4;
            const int pos[3] = {PAL_R, PAL_G, PAL_B};
            for (int k = 0; k < 3; k++)
                p[pos[k]] = (unsigned char)((p[pos[k]] * (255 - a) + colour[k] * a + 127) / 255);
        }
    }
}

}  // namespace

int pal_GetTextWidth(const char* text, int font)
{
    if (!text || !text[0]) return 0;
    int entry, size;
    char name[PAL_FONTFIELD];
    entryOf(font, &entry, name, &size);
    SizedFont* f;
    {
        std::lock_guard<std::mutex> hold(sLock);
        f = sizedFor(name, ppemOf(size));
    }
    if (!f) return 0;
    // Advances never change once loaded, so the sum needs no lock.
    int64_t sum = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) sum += f->advance[*p];
    sum += 1;
    return sum > INT32_MAX ? INT32_MAX : (int)sum;
}

void pag_DrawTextOnBuff(int buffer, int x, int y, const char* text, int font, int colour)
{
    int bw, bh;
    unsigned char* bits = palx_Buffer(buffer, &bw, &bh);
    if (!bits) return;
    palx_DrawTextInPixels(bits, bw, bh, x, y, text, font, colour);
}

void palx_DrawTextInPixels(unsigned char* bits, int bw, int bh, int x, int y, const char* text,
                           int font, int colour)
{
    if (!bits || bw <= 0 || bh <= 0 || !text || !text[0]) return;
    int entry, size;
    char name[PAL_FONTFIELD];
    entryOf(font, &entry, name, &size);

    int64_t baseline = (int64_t)y + size + 2;
    if (entry == 4) baseline = (int64_t)y + size - 5;
    if (entry == 5) baseline = (int64_t)y + size - 6;
    if (entry == 6) baseline = (int64_t)y + size - 7;
    int64_t pen = x;
    if (x == -1) pen = ((int64_t)bw - pal_GetTextWidth(text, font)) / 2;
    if (y == -1) baseline = (int64_t)bh - ((int64_t)bh - size) / 2;

    const int rgb[3] = {palx_Red(colour), palx_Green(colour), palx_Blue(colour)};
    std::lock_guard<std::mutex> hold(sLock);
    SizedFont* f = sizedFor(name, ppemOf(size));
    if (!f) return;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (pen >= bw) break;
        const Glyph& g = glyphFor(f, *p);
        if (g.rows > 0) blendGlyph(bits, bw, bh, g, pen + g.left, baseline - g.top, rgb);
        pen += f->advance[*p];
    }
}
