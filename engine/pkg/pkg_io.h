// Small helpers shared by the package writers and readers: 64-bit file
// positions, big-endian words, paths into the demo folder and the system-files
// folder, and the two ways a packaging failure is reported (a refusal the
// author can act on, or the fatal alert that ends the program).
#pragma once

#include <cstdint>
#include <cstdio>

int pkgSeek(FILE* f, int64_t offset, int whence);
int64_t pkgTell(FILE* f);
// Size of the file at path; -1 when it does not exist or cannot be read.
int64_t pkgFileSize(const char* path);
// Moves a finished temporary file over the file at to; true when done. The
// file is synced before the rename and its folder after. POSIX rename
// replaces in one step, so a failure leaves the old file; the Windows
// runtime will not rename over an existing file, so there the old one goes first.
bool pkgReplaceFile(const char* from, const char* to);

void pkgPutBE32(unsigned char* p, uint32_t v);
void pkgPutBE24(unsigned char* p, uint32_t v);
uint32_t pkgGetBE32(const unsigned char* p);
uint32_t pkgGetBE24(const unsigned char* p);

// "%s%s/%s": gDemoFilePath, gCurrDemoName, file. 0, or -1 when it does not fit.
int pkgDemoFolderFile(char* out, int size, const char* file);
// "%s%s/%s": gPathToFiles, "zVantorileSystemFiles", file. 0 or -1.
int pkgSystemFile(char* out, int size, const char* file);

// Blocking alert, then the program ends with exit status 0.
[[noreturn]] void pkgFatal(const char* header, const char* body);
// Blocking alert "Package Fail" with the body; returns code, which is also
// published in gProgressDecaPercent so that a polling screen sees the refusal.
int pkgRefuse(int code, const char* body);
