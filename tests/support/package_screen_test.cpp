// Test support for the packaging and export screens (see package_screen_test.h).
#include "support/package_screen_test.h"

#include "editor/package/package_screens.h"
#include "platform/pal.h"
#include "platform/pal_test.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/screen_drive.h"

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
    screenWaitFor([] { return gPackageWorkerRunning == 0; }, 60000);
    pal_TestDetach();
    pal_DisableAllTimers();
}
