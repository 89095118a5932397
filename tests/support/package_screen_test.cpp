// Test support for the packaging and export screens (see package_screen_test.h).
#include "support/package_screen_test.h"

#include "editor/demo_file.h"
#include "editor/package/package_screens.h"
#include "engine/demo_model.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"

// Sets up a folder and the platform layer for the packaging screen tests, and takes the screen and
// timers away only after the worker has had time to finish.
std::string packageTestFolder(const std::string& tag)
{
    pal_InitPAL();
    std::string dir = demoTestDir(tag);
    pkgTestMakeSystemFiles(dir);
    pkgTestUseAlertLog(dir);
    return dir;
}

void PackageScreenTest::SetUp()
{
    dir = packageTestFolder(tag_);
}

void PackageScreenTest::TearDown()
{
    screenWaitFor([] { return gPackageWorkerRunning == 0; }, kScreenDeadlineMs);
    pal_TestDetach();
    pal_DisableAllTimers();
}

void PackageScreenTest::writeOffPathDemo(const char* name, WrittenDemo* d)
{
    DemoWriterOptions opt;
    opt.frames = 8;
    opt.width = 48;
    opt.height = 32;
    ASSERT_TRUE(demoWrite(dir, name, opt, d));
    gInstrCount = 0;
    // The path runs 0, 1, 2, jumps by the click to 5, then 6, 7 and back to 0. Frame 3 has a wait,
    // yet the jump passes over it.
    for (int f : {0, 1, 3, 5, 6}) gInstrData[gInstrCount++] = {f, -1, 'T', 200, 0, 0, 0};
    gInstrData[gInstrCount++] = {2, 5, 'L', 8, 6, 20, 14};
    gInstrData[gInstrCount++] = {7, 0, 'L', 8, 6, 20, 14};
    ASSERT_EQ(demoSaveDataFile(d->dmd.c_str()), 1);
}
