// Alerts in tests: VT_ALERT_LOG pointed at a fresh temporary file, whose
// lines ("header<TAB>body") tests read back.
#pragma once

#include <string>

// Points VT_ALERT_LOG at a new empty file and returns its path.
std::string alertLogStart();
// The whole log so far ("" when none was written).
std::string alertLogText();
// Removes the file and unsets VT_ALERT_LOG.
void alertLogStop();
