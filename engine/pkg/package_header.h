// PackageHeader (tmpHeadDat.tmp): the magic "VTpkg_v04_", 30 entries of two
// big-endian 32-bit words, then the blob: package name, splash notes and the
// BrandingBlock (the file JDT, byte for byte). Also the expiry date typed on
// the packaging screen.
#pragma once

#include <cstdint>
#include <cstdio>

enum {
    PKG_HEADER_ENTRIES = 30,
    PKG_HEADER_FIXED = 250,          // magic and entries; the blob starts here
    PKG_BLOB_MAX = 3990000,
    PKG_STRING_MAX = 4998,           // what the presenter's text slots hold
    PKG_MAX_SIDE = 3999,             // crop width and height the readers' row buffers take
};

// Results of pkgCheckHeaderLayout: which agreement failed.
enum {
    PKG_LAYOUT_OK = 0,
    PKG_LAYOUT_HEADER = -1,   // entry 0: not 30 entries, or a header length outside the package
    PKG_LAYOUT_STRING = -2,   // name, notes or branding outside the blob
    PKG_LAYOUT_SIZE = -3,     // frame count or crop size outside what the readers hold
    PKG_LAYOUT_LINES = -4,    // row references not frames x height x 3 bytes behind the header
    PKG_LAYOUT_STACK = -5,    // stack not whole rows of width x 3 bytes behind the references
    PKG_LAYOUT_FLOW = -6,     // flow data not behind the stack, or past the package's end
};

// The 30 entries of the header at start (magic not tested); false when the
// file ends before them.
bool pkgReadHeaderEntries(FILE* f, int64_t start, int32_t words[PKG_HEADER_ENTRIES][2]);

// Checks every section offset and size of the header against the others
// and against packageBytes, the bytes from the package start to its end.
int pkgCheckHeaderLayout(const int32_t words[PKG_HEADER_ENTRIES][2], int64_t packageBytes);

// Writes tmpHeadDat.tmp in the demo's folder. 0, or a negative code after an
// alert when the name, the notes or the branding file do not fit the reader,
// or the package would reach 2 GiB; nothing is written then.
int writeHeaderTmpFile();

// Parses "mm-dd-yy" (month and day of one or two digits) into gPlayerFlags
// entry 15 as yy x 65536 + month x 256 + day; 1 on success, else -1 to -5
// after the mode-0 alert "Bad Expiration Date1" to "...5". Only digits and
// real calendar dates of 2014 to 2099 are taken.
int parseExpireTextToFlag15(const char* text);

// (year - 2000) x 65536 + month x 256 + day.
int32_t packageDateWord(int year, int month, int day);
