// Test support for driving the built editor on a real X server: a fixture
// that runs it as a child in a folder of its own (its output in editor.log,
// its alerts in alerts.log) and never leaves it running, whole-screen grabs
// through the platform layer, and waits for its windows and pictures.
//
//   class Road : public EditorXTest {
//   protected:
//       Road() : EditorXTest("road") {}
//   };
//   startEditor();
//   ShownWindow home;
//   ASSERT_TRUE(xWaitShownWindow("Vantorile (v162)", 900, 600, &home));
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/xhelpers.h"

// Generous: a slow machine under sanitizers.
const int kEditorXDeadlineMs = kXDeadlineMs;

// The whole screen as the X server shows it (B, G, R per pixel).
struct ScreenGrab {
    int width = 0, height = 0;
    std::vector<unsigned char> bgr;
    bool grab();
    int rgb(int x, int y) const;   // 0xRRGGBB; -1 outside the screen
};

// A window on screen: its id and the place and size of its inside.
struct ShownWindow {
    unsigned long id = 0;
    XWinGeometry geo = {0, 0, 0, 0};
};

// A viewable window of that title and content size.
bool xWaitShownWindow(const char* title, int width, int height, ShownWindow* out,
                      int ms = kEditorXDeadlineMs);
// Polls screen grabs until test() accepts one; *last holds the last grab.
bool xWaitScreen(const std::function<bool(const ScreenGrab&)>& test, ScreenGrab* last,
                 int ms = kEditorXDeadlineMs);
// A click of button 1 at (x, y) inside the window.
void xClickInWindow(const ShownWindow& win, int x, int y);

class EditorXTest : public ::testing::Test {
protected:
    explicit EditorXTest(const char* tag) : tag_(tag) {}
    // Skips without a display or xdotool; copies the built editor (from
    // VT_WORKDIR) into a fresh folder, dir.
    void SetUp() override;
    // An editor still running is ended (SIGTERM, then SIGKILL); dir goes.
    void TearDown() override;

    // Runs the editor in dir.
    void startEditor();
    // True once the editor has ended (its status in editorStatus).
    bool waitExit(int ms);
    std::string editorLog();
    // The alerts the editor showed, "" when none.
    std::string editorAlerts();

    pid_t editor = 0;
    int editorStatus = 0;
    std::string dir;

private:
    const char* tag_;
};
