// The small path helpers of the demo library and the capture naming: one of
// each, so that every place judges a folder, a file and a joined path alike.
#pragma once

#include <cstddef>

// An snprintf result n that fits a buffer of size bytes.
bool libFits(int n, size_t size);
// "<folder>/<entry>" in out (DEMO_PATH_BYTES); false when it does not fit.
bool libJoin(char* out, const char* folder, const char* entry);
// Something (a folder, a file, a link) exists at path, or a failure to look
// at it cannot tell that nothing does: a path that cannot be looked at is
// never taken for a free one, nor for one that is gone.
bool libPathExists(const char* path);
// 1 something exists at path, 0 nothing does, -1 it cannot be told.
int libPathState(const char* path);
// 1 a regular file itself at path, 0 nothing or something else, -1 it
// cannot be told.
int libFileState(const char* path);
// 1 a folder itself at path (not a link to one), 0 nothing or something
// else, -1 it cannot be told.
int libFolderState(const char* path);
// A regular file itself at path, not a link to one.
bool libRegularFile(const char* path);
