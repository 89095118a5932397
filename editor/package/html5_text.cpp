// Text helpers of the HTML5 page writer: CR LF lines, escaping for script
// strings and HTML, and the fatal exit that leaves no partial page behind.
#include "editor/package/html5_text.h"

#include <cstdarg>
#include <cstring>

#include "engine/pkg/pkg_io.h"
#include "platform/pal.h"

namespace {

char sPartialPage[PAL_PATH_MAX];

void appendJsByte(std::string& out, const char* text, size_t& k)
{
    const unsigned char c = (unsigned char)text[k];
    switch (c) {
    case '\\': out += "\\\\"; return;
    case '"': out += "\\\""; return;
    case '\'': out += "\\'"; return;
    case '\n': out += "\\n"; return;
    case '\r': return;
    case '<':
        // "</script>" would end the script element and "<!--" would change
        // how the browser reads up to it; "<\/" and "<\!" keep the value.
        out += '<';
        if (text[k + 1] == '/' || text[k + 1] == '!') out += '\\';
        return;
    default: break;
    }
    if (c < 0x20 || c == 0x7F) {
        char esc[8];
        snprintf(esc, sizeof esc, "\\x%02X", c);
        out += esc;
        return;
    }
    // U+2028 and U+2029 end a line inside a script string in older browsers.
    if (c == 0xE2 && (unsigned char)text[k + 1] == 0x80 &&
        ((unsigned char)text[k + 2] == 0xA8 || (unsigned char)text[k + 2] == 0xA9)) {
        out += (unsigned char)text[k + 2] == 0xA8 ? "\\u2028" : "\\u2029";
        k += 2;
        return;
    }
    out += (char)c;
}

}  // namespace

void html5PutText(FILE* page, const char* text)
{
    // The fixed script is tens of kilobytes: turned into CR LF lines in
    // memory and written in one call rather than a byte at a time.
    std::string out;
    out.reserve(strlen(text) + strlen(text) / 16);
    for (const char* p = text; *p; p++) {
        if (*p == '\n') out += '\r';
        out += *p;
    }
    fwrite(out.data(), 1, out.size(), page);
}

void html5PutLine(FILE* page, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(page, format, args);
    va_end(args);
    fputs("\r\n", page);
}

std::string html5JsString(const char* text)
{
    std::string out;
    for (size_t k = 0; text[k]; k++) appendJsByte(out, text, k);
    return out;
}

std::string html5NoteJsString(const char* note)
{
    std::string out;
    for (size_t k = 0; note[k]; k++) {
        if (note[k] == '\r') continue;
        if (note[k] != '\n') {
            appendJsByte(out, note, k);
            continue;
        }
        int feeds = 0;
        while (note[k] == '\n' || note[k] == '\r') {
            if (note[k] == '\n') feeds++;
            k++;
        }
        k--;
        out += feeds >= 2 ? "<BR><BR>" : " ";
    }
    return out;
}

std::string html5HtmlText(const char* text)
{
    std::string out;
    for (const char* p = text; *p; p++) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += *p; break;
        }
    }
    return out;
}

void html5SetPartialPage(const char* path)
{
    snprintf(sPartialPage, sizeof sPartialPage, "%s", path ? path : "");
}

void html5Fatal(const char* header, const char* body)
{
    if (sPartialPage[0]) remove(sPartialPage);
    sPartialPage[0] = 0;
    pkgFatal(header, body);
}
