// The built unwrapper on a real X server: a wrapped file made of BHY and a
// packaged demo is run as the recipient runs it; its window appears, the
// outputs are written, the final screen offers "OK", and "OK" or the close
// box end the program with the console lines in order.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/demo_model.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/payload_reader.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "engine/pkg/wrapped_file.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/xhelpers.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<unsigned char> Bytes;

const char kTitle[] = "Building 'Trip Demo' - Vantorile";
// After the carriage return, 62 blanks wipe the 47-character "please wait" text on a terminal.
// Written to a file nothing is wiped, so both parts stand in the expected string.
const std::string kStartLine = "\n\nVantorile is Creating the Demo - please wait...\r" + std::string(62, ' ') +
                               "\n\n'Trip Demo' is ready to present";
const std::string kLastLine = "\n\nThis window is no longer needed and can be closed.\n";

// Going through bytes keeps carriage returns and blanks exactly as the program wrote them, which
// the console comparisons depend on.
std::string readText(const std::string& path)
{
    Bytes b = pkgTestRead(path);
    return std::string(b.begin(), b.end());
}

// SetUp packs and wraps a demo, start runs it in a child process, waitFinalScreen finds its window
// and waitExit collects its end. The tests then compare the files in home and the console text
// with what SetUp kept.
class UnwrapX : public ::testing::Test {
protected:
    std::string dir, home, exe;
    // Above 0 only while a started program has not been reaped; waitExit sets it back to 0, and
    // TearDown kills what is left.
    pid_t child = 0;
    Bytes package;
    size_t headAndLines = 0;   // bytes of pieces 0 and 1

