// PackageHeader (tmpHeadDat.tmp): the magic "VTpkg_v04_", 30 entries of two
// big-endian 32-bit words, then the blob: package name, splash notes and the
// BrandingBlock (the file JDT, byte for byte). Also the expiry date typed on
// the packaging screen.
#pragma once

#include <cstdint>

enum {
    PKG_HEADER_ENTRIES = 30,
    PKG_HEADER_FIXED = 250,          // magic and entries; the blob starts here
    PKG_BLOB_MAX = 3990000,
    PKG_STRING_MAX = 4998,           // what the presenter's text slots hold
};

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
