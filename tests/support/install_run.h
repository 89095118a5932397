// Running `cmake --install` of the build under test into a folder, as an
// author does to update the editor's working folder.
#pragma once

#include <string>

// Installs the build (VT_BUILD_DIR, with the cmake of VT_CMAKE) into prefix;
// true when the install succeeded. Its output goes to *log when given.
bool installWorkFolder(const std::string& prefix, std::string* log = nullptr);