    void SetUp() override
    {
        // A missing display or xdotool skips the test, while a missing VT_WORKDIR or BHY below
        // fails it. TearDown still runs after a skip and finds child at 0.
        if (!xDisplayAvailable()) GTEST_SKIP() << "no X display";
        if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
        const char* work = getenv("VT_WORKDIR");
        ASSERT_NE(work, nullptr);
        const std::string bhy = std::string(work) + "/zVantorileSystemFiles/BHY";
        ASSERT_TRUE(fs::exists(bhy)) << bhy;

        dir = demoTestDir("xunwrap");
        home = dir + "/Users/x/Downloads/";
        fs::create_directories(home);
        WrittenDemo demo;
        ASSERT_TRUE(pkgTestPackTrip(dir, 10, &demo));
        const std::string f = demo.folder;
        headAndLines = pkgTestRead(f + "tmpHeadDat.tmp").size() + pkgTestRead(f + "tmpLinesDat.tmp").size();
        // The order matters: joined this way the four pieces are the bytes the unwrapper has to
        // write as the package, and headAndLines is then the offset of the third one.
        for (const char* piece : {"tmpHeadDat.tmp", "tmpLinesDat.tmp", "tmpStackDat.tmp", "tmpFlowDat.tmp"}) {
            Bytes b = pkgTestRead(f + piece);
            package.insert(package.end(), b.begin(), b.end());
        }
        exe = home + "Trip Demo MacOSX";
        const std::string sys = dir + "/zVantorileSystemFiles/";
        // An empty string means success. KRV ends up as the bundle's icon and KRY as its program,
        // as BundleThenOk checks.
        ASSERT_EQ(pkgTestWrapDemo(bhy, f, {sys + "KRV", sys + "KRY"}, "Trip Demo", exe), "");
        chmod(exe.c_str(), 0755);
    }
    void TearDown() override
    {
        // The test for a positive number also covers a failed fork: kill with -1 would signal
        // every process the user may signal.
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

    void start(bool packageOnly)
    {
        child = fork();
        if (child == 0) {
            // Started from the root folder, the program can put its outputs into home only by
            // working from its own path, not from the current folder.
            if (chdir("/") != 0) _exit(126);
            // The redirected output survives the exec, so what the program prints lands in
            // console.txt, where readText picks it up.
            if (freopen((dir + "/console.txt").c_str(), "w", stdout) == nullptr) _exit(126);
            if (packageOnly)
                execl(exe.c_str(), exe.c_str(), "-p", (char*)nullptr);
            else
                execl(exe.c_str(), exe.c_str(), (char*)nullptr);
            // _exit leaves out the exit handlers and buffered output the child copied from the
            // test program. waitExit would report 127 for a program that could not be started.
            _exit(127);
        }
        ASSERT_GT(child, 0);
    }

    // Exit status of the program once it has ended, -1 after ms.
    int waitExit(int ms)
    {
        int status = 0;
        // With WNOHANG waitpid returns 0 while the program runs, so the wait can give up at its
        // deadline instead of hanging.
        bool ended = xWaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, ms);
        if (!ended) return -1;
        // The process is reaped and its number may be given to another one, so TearDown must not
        // kill it.
        child = 0;
        // An end by signal is told apart from an ordinary exit: signal 11 gives 139.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The window's pixel at x, y (0xRRGGBB), read from the screen.
    int windowPixel(const XWinGeometry& g, int x, int y)
    {
        // Kept between calls because waitFinalScreen polls this method, and a full screen is
        // grabbed each time.
        static std::vector<unsigned char> shot;
        PalBounds screen;
        pal_GetAvailableScreenPixels(0, &screen);
        int size[2] = {screen.right, screen.bottom};
        shot.resize((size_t)size[0] * size[1] * 3);
        if (pal_ScreenToBGRbuffer(shot.data(), size) != 1) return -1;
        // Rows are packed, three bytes a pixel in B, G, R order. On a screen 1920 wide with the
        // window at 100, 50, pixel 350, 232 is row 282, column 450, so byte (282 * 1920 + 450) * 3
        // = 1625670.
        const unsigned char* p = &shot[((size_t)(g.y + y) * size[0] + g.x + x) * 3];
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }

    // Waits for the window, then for the final screen: "OK"'s bright face
    // where the progress screen has the dark background.
    unsigned long waitFinalScreen(XWinGeometry* g)
    {
        unsigned long win = xWaitForWindowNamed(kTitle, kXDeadlineMs);
        EXPECT_NE(win, 0ul) << "no window titled " << kTitle << "; console: " << readText(dir + "/console.txt");
        if (win == 0) return 0;
        EXPECT_TRUE(xWaitViewable(win, kXDeadlineMs));
        // The wait also fills g, which the pixel reads below and the caller's click use, so it
        // must have the final size first.
        EXPECT_TRUE(xWaitUntil([&] { return xWindowGeometry(win, g) && g->width == 700 && g->height == 250; },
                               kXDeadlineMs))
            << g->width << "x" << g->height;
        bool final =
            xWaitUntil([&] { return ((windowPixel(*g, 350, 232) >> 16) & 0xFF) > 150; }, kXDeadlineMs);
        EXPECT_TRUE(final) << "the final screen never came";
        return final ? win : 0;
    }
};

TEST_F(UnwrapX, BundleThenOk)
{
    pal_InitPAL();
    start(false);
    XWinGeometry g;
    ASSERT_NE(waitFinalScreen(&g), 0ul);
    const std::string app = home + "Trip Demo.app/Contents/";
    // Every output is in place before "OK" shows.
    EXPECT_TRUE(pkgTestRead(app + "package.VTP") == package);
    EXPECT_TRUE(pkgTestRead(app + "MacOS/KRY") == pkgTestRead(dir + "/zVantorileSystemFiles/KRY"));
    EXPECT_TRUE(pkgTestRead(app + "Resources/Vantorile_icon.icns") == pkgTestRead(dir + "/zVantorileSystemFiles/KRV"));
    EXPECT_TRUE(pkgTestExists(app + "Info.plist"));
    // Nothing beside it but the program and the bundle: no working name, no record.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(home)) beside.push_back(e.path().filename().string());
    // Directory order is unspecified, hence the sort; a blank sorts before a dot, which puts the
    // program ahead of the bundle.
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"Trip Demo MacOSX", "Trip Demo.app"}));
    EXPECT_EQ(readText(dir + "/console.txt"), kStartLine);

    // The click goes to the same spot whose brightness showed that "OK" is there, moved by the
    // window's place on the screen.
    xdo("mousemove --sync " + std::to_string(g.x + 350) + " " + std::to_string(g.y + 232) + " click 1");
    EXPECT_EQ(waitExit(kXDeadlineMs), 0);
    EXPECT_EQ(readText(dir + "/console.txt"), kStartLine + kLastLine);
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(UnwrapX, PackageOnlyThenCloseBox)
{
    pal_InitPAL();
    start(true);
    XWinGeometry g;
    unsigned long win = waitFinalScreen(&g);
    ASSERT_NE(win, 0ul);
    EXPECT_TRUE(pkgTestRead(home + "Trip Demo.VTP") == package);
    // With -p the package is written beside the program and no bundle is made.
    EXPECT_FALSE(pkgTestExists(home + "Trip Demo.app"));

    xSendDeleteWindow(win);
    EXPECT_EQ(waitExit(kXDeadlineMs), 0);
    EXPECT_EQ(readText(dir + "/console.txt"), kStartLine + kLastLine);
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(UnwrapX, DamagedPayloadEndsWithItsAlert)
{
    // The first row record of the stack refers to a row not yet built.
    Bytes file = pkgTestRead(exe);
    const int64_t at = payloadFindStart(exe.c_str());
    ASSERT_GT(at, 0);
    // The offset skips the wrap head and pieces 0 and 1, then gCropSize[2] * 3 bytes into the
    // third piece.
    file[(size_t)at + WRAP_HEAD_LEN + headAndLines + (size_t)gCropSize[2] * 3] = 0x7F;
    pkgTestWrite(exe, file);
    start(false);
    // The program ends with status 0 here too, so only the logged alert tells this run from a good
    // one.
    EXPECT_EQ(waitExit(kXDeadlineMs), 0);
    std::vector<std::string> alerts = pkgTestAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Bad File Format\tUnwrap Error 018");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(home)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Trip Demo MacOSX"}) << "nothing half-written stays";
}

}  // namespace
