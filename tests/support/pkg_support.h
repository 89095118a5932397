// Test support for the package formats: files as bytes, the alert log, a
// stand-in zVantorileSystemFiles folder, and reading frames back out of a
// package the way the presenter assembles them.
//
//   std::string dir = demoTestDir("pkg");
//   pkgTestUseAlertLog(dir);                 // alerts go to dir/alerts.log
//   pkgTestMakeSystemFiles(dir);             // BHY, BHX, KRX, KRY, KRV, JDT
//   ... build a package ...
//   std::vector<unsigned char> f; pkgTestFrame(pkg, 0, frame, &f);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WrapInfo;
struct WrittenDemo;

// Whole files; a write makes a fresh file with the old one's permissions
// (a link at path is replaced, not written through).
std::vector<unsigned char> pkgTestRead(const std::string& path);
bool pkgTestWrite(const std::string& path, const std::vector<unsigned char>& bytes);
bool pkgTestExists(const std::string& path);

// Points VT_ALERT_LOG at dir/alerts.log (emptied); pkgTestAlerts reads its lines.
void pkgTestUseAlertLog(const std::string& dir);
std::vector<std::string> pkgTestAlerts();

// dir/zVantorileSystemFiles with small stand-in programs and a JDT of the
// size the presenter expects; gPathToFiles becomes dir + "/".
void pkgTestMakeSystemFiles(const std::string& dir);

// Header entry n, word w, of a package starting at start.
int32_t pkgTestEntry(const std::vector<unsigned char>& pkg, size_t start, int n, int w);
// Frame f of the package as W x H x 3 bytes (B, G, R), from the pointer table
// and the stack; false when an offset or row number points outside the file.
bool pkgTestFrame(const std::vector<unsigned char>& pkg, size_t start, int f,
                  std::vector<unsigned char>* out);

// A wrapped file in memory: program, marker, "VTwrap_v01", the table (piece
// sizes, crop width and height), the non-empty pieces, 0xFF and the name.
std::vector<unsigned char> pkgTestWrapped(const std::vector<unsigned char>& program,
                                          const std::vector<std::vector<unsigned char>>& pieces,
                                          uint32_t width, uint32_t height, const std::string& name);

// The row pool the slow way (every frame rebuilt from its full record, every
// row compared with every pool row): the expected stack and pointer table.
void pkgTestReferencePool(const std::string& dmrPath, std::vector<unsigned char>* stack,
                          std::vector<unsigned char>* lines);

// The packaging worker's steps after the scrub, on the demo in the tables:
// the flow data, the row pool (stack and pointer table), the stack
// compressed by references to any earlier row, and the header. False at the
// first step that fails (and says which).
bool pkgTestWritePieceFiles();

// What the wrapping tests start from: stand-in system files and the alert
// log in dir, a demo "Trip" of that many frames at 160 x 120 written there,
// packaged as "Trip Demo" (no splash flag) with its piece files written.
// False at the first step that fails (and says which).
bool pkgTestPackTrip(const std::string& dir, int frames, WrittenDemo* demo);

// Wraps the four package pieces those steps leave in demoFolder (header,
// pointer table, compressed stack, flow data) and then the given programs
// behind the wrapper program into out, named name, at the crop's size.
// "" when written, else why not.
std::string pkgTestWrapDemo(const std::string& wrapper, const std::string& demoFolder,
                            const std::vector<std::string>& programs, const std::string& name,
                            const std::string& out);

// The package inside a wrapped file, placed alone in workDir/package.VTP as
// the unwrapper places it (pieces 0 to 3 in styles 1, 2, 4, 2) and read back;
// *info holds the wrapped file's table.
std::vector<unsigned char> pkgTestUnwrapPackage(const std::string& wrapped,
                                                const std::string& workDir, WrapInfo* info);
