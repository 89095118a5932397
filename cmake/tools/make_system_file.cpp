// Build-time maker of two files of the system-files folder:
//   make_system_file icns <picture.png> <out>      the presenter icon KRV: the
//       PNG picture wrapped as the one image of an .icns icon file
//   make_system_file branding <source.txt> <out>   the branding file JDT: the
//       splash values and a 900 x 600 gradient picture from a small text file
// The output is written to a temporary name and renamed when complete.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

void putBE32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = (unsigned char)(v >> 24);
    b[at + 1] = (unsigned char)(v >> 16);
    b[at + 2] = (unsigned char)(v >> 8);
    b[at + 3] = (unsigned char)v;
}

uint32_t getBE32(const Bytes& b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

bool readFile(const char* path, Bytes& out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool writeFile(const char* path, const Bytes& data)
{
    std::string tmp = std::string(path) + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = fclose(f) == 0 && ok;
    if (ok)
        ok = rename(tmp.c_str(), path) == 0;
    if (!ok)
        remove(tmp.c_str());
    return ok;
}

int fail(const char* what, const char* path)
{
    fprintf(stderr, "make_system_file: %s: %s\n", what, path);
    return 1;
}

// The .icns image types that hold a PNG of one square size.
const char* icnsTypeFor(uint32_t size)
{
    switch (size) {
    case 16: return "icp4";
    case 32: return "icp5";
    case 64: return "icp6";
    case 128: return "ic07";
    case 256: return "ic08";
    case 512: return "ic09";
    case 1024: return "ic10";
    }
    return nullptr;
}

int makeIcns(const char* pngPath, const char* outPath)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes png;
    if (!readFile(pngPath, png))
        return fail("cannot read", pngPath);
    if (png.size() < 24 || memcmp(png.data(), kSignature, 8) != 0 || memcmp(&png[12], "IHDR", 4))
        return fail("not a PNG file", pngPath);
    uint32_t w = getBE32(png, 16), h = getBE32(png, 20);
    const char* type = icnsTypeFor(w);
    if (w != h || !type)
        return fail("the icon picture must be square, 16 to 1024 pixels a side in powers of 2",
                    pngPath);
    Bytes out(16);
    memcpy(&out[0], "icns", 4);
    putBE32(out, 4, (uint32_t)(16 + png.size()));
    memcpy(&out[8], type, 4);
    putBE32(out, 12, (uint32_t)(8 + png.size()));
    out.insert(out.end(), png.begin(), png.end());
    return writeFile(outPath, out) ? 0 : fail("cannot write", outPath);
}

// Branding block: 180 bytes of values (value n at byte 4 + 4n), then the
// splash picture, 900 x 600, B, G, R, the bottom row first.
enum { BRAND_VALUES = 180, PIC_W = 900, PIC_H = 600, MAX_VALUE = (BRAND_VALUES - 8) / 4 };

int makeBranding(const char* sourcePath, const char* outPath)
{
    FILE* f = fopen(sourcePath, "r");
    if (!f)
        return fail("cannot read", sourcePath);
    Bytes out(BRAND_VALUES + (size_t)PIC_W * PIC_H * 3, 0);
    long top = 0x3D455C, bottom = 0x282F3E;
    char line[512];
    int lineNo = 0;
    while (fgets(line, sizeof line, f)) {
        lineNo++;
        char* hash = strchr(line, '#');
        if (hash)
            *hash = 0;
        char word[32];
        if (sscanf(line, "%31s", word) != 1)
            continue;
        long a, b;
        if (strcmp(word, "value") == 0 && sscanf(line, "%*s %li %li", &a, &b) == 2 && a >= 0 &&
            a <= MAX_VALUE) {
            putBE32(out, 4 + 4 * (size_t)a, (uint32_t)b);
        } else if (strcmp(word, "picture") == 0 &&
                   sscanf(line, "%*s %li %li", &a, &b) == 2) {
            top = a;
            bottom = b;
        } else {
            fclose(f);
            fprintf(stderr, "make_system_file: %s:%d: expected \"value N NUMBER\" (N 0 to %d) "
                            "or \"picture TOPCOLOUR BOTTOMCOLOUR\"\n",
                    sourcePath, lineNo, MAX_VALUE);
            return 1;
        }
    }
    fclose(f);
    for (int y = 0; y < PIC_H; y++) {   // y counted from the top
        unsigned char* row = &out[BRAND_VALUES + (size_t)(PIC_H - 1 - y) * PIC_W * 3];
        int c[3];
        for (int k = 0; k < 3; k++) {
            int shift = 16 - 8 * k;
            int t = (int)(top >> shift) & 0xFF, u = (int)(bottom >> shift) & 0xFF;
            c[k] = t + (u - t) * y / (PIC_H - 1);
        }
        for (int x = 0; x < PIC_W; x++) {
            row[3 * x] = (unsigned char)c[2];
            row[3 * x + 1] = (unsigned char)c[1];
            row[3 * x + 2] = (unsigned char)c[0];
        }
    }
    return writeFile(outPath, out) ? 0 : fail("cannot write", outPath);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "icns") == 0)
        return makeIcns(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "branding") == 0)
        return makeBranding(argv[2], argv[3]);
    fprintf(stderr, "usage: make_system_file icns PICTURE.png OUT | branding SOURCE.txt OUT\n");
    return 2;
}
