// Test helpers for the HTML5 page: reading a written page back the way the
// page script does -- the run table, the Base64 PNG strips, and frames
// composed from them -- plus small text searches.
#pragma once

#include <lodepng.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace html5test {

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return (bool)out;
}

inline int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
    return n;
}

// The text between the first `from` (exclusive) and the next `to`.
inline std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    size_t a = text.find(from);
    if (a == std::string::npos) return "";
    a += from.size();
    size_t b = text.find(to, a);
    return b == std::string::npos ? "" : text.substr(a, b - a);
}

inline int decodePair(const std::string& two)
{
    auto digit = [](char c) { return c >= 'a' ? c - 'a' + 26 : c - 'A'; };
    return digit(two[0]) * 52 + digit(two[1]);
}

inline std::vector<unsigned char> base64Decode(const std::string& text)
{
    std::vector<unsigned char> out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else break;
        value = (value << 6) | (unsigned)v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back((unsigned char)(value >> bits));
        }
    }
    return out;
}

struct Strip {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// The run table's frame entries (the text split at '0', the empty tail dropped).
inline std::vector<std::string> runTable(const std::string& page)
{
    std::string table = between(page, "<DIV ID='iLookup' style=\"display:none;\">", "</DIV>");
    std::vector<std::string> frames;
    std::string cur;
    for (char c : table) {
        if (c == '0') {
            frames.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return frames;
}

// Every strip image by id ("pAA", ...), decoded; ids in page order in `order`.
inline std::map<std::string, Strip> strips(const std::string& page, std::vector<std::string>* order = nullptr)
{
    std::map<std::string, Strip> out;
    const std::string open = "<IMG ID='";
    for (size_t p = page.find(open); p != std::string::npos; p = page.find(open, p + 1)) {
        size_t idEnd = page.find('\'', p + open.size());
        std::string id = page.substr(p + open.size(), idEnd - p - open.size());
        std::string data = between(page.substr(idEnd), "data:image/png;base64,", "\"");
        std::vector<unsigned char> png = base64Decode(data);
        Strip s;
        unsigned char* pixels = nullptr;
        if (lodepng_decode32(&pixels, &s.width, &s.height, png.data(), png.size()) == 0) {
            s.rgba.assign(pixels, pixels + (size_t)s.width * s.height * 4);
        }
        free(pixels);
        out[id] = s;
        if (order) order->push_back(id);
    }
    return out;
}

// Frame f composed as the page does, as R, G, B bytes; false when a group
// names a missing strip or rows outside it.
inline bool composeFrame(const std::vector<std::string>& table, const std::map<std::string, Strip>& strips,
                         size_t f, int width, std::vector<unsigned char>* rgb)
{
    rgb->clear();
    if (f >= table.size() || table[f].size() % 6 != 0) return false;
    for (size_t g = 0; g < table[f].size(); g += 6) {
        auto it = strips.find("p" + table[f].substr(g, 2));
        if (it == strips.end() || (int)it->second.width != width) return false;
        const int first = decodePair(table[f].substr(g + 2, 2));
        const int length = decodePair(table[f].substr(g + 4, 2));
        if (length < 1 || first + length > (int)it->second.height) return false;
        for (int y = first; y < first + length; y++) {
            for (int x = 0; x < width; x++) {
                const unsigned char* p = &it->second.rgba[((size_t)y * width + x) * 4];
                rgb->insert(rgb->end(), {p[0], p[1], p[2]});
            }
        }
    }
    return true;
}

}  // namespace html5test
