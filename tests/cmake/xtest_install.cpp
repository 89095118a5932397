// The installed editor on a real X server: installed into a working folder,
// a demo put into its Demos/, installed again; the editor started from there
// lists the demo, and its first row opens it.
#include <gtest/gtest.h>

#include <string>

#include "support/demo_writer.h"
#include "support/editor_x.h"
#include "support/install_run.h"

namespace {

class InstalledEditor : public EditorXTest {
protected:
    InstalledEditor() : EditorXTest("installed_editor") {}
};

TEST_F(InstalledEditor, StartsAndListsTheDemo)
{
    std::string log;
    ASSERT_TRUE(installWorkFolder(dir, &log)) << log;
    WrittenDemo demo;
    ASSERT_TRUE(demoWriteSmall(dir, "Kept", 3, 320, 240, &demo));
    ASSERT_TRUE(installWorkFolder(dir, &log)) << log;

    startEditor();
    ShownWindow home;
    ASSERT_TRUE(xWaitShownWindow("Vantorile (v162)", 900, 600, &home)) << "home screen; log: " << editorLog();
    // Drawn (its background at the top left), the home screen lists the
    // demo in its first row, which opens it.
    const int top = (int)(61.0 - 21.0 * 5 / 600) << 16 | (int)(69.0 - 22.0 * 5 / 600) << 8 | (int)(92.0 - 30.0 * 5 / 600);
    ScreenGrab screen;
    ASSERT_TRUE(xWaitScreen([&](const ScreenGrab& s) { return s.rgb(home.geo.x + 5, home.geo.y + 5) == top; }, &screen))
        << "home screen drawn";
    xClickInWindow(home, 400, 370);
    ShownWindow start;
    EXPECT_TRUE(xWaitShownWindow("Kept - Vantorile", 900, 600, &start))
        << "the demo's start screen; log: " << editorLog() << " alerts: " << editorAlerts();
}

}  // namespace
