// Writing the HTML5 player page's text: every line ends CR LF, and a text
// of the demo is escaped for the place it lands in (a double-quoted script
// string, or HTML text). The page file being written is known here so that
// a fatal failure can remove it before the program ends.
#pragma once

#include <cstdio>
#include <string>

// text with every LF written as CR LF.
void html5PutText(FILE* page, const char* text);

// One formatted line followed by CR LF; the format is always a literal.
void html5PutLine(FILE* page, const char* format, ...) __attribute__((format(printf, 2, 3)));

// text as the inside of a double-quoted script string whose value is text
// again: backslashes and quotes escaped, "</" and "<!" broken so that the
// string cannot end or disturb the script element, LF as \n, CR left out
// (texts show it as nothing), other control bytes and the two Unicode line
// separators as escapes. Every other byte, HTML included, stays as it is.
std::string html5JsString(const char* text);

// A speaker note as a script string: runs of two or more LF become
// "<BR><BR>", a single LF a blank, CR is left out; the rest as html5JsString.
std::string html5NoteJsString(const char* note);

// text as HTML text: &, <, >, " and ' as entities.
std::string html5HtmlText(const char* text);

// The partial page that a fatal failure removes (nullptr: none).
void html5SetPartialPage(const char* path);
// Removes the partial page, then the blocking alert; the program ends with
// exit status 0.
[[noreturn]] void html5Fatal(const char* header, const char* body);
