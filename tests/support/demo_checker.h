// Test support: checks a demo on disk (or the tables in memory) against the
// rules every operation must keep. Returns one line per problem found; an
// empty list means the demo is sound.
//
//   EXPECT_EQ(demoCheckFolder(workDir, "Sample"), std::vector<std::string>{});
//
// Checked: the .DMR, .DMW and .DMD exist; the .DMD loads (result 1); counts
// within capacities; instruction frames in range and targets -1 or in range;
// every name, note and crop text slot in 9..49998 and in use; baseOffset and
// recordOffset on record headers, recordOffset on record frameNumber; each
// base a full record at or before the frame's own; frame numbers never
// decreasing through the table; every frame rebuilds.
#pragma once

#include <string>
#include <vector>

// Loads Demos/<name>/<name>.DMD under workDir and checks it; the tables in
// memory are restored afterwards.
std::vector<std::string> demoCheckFolder(const std::string& workDir, const std::string& name);

// Checks the tables in memory against the recording at dmrPath.
std::vector<std::string> demoCheckTables(const std::string& dmrPath);
