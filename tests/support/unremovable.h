// A file that the running process cannot remove, also as root (where only
// the immutable attribute stops an unlink), for the tests of deletes that
// fail part way.
#pragma once

#include <string>

// Makes file inside folder unremovable: as root the file is made immutable,
// otherwise the folder read-only. False when this machine offers no way to.
bool testMakeUnremovable(const std::string& folder, const std::string& file);
// Undoes it for everything under path, so that the test's folder can go.
void testMakeRemovable(const std::string& path);
