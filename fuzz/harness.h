// What the fuzz targets share: a scratch folder under the system's temporary
// folder (removed when the target ends), writing an input to a file, and a
// guard that turns the program's fatal end (alert, then exit) into a return,
// so that one damaged input that the program rightly refuses by ending does
// not end the whole fuzzing run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A folder of its own for this target and process, with Demos/ inside,
// without the trailing "/"; alerts are answered at once.
const std::string& fuzzScratchDir();
bool fuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);
bool fuzzWriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> fuzzReadFile(const std::string& path);

// Runs body; true when it returned, false when it ended the program (an exit
// inside body returns here instead; files it had opened are closed).
bool fuzzGuard(void (*body)());

// With VT_FUZZ_SEEDS naming a folder, a target's set-up writes its seed
// inputs there (made by the project's own writers from the target's own
// fixture, so the seeds match what the target expects); otherwise nothing.
void fuzzSaveSeed(const char* name, const std::vector<unsigned char>& bytes);
void fuzzSaveSeedText(const char* name, const std::string& text);

// A small package made by the package writers from a demo written into dir
// (gPathToFiles becomes dir + "/"): its branding block holds the splash
// values but no picture, so the seeds stay small. Empty on failure.
std::vector<unsigned char> fuzzSmallPackage(const std::string& dir);
