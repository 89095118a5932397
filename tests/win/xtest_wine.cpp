// The Windows binding under Wine on the test display: the self-checking
// services program (tests/win/wtest_services.cpp), a titled window driven
// from outside (screen pixels, clicks, keys, text fields, timers, synthetic
// clicks, Alt+F4) and a frameless window with cut top corners dragged by its
// top rows and closed by a WM_CLOSE message, and a mode-0 alert holding a
// window's input but not its close request (tests/win/wtest_window.cpp);
// then the real programs: a wrapped Windows file made of BHX and a packaged
// demo unwraps into a presenter executable, whose splash window opens, after
// finishing a stopped run from its record and leaving the recipient's files.
// Skips when Wine or the cross-built programs are missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/demo_model.h"
#include "engine/own_record.h"
#include "engine/pkg/flow_data.h"
#include "engine/pkg/line_stack.h"
#include "engine/pkg/package_header.h"
#include "engine/pkg/pkg_globals.h"
#include "engine/pkg/row_pool.h"
#include "engine/pkg/wrapped_file.h"
#include "platform/pal.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"
#include "support/xhelpers.h"

namespace {

std::string gBuild, gPrefix, gWork, gTests;
bool gReady = false;
std::string gSkipWhy, gFailWhy;

std::string windowsPath(const std::string& unixPath)
{
    std::string out = "Z:" + unixPath;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

void setWineEnvironment()
{
    setenv("WINEPREFIX", gPrefix.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
}

// A Windows program under Wine, its standard output into a file.
struct WineRun {
    pid_t pid = -1;
    int status = -1;   // exit status once it ended
    bool logAlerts = true;   // alerts to gWork/alerts.txt instead of on screen

    // exe: a test program's name, or a full path; the program starts in
    // its own folder.
    bool start(const std::string& exe, const std::vector<std::string>& args,
               const std::string& output)
    {
        pid = fork();
        if (pid == 0) {
            setWineEnvironment();
            if (exe[0] == '/' && chdir(exe.substr(0, exe.rfind('/')).c_str()) != 0)
                _exit(126);
            if (logAlerts)
                setenv("VT_ALERT_LOG", windowsPath(gWork + "/alerts.txt").c_str(), 1);
            else
                unsetenv("VT_ALERT_LOG");
            int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            std::vector<char*> argv;
            std::string wine = "wine", path = exe[0] == '/' ? exe : gTests + "/" + exe;
            argv.push_back(&wine[0]);
            argv.push_back(&path[0]);
            std::vector<std::string> copy = args;
            for (std::string& a : copy)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execvp("wine", argv.data());
            _exit(127);
        }
        return pid > 0;
    }

    // True once the program ended within ms; status then holds its exit code.
    bool wait(int ms)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            int st;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
                pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    ~WineRun()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool hasLine(const std::string& path, const std::string& line)
{
    for (const std::string& l : readLines(path))
        if (l == line)
            return true;
    return false;
}

int countPrefix(const std::string& path, const std::string& prefix)
{
    int n = 0;
    for (const std::string& l : readLines(path))
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// The first line that starts with prefix, after waiting for it at most ms.
std::string waitLine(const std::string& path, const std::string& prefix, int ms)
{
    std::string found;
    xWaitUntil(
        [&] {
            for (const std::string& l : readLines(path))
                if (l.compare(0, prefix.size(), prefix) == 0) {
                    found = l;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

int screenPixel(int x, int y)
{
    PalBounds b;
    pal_GetAvailableScreenPixels(0, &b);
    const int size[2] = {b.right, b.bottom};
    std::vector<unsigned char> bgr((size_t)size[0] * size[1] * 3);
    if (pal_ScreenToBGRbuffer(bgr.data(), size) != 1 || x < 0 || y < 0 || x >= size[0] ||
        y >= size[1])
        return -1;
    const unsigned char* p = &bgr[((size_t)y * size[0] + x) * 3];
    return p[2] << 16 | p[1] << 8 | p[0];
}

std::string at(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

class WineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* build = getenv("VT_BUILD_DIR");
        gBuild = build ? build : ".";
        gTests = gBuild + "/windows/tests";
        // Wine's own system lives outside the build folder, whose programs
        // other tests scan; one prefix per build folder, kept between runs.
        const char* tmp = getenv("TMPDIR");
        gPrefix = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantorile-wine-" +
                  std::to_string(getuid()) + "-" +
                  std::to_string(std::hash<std::string>()(gBuild) % 1000000007u);
        gWork = gBuild + "/wine_work";
        if (!xDisplayAvailable()) {
            gSkipWhy = "no X display";
            return;
        }
        // A message box vanishes while the helpers walk the window tree:
        // Xlib's own handler would end the test program on that.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (system("command -v wine >/dev/null 2>&1") != 0) {
            gSkipWhy = "wine is not installed";
            return;
        }
        if (access((gTests + "/wtest_window.exe").c_str(), R_OK) != 0) {
            gSkipWhy = "the Windows test programs were not built (no mingw-w64?)";
            return;
        }
        system(("rm -rf '" + gWork + "' && mkdir -p '" + gWork + "'").c_str());
        setWineEnvironment();
        // The prefix is made once; later runs start fast. A kept server
        // spares every program its start-up.
        if (access((gPrefix + "/system.reg").c_str(), R_OK) != 0 &&
            system("wineboot -i >/dev/null 2>&1") != 0) {
            gFailWhy = "wineboot failed for the prefix " + gPrefix;
            return;
        }
        system("wineserver -p 60 >/dev/null 2>&1");
        gReady = true;
    }

    static void TearDownTestSuite()
    {
        if (gReady) {
            setWineEnvironment();
            system("wineserver -k >/dev/null 2>&1");
        }
    }

    void SetUp() override
    {
        if (!gFailWhy.empty())
            FAIL() << gFailWhy;
        if (!gReady)
            GTEST_SKIP() << gSkipWhy;
    }
};

TEST_F(WineTest, ServicesPassTheirChecks)
{
    std::string out = gWork + "/services.txt";
    WineRun run;
    ASSERT_TRUE(run.start("wtest_services.exe", {windowsPath(gWork)}, out));
    ASSERT_TRUE(run.wait(5 * kXDeadlineMs)) << "the services program did not end";
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(run.status, 0) << text.str();
    EXPECT_NE(text.str().find(" 0 failed"), std::string::npos) << text.str();
}

TEST_F(WineTest, TitledWindowTakesInputTimersAndCloses)
{
    std::string out = gWork + "/loop.txt";
    WineRun run;
    ASSERT_TRUE(run.start("wtest_window.exe", {windowsPath(out), "loop"}, gWork + "/loop.log"));
    std::string ready = waitLine(out, "READY", kXDeadlineMs);
    ASSERT_FALSE(ready.empty()) << "no window";
    int cx, cy;
    ASSERT_EQ(sscanf(ready.c_str(), "READY %d %d", &cx, &cy), 2);

    // Timers: the one-tick timer ticks once, the repeating one until disabled.
    ASSERT_FALSE(waitLine(out, "T2 5", kXDeadlineMs).empty());
    ASSERT_FALSE(waitLine(out, "EV 32 1 ", kXDeadlineMs).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(countPrefix(out, "EV 32 1 "), 1);
    EXPECT_FALSE(hasLine(out, "T2 6"));

    // Buffer 0 reached the window.
    xWaitUntil([&] { return screenPixel(cx + 10, cy + 10) == 0xFF0000; }, kXDeadlineMs);
    EXPECT_EQ(screenPixel(cx + 10, cy + 10), 0xFF0000);
    EXPECT_EQ(screenPixel(cx + 300, cy + 190), 0x0000FF);

    // A press on the clickable rectangle carries its name; the right button
    // is the secondary click.
    xdo("mousemove " + at(cx + 50, cy + 50) + " click 1");
    EXPECT_FALSE(waitLine(out, "EV 101 50 50 0 Red", kXDeadlineMs).empty());
    xdo("mousemove " + at(cx + 200, cy + 50) + " click 3");
    EXPECT_FALSE(waitLine(out, "EV 121 200 50 0 -", kXDeadlineMs).empty());

    struct KeyCase {
        const char* keys;
        const char* line;
    };
    const KeyCase keys[] = {
        {"Home", "EV 203 36 0 36 -"},
        {"ctrl+shift+a", "EV 203 0 2 65 -"},
        {"shift+1", "EV 203 33 1 49 -"},
        {"a", "EV 203 97 0 65 -"},
        {"Escape", "EV 203 0 0 27 -"},
    };
    for (const KeyCase& k : keys) {
        xdo(std::string("key ") + k.keys);
        EXPECT_FALSE(waitLine(out, k.line, kXDeadlineMs).empty()) << k.keys;
    }

    // Typing goes to the field being edited (End types nothing there), copy
    // and paste go through the clipboard; a press in the other field redraws
    // the first without its cursor; Tab ends editing silently.
    xdo("mousemove " + at(cx + 30, cy + 145) + " click 1 key x ctrl+a ctrl+c Right End");
    xdo("mousemove " + at(cx + 180, cy + 145) + " click 1");
    EXPECT_FALSE(waitLine(out, "F1CURSOR 0", kXDeadlineMs).empty())
        << waitLine(out, "F1CURSOR", 100);
    xdo("key ctrl+v Tab b f");
    EXPECT_FALSE(waitLine(out, "EV 203 98 0 66 -", kXDeadlineMs).empty());
    EXPECT_FALSE(waitLine(out, "FIELDS", kXDeadlineMs).empty());
    EXPECT_TRUE(hasLine(out, "FIELDS [x] [x]")) << waitLine(out, "FIELDS", 100);
    EXPECT_EQ(countPrefix(out, "EV 209"), 0);
    EXPECT_EQ(countPrefix(out, "EV 203 0 0 9"), 0);

    // Synthetic input: the cursor moved onto the window and a double click
    // (two presses, each held 70 ms).
    xdo("key s");
    std::string clicked = waitLine(out, "CLICK2 ", kXDeadlineMs);
    ASSERT_FALSE(clicked.empty());
    EXPECT_GE(atoi(clicked.c_str() + 7), 140);
    xWaitUntil([&] { return countPrefix(out, "EV 101 250 100 ") == 2; }, kXDeadlineMs);
    EXPECT_EQ(countPrefix(out, "EV 101 250 100 "), 2);

    // Alt+F4 reaches the screen as -1 and ends the program.
    xdo("key alt+F4");
    EXPECT_FALSE(waitLine(out, "EV -1 ", kXDeadlineMs).empty());
    ASSERT_TRUE(run.wait(kXDeadlineMs));
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(hasLine(out, "RETURNED"));
}

TEST_F(WineTest, FramelessWindowDragsByItsTopRowsAndHasCutCorners)
{
    std::string out = gWork + "/drag.txt";
    WineRun run;
    ASSERT_TRUE(run.start("wtest_window.exe", {windowsPath(out), "drag"}, gWork + "/drag.log"));
    std::string ready = waitLine(out, "READY", kXDeadlineMs);
    ASSERT_FALSE(ready.empty()) << "no window";
    int cx, cy;
    ASSERT_EQ(sscanf(ready.c_str(), "READY %d %d", &cx, &cy), 2);
    unsigned long window = xWaitForWindowNamed("Drag - Vantorile", kXDeadlineMs);
    ASSERT_NE(window, 0ul);

    const int green = 0x00AA00;
    xWaitUntil([&] { return screenPixel(cx + 150, cy + 100) == green; }, kXDeadlineMs);
    EXPECT_NE(screenPixel(cx, cy), green);             // top corners cut
    EXPECT_NE(screenPixel(cx + 299, cy), green);
    EXPECT_EQ(screenPixel(cx + 8, cy + 8), green);
    EXPECT_EQ(screenPixel(cx, cy + 199), green);       // bottom corners square
    EXPECT_EQ(screenPixel(cx + 299, cy + 199), green);

    // Row 30 drags the window and the press is delivered as well.
    xdo("mousemove " + at(cx + 150, cy + 30) + " mousedown 1");
    for (int step = 1; step <= 5; step++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        xdo("mousemove " + at(cx + 150 + 10 * step, cy + 30 + 8 * step));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    xdo("mouseup 1");
    EXPECT_FALSE(waitLine(out, "EV 101 150 30 ", kXDeadlineMs).empty());
    xdo("key r");
    std::string moved = waitLine(out, "RECT", kXDeadlineMs);
    EXPECT_EQ(moved, "RECT " + at(cx + 50, cy + 40) + " 300 200");

    // Row 31 is an ordinary press: the window stays. The press is aimed at
    // the moved window, so it waits for the display to have it there too.
    int nx = cx + 50, ny = cy + 40;
    XWinGeometry placed;
    ASSERT_TRUE(xWaitUntil(
        [&] { return xWindowGeometry(window, &placed) && placed.x == nx && placed.y == ny; },
        kXDeadlineMs))
        << "the window is at " << at(placed.x, placed.y) << " on the display";
    xdo("mousemove " + at(nx + 150, ny + 31) + " mousedown 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    xdo("mousemove " + at(nx + 170, ny + 51));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    xdo("mouseup 1");
    EXPECT_FALSE(waitLine(out, "EV 101 150 31 ", kXDeadlineMs).empty());
    EXPECT_FALSE(waitLine(out, "EV 102 170 51 ", kXDeadlineMs).empty());
    xdo("key r");
    xWaitUntil([&] { return countPrefix(out, "RECT") == 2; }, kXDeadlineMs);
    std::vector<std::string> lines = readLines(out);
    EXPECT_EQ(lines.back(), "RECT " + at(nx, ny) + " 300 200");

    // A close request sent by another program reaches the screen as -1 and
    // ends the program.
    xdo("key c");
    EXPECT_FALSE(waitLine(out, "EV -1 ", kXDeadlineMs).empty());
    ASSERT_TRUE(run.wait(kXDeadlineMs));
    EXPECT_EQ(run.status, 0);
}

TEST_F(WineTest, AlertHoldsWindowInputButNotACloseRequest)
{
    std::string out = gWork + "/alert.txt";
    WineRun run;
    run.logAlerts = false;
    ASSERT_TRUE(run.start("wtest_window.exe", {windowsPath(out), "alert"}, gWork + "/alert.log"));
    std::string ready = waitLine(out, "READY", kXDeadlineMs);
    ASSERT_FALSE(ready.empty()) << "no window";
    int cx, cy;
    ASSERT_EQ(sscanf(ready.c_str(), "READY %d %d", &cx, &cy), 2);
    unsigned long window = xWaitForWindowNamed("Alert - Vantorile", kXDeadlineMs);
    ASSERT_NE(window, 0ul);
    ASSERT_FALSE(waitLine(out, "T2 3", kXDeadlineMs).empty());

    // A mode-0 alert returns at once and holds clicks and ticks while it shows.
    xdo("mousemove " + at(cx + 40, cy + 40) + " click 1 key a");
    ASSERT_FALSE(waitLine(out, "ALERT 0 1", kXDeadlineMs).empty());
    unsigned long box = xWaitForWindowNamed("Wait - Vantorile", kXDeadlineMs);
    ASSERT_NE(box, 0ul) << "no message box";
    size_t held = readLines(out).size();
    int ticksHeld = countPrefix(out, "T2 ");
    xdo("mousemove " + at(cx + 60, cy + 60) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(readLines(out).size(), held) << readLines(out).back();

    // Its OK button (centred near the box's bottom) ends it: ticks and clicks
    // reach the screen again.
    XWinGeometry g;
    ASSERT_TRUE(xWindowGeometry(box, &g));
    // The button is looked for upwards; a press that missed it does nothing,
    // one that met it closes the box in its own time.
    auto boxGone = [] { return xWaitForWindowNamed("Wait - Vantorile", 1) == 0; };
    for (int up = 14; up <= 34 && !boxGone(); up += 4) {
        xdo("mousemove " + at(g.x + g.width / 2, g.y + g.height - up) + " click 1");
        xWaitUntil(boxGone, 2000);
    }
    ASSERT_TRUE(xWaitUntil(boxGone, kXDeadlineMs)) << "the alert did not close";
    // The box leaves the screen before the alert gives the window its input
    // back; the first tick through says a click will be taken.
    ASSERT_TRUE(xWaitUntil([&] { return countPrefix(out, "T2 ") > ticksHeld; }, kXDeadlineMs))
        << "no tick after the alert";
    xdo("mousemove " + at(cx + 70, cy + 70) + " click 1");
    EXPECT_FALSE(waitLine(out, "EV 101 70 70 ", kXDeadlineMs).empty());
    xWaitUntil([&] { return readLines(out).size() > held + 3; }, kXDeadlineMs);
    EXPECT_GT(readLines(out).size(), held + 3);

    // A close request is handled while an alert holds the window.
    xdo("key a");
    xWaitUntil([&] { return countPrefix(out, "ALERT 0 1") == 2; }, kXDeadlineMs);
    ASSERT_EQ(countPrefix(out, "ALERT 0 1"), 2);
    ASSERT_NE(xWaitForWindowNamed("Wait - Vantorile", kXDeadlineMs), 0ul);
    xSendDeleteWindow(window);
    EXPECT_FALSE(waitLine(out, "EV -1 ", kXDeadlineMs).empty());
    ASSERT_TRUE(run.wait(kXDeadlineMs));
    EXPECT_EQ(run.status, 0);
}

TEST_F(WineTest, WrappedFileUnwrapsIntoAPresenterThatOpens)
{
    const char* workdir = getenv("VT_WORKDIR");
    const std::string sys = std::string(workdir ? workdir : ".") + "/zVantorileSystemFiles/";
    if (!pkgTestExists(sys + "KRX") || !pkgTestExists(sys + "BHX"))
        GTEST_SKIP() << "KRX and BHX were not built";

    // A packaged demo wrapped the way the editor wraps it for Windows.
    const std::string dir = demoTestDir("winwrap");
    const std::string home = gWork + "/recipient/";
    ASSERT_EQ(system(("mkdir -p '" + home + "'").c_str()), 0);
    WrittenDemo demo;
    ASSERT_TRUE(pkgTestPackTrip(dir, 6, &demo));
    const std::string wrapped = home + "Trip Demo Windows.exe";
    ASSERT_EQ(pkgTestWrapDemo(sys + "BHX", demo.folder, {sys + "KRX"}, "Trip Demo", wrapped), "");

    // Beside it: the recipient's own files under the names older builds
    // worked under, and a run that was stopped after setting the earlier
    // presenter aside, its record listing that and its half-built one.
    const std::vector<unsigned char> earlier = {1, 2, 3};
    pkgTestWrite(home + "Trip Demo.exe.tmp", {5});
    pkgTestWrite(home + "Trip Demo.exe.old", {6});
    OwnRecord stopped;
    const char* keys[1] = {"Trip Demo"};
    ASSERT_EQ(ownRecordBegin(&stopped, home.c_str(), OWN_OP_UNWRAP_EXE, keys), 1);
    char temp[PAL_PATH_MAX], aside[PAL_PATH_MAX];
    ASSERT_TRUE(ownRecordPath(&stopped, OWN_NAME_EXE_TEMP, 0, temp, sizeof temp));
    ASSERT_TRUE(ownRecordPath(&stopped, OWN_NAME_EXE_ASIDE, 0, aside, sizeof aside));
    pkgTestWrite(temp, {7, 7});
    pkgTestWrite(aside, earlier);

    remove((gWork + "/alerts.txt").c_str());   // the other programs' alerts are theirs
    // The recipient runs it: the unwrapper's window shows its final screen
    // (the face of "OK", 320, 220, 60 x 24, turns bright beside its label)
    // once the presenter is written.
    {
        WineRun unwrap;
        ASSERT_TRUE(unwrap.start(wrapped, {}, gWork + "/unwrap.log"));
        unsigned long win = xWaitForWindowNamed("Building 'Trip Demo' - Vantorile", kXDeadlineMs);
        ASSERT_NE(win, 0ul);
        XWinGeometry g;
        ASSERT_TRUE(xWindowGeometry(win, &g));
        EXPECT_TRUE(xWaitUntil(
            [&] { return ((screenPixel(g.x + 324, g.y + 238) >> 16) & 0xFF) > 150; }, kXDeadlineMs))
            << "the final screen never came";
        xdo("mousemove " + at(g.x + 350, g.y + 232) + " click 1");
        ASSERT_TRUE(unwrap.wait(kXDeadlineMs));
        EXPECT_EQ(unwrap.status, 0);
    }
    const std::string presenter = home + "Trip Demo.exe";
    std::vector<unsigned char> krx = pkgTestRead(sys + "KRX"), made = pkgTestRead(presenter);
    ASSERT_GT(made.size(), krx.size());
    EXPECT_TRUE(std::equal(krx.begin(), krx.end(), made.begin()));
    // The stopped run was finished by its record, the earlier presenter put
    // back and then replaced; the recipient's files are as they were.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(home)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Trip Demo Windows.exe", "Trip Demo.exe", "Trip Demo.exe.old",
                                              "Trip Demo.exe.tmp"}));
    EXPECT_TRUE(pkgTestRead(home + "Trip Demo.exe.tmp") == std::vector<unsigned char>{5});
    EXPECT_TRUE(pkgTestRead(home + "Trip Demo.exe.old") == std::vector<unsigned char>{6});

    // The presenter finds its package and opens its splash window.
    WineRun present;
    ASSERT_TRUE(present.start(presenter, {}, gWork + "/present.log"));
    unsigned long splash = xWaitForWindowNamed("Trip Demo - Vantorile Presenter", kXDeadlineMs);
    ASSERT_NE(splash, 0ul) << "no presenter window";
    xSendDeleteWindow(splash);
    ASSERT_TRUE(present.wait(kXDeadlineMs));
    EXPECT_EQ(present.status, 0);
    std::ifstream alerts(gWork + "/alerts.txt");
    std::stringstream text;
    text << alerts.rdbuf();
    EXPECT_EQ(text.str(), "");
}

} // namespace
