// The small path helpers of the demo library and the capture naming: one of
// each, so that every place judges a folder, a file and a joined path alike.
#pragma once

#include <cstddef>

// An snprintf result n that fits a buffer of size bytes.
bool libFits(int n, size_t size);
// "<folder>/<entry>" in out (DEMO_PATH_BYTES); false when it does not fit.
bool libJoin(char* out, const char* folder, const char* entry);
// Something (a folder, a file, a link) exists at path.
bool libPathExists(const char* path);
// A folder itself at path, not a link to one.
bool libIsFolder(const char* path);
// A regular file itself at path, not a link to one.
bool libRegularFile(const char* path);
