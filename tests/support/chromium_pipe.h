// Headless Chromium driven through its DevTools pipe (--remote-debugging-pipe:
// commands in on fd 3, answers and events out on fd 4, each message a JSON
// text ended by a NUL byte). A page is opened with the Network domain on, a
// script expression is polled until it gives a text (or the deadline
// passes), and every request the page made is kept. Background networking
// of the browser itself is off, so whatever is seen came from the page.
#pragma once

#include <string>
#include <vector>

// The installed Chromium ("" when there is none).
std::string chromiumFind();

struct ChromiumRun {
    std::string result;                // the expression's text once non-empty
    std::vector<std::string> requests;  // URLs the page asked for, in order (at most 300 characters each)
    std::string error;                 // why the run failed ("" when it did not)
};

// Opens url (file://...) with the user-agent given (empty: the browser's
// own), then evaluates expression every 100 ms until it gives a non-empty
// string or deadlineMs pass. profileDir is a fresh folder for the profile.
ChromiumRun chromiumPlay(const std::string& chromium, const std::string& profileDir, const std::string& url,
                         const std::string& expression, const std::string& userAgent, int deadlineMs);
